/*
 * Builds table, column, index and key definitions for a SQL Server database from four catalog
 * queries, run either for every object or for one name. The first query fixes the list of tables
 * and maps each object id to its place in the result; the column, index and foreign-key queries
 * then attach their rows to those entries by id and skip ids the first query did not return.
 * Beside each definition a detail record keeps the server's schema name, per-column type text,
 * default name and definition, and the names of constraint indexes. Last, system objects named
 * like a user table or view are dropped and the rest are ordered by type.
 */
#include "platform/sqlserver/CatalogRead.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "platform/sqlserver/Types.h"
#include "util/Text.h"

namespace brenik::sqlserver {

using platform::Column;
using platform::Index;
using platform::Key;
using platform::Table;

namespace {

// Plain SQL over the catalog views, so that every query is one round trip whatever the
// number of tables. The name filter is appended where "{name}" stands.
const char* const kObjects =
    "SELECT o.object_id, s.name AS schema_name, o.name, o.type, o.is_ms_shipped "
    "FROM sys.all_objects o INNER JOIN sys.schemas s ON s.schema_id = o.schema_id "
    "WHERE o.type IN ('U', 'V', 'S') "
    "AND (s.name = SCHEMA_NAME() OR o.is_ms_shipped = 1 OR o.type = 'S'){name} "
    "ORDER BY s.name, o.name";

// One row per column, in column order within each object, with the default constraint's name and
// definition when there is one.
const char* const kColumns =
    "SELECT c.object_id, c.name, t.name AS type_name, c.max_length, c.precision, c.scale, "
    "c.is_nullable, c.is_identity, d.name AS default_name, d.definition "
    "FROM sys.all_columns c "
    "INNER JOIN sys.all_objects o ON o.object_id = c.object_id "
    "LEFT JOIN sys.types t ON t.user_type_id = c.system_type_id "
    "LEFT JOIN sys.default_constraints d ON d.object_id = c.default_object_id "
    "WHERE o.type IN ('U', 'V', 'S'){name} "
    "ORDER BY c.object_id, c.column_id";

// Key columns only, with included columns, hypothetical indexes and heaps (index_id 0) left out;
// rows come in key order, so columns are appended in that order.
const char* const kIndexes =
    "SELECT i.object_id, i.name, i.is_primary_key, i.is_unique, i.is_unique_constraint, "
    "c.name AS column_name, ic.is_descending_key, i.filter_definition "
    "FROM sys.indexes i "
    "INNER JOIN sys.all_objects o ON o.object_id = i.object_id "
    "INNER JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id "
    "INNER JOIN sys.all_columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id "
    "WHERE o.type IN ('U', 'V', 'S') AND i.index_id > 0 AND i.is_hypothetical = 0 "
    "AND ic.is_included_column = 0{name} "
    "ORDER BY i.object_id, i.name, ic.key_ordinal, ic.index_column_id";

// One row per column pair of each foreign key, in constraint column order.
const char* const kForeignKeys =
    "SELECT f.parent_object_id, f.name, r.name AS related_table, "
    "f.update_referential_action, f.delete_referential_action, "
    "pc.name AS column_name, rc.name AS related_column "
    "FROM sys.foreign_keys f "
    "INNER JOIN sys.all_objects o ON o.object_id = f.parent_object_id "
    "INNER JOIN sys.all_objects r ON r.object_id = f.referenced_object_id "
    "INNER JOIN sys.foreign_key_columns fc ON fc.constraint_object_id = f.object_id "
    "INNER JOIN sys.all_columns pc "
    "ON pc.object_id = fc.parent_object_id AND pc.column_id = fc.parent_column_id "
    "INNER JOIN sys.all_columns rc "
    "ON rc.object_id = fc.referenced_object_id AND rc.column_id = fc.referenced_column_id "
    "WHERE o.type IN ('U', 'V', 'S'){name} "
    "ORDER BY f.parent_object_id, f.name, fc.constraint_column_id";

// Each query holds one "{name}"; with a filter it becomes one "?" bound to the single value in
// params.
std::string withFilter(const char* sql, bool filtered) {
  std::string s = sql;
  // UPPER on both sides: under a case-sensitive collation the engine's name may differ in case.
  s.replace(s.find("{name}"), 6, filtered ? " AND UPPER(o.name) = UPPER(?)" : "");
  return s;
}

// Empty and null read as 0; text goes through std::from_chars, which leaves 0 when no digit leads
// and gives 12 for "12x"; other kinds are truncated toward zero.
long long integer(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Empty:
    case Value::Kind::Null:
      return 0;
    case Value::Kind::Text: {
      const std::string t = v.text();
      long long n = 0;
      std::from_chars(t.data(), t.data() + t.size(), n);
      return n;
    }
    default:
      return static_cast<long long>(v.number());
  }
}

bool flag(const Value& v) { return integer(v) != 0; }

// Null and empty both read as an empty string.
std::string text(const Value& v) { return v.isNull() || v.isEmpty() ? std::string() : v.text(); }

// Removes trailing spaces only, so a padded type code such as "U " matches "U".
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A shipped object other than a view is a system table, so a shipped "U" gives SYSTEM TABLE.
std::string typeText(const std::string& type, bool shipped) {
  if (type == "V") return shipped ? "SYSTEM VIEW" : "VIEW";
  if (type == "S" || shipped) return "SYSTEM TABLE";
  return "TABLE";
}

int typeOrder(const std::string& t) {
  // The provider lists tables by type text.
  static const char* order[] = {"SYSTEM TABLE", "SYSTEM VIEW", "TABLE", "VIEW"};
  // Any other text sorts after all four.
  for (int i = 0; i < 4; ++i)
    if (t == order[i]) return i;
  return 4;
}

// Values outside 0 to 3 fall back to adRINone.
int rule(long long action) {
  // sys.foreign_keys numbers its actions as ADOX does: no action, cascade, set null, default.
  return action >= 0 && action <= 3 ? static_cast<int>(action) : platform::adRINone;
}

}  // namespace

// First column whose name matches ignoring case, or nullptr.
const ColumnDetail* TableDetail::column(const std::string& name) const {
  for (const auto& c : columns)
    if (equalsIgnoreCase(c.name, name)) return &c;
  return nullptr;
}

std::vector<CatalogTable> readCatalog(const QueryFn& query,
                                      const std::optional<std::string>& onlyName) {
  // The same params go to all four queries, empty when unfiltered.
  const bool filtered = onlyName.has_value();
  const std::vector<Value> params =
      filtered ? std::vector<Value>{Value(*onlyName)} : std::vector<Value>{};

  std::vector<CatalogTable> out;
  // Object id to position in out; positions and the pointers find() returns stay valid because out
  // only grows in the first loop and is not changed again until the erase at the end.
  std::map<long long, std::size_t> byId;
  for (const auto& row : query(withFilter(kObjects, filtered), params).rows) {
    auto t = std::make_shared<Table>();
    t->Name = text(row[2]);
    t->Type = typeText(trimmed(text(row[3])), flag(row[4]));
    byId[integer(row[0])] = out.size();
    // The detail's flag is true only for the type text VIEW, not for SYSTEM VIEW.
    out.push_back({t, TableDetail{text(row[1]), t->Type == "VIEW", {}, {}}});
  }
  const auto find = [&](const Value& id) -> CatalogTable* {
    const auto it = byId.find(integer(id));
    return it == byId.end() ? nullptr : &out[it->second];
  };

  for (const auto& row : query(withFilter(kColumns, filtered), params).rows) {
    CatalogTable* t = find(row[0]);
    // Columns of an object the first query left out, such as one in another schema, are skipped.
    if (!t) continue;
    const ServerColumnType type{text(row[2]), static_cast<long>(integer(row[3])),
                                static_cast<int>(integer(row[4])),
                                static_cast<int>(integer(row[5]))};
    const bool nullable = flag(row[6]);
    const bool identity = flag(row[7]);
    auto c = std::make_shared<Column>();
    c->Name = text(row[1]);
    c->Type = adoType(type);
    c->DefinedSize = definedSize(type);
    if (c->Type == platform::adType::Numeric) {
      // SQL Server's decimals take at most 38 digits.
      c->Precision = static_cast<std::uint8_t>(type.precision);
      c->NumericScale = static_cast<std::uint8_t>(type.scale);
    }
    c->Attributes = attributes(c->Type, nullable);
    c->storeProperty(platform::prop::AutoIncrement, Value(identity));
    // No definition leaves an empty Value; otherwise the server's definition text is kept as
    // written.
    c->storeProperty(platform::prop::Default,
                     row[9].isNull() || row[9].isEmpty() ? Value() : Value(text(row[9])));
    c->storeProperty(platform::prop::Nullable, Value(nullable));
    t->table->columns().add(c);
    t->detail.columns.push_back(
        {c->Name, sqlserver::typeText(type), text(row[8]), text(row[9]), identity});
  }

  // Rows come grouped by table and index; an index's keys follow its first row.
  std::map<std::pair<CatalogTable*, std::string>, std::pair<Index*, Key*>> indexes;
  for (const auto& row : query(withFilter(kIndexes, filtered), params).rows) {
    CatalogTable* t = find(row[0]);
    if (!t) continue;
    const std::string name = text(row[1]);
    // Keyed by table and upper-cased name, so all rows of one index collect in one slot.
    auto& slot = indexes[{t, upper(name)}];
    if (!slot.first) {
      auto i = std::make_shared<Index>();
      i->Name = name;
      i->PrimaryKey = flag(row[2]);
      // A primary key always counts as unique.
      i->Unique = flag(row[3]) || i->PrimaryKey;
      // SQL Server keeps null keys in every index; only a primary key's columns refuse them.
      i->IndexNulls = i->PrimaryKey ? platform::adIndexNullsDisallow : platform::adIndexNullsAllow;
      i->Filter = text(row[7]);
      slot.first = i.get();
      t->table->indexes().add(i);
      // Primary keys and unique constraints also get a Key of the same name, listed among the
      // constraint indexes; a plain unique index gets no Key.
      if (i->PrimaryKey || flag(row[4])) {
        auto k = std::make_shared<Key>();
        k->Name = name;
        k->Type = i->PrimaryKey ? platform::adKeyPrimary : platform::adKeyUnique;
        slot.second = k.get();
        t->table->keys().add(k);
        t->detail.constraintIndexes.push_back(name);
      }
    }
    const std::string column = text(row[5]);
    // Every row, the first included, adds one column; the Key, when present, gets the same column
    // without the descending flag.
    slot.first->AppendColumn(column).Descending = flag(row[6]);
    if (slot.second) slot.second->AppendColumn(column);
  }

  std::map<std::pair<CatalogTable*, std::string>, Key*> foreign;
  for (const auto& row : query(withFilter(kForeignKeys, filtered), params).rows) {
    CatalogTable* t = find(row[0]);
    if (!t) continue;
    const std::string name = text(row[1]);
    // Grouped as the indexes are: the first row of a key sets its related table and rules, and
    // each row adds one column pair.
    Key*& k = foreign[{t, upper(name)}];
    if (!k) {
      auto key = std::make_shared<Key>();
      key->Name = name;
      key->Type = platform::adKeyForeign;
      key->RelatedTable = text(row[2]);
      key->UpdateRule = rule(integer(row[3]));
      key->DeleteRule = rule(integer(row[4]));
      k = key.get();
      t->table->keys().add(key);
    }
    k->AppendColumn(text(row[5])).SetRelatedColumn(text(row[6]));
  }

  // A system view named like one of the user's tables does not hide it.
  std::set<std::string> own;
  // For a user table ORDERS and a shipped system view named orders, the view is removed and the
  // table stays.
  for (const auto& t : out)
    if (t.table->Type == "TABLE" || t.table->Type == "VIEW") own.insert(upper(t.table->Name));
  out.erase(std::remove_if(out.begin(), out.end(),
                           [&](const CatalogTable& t) {
                             return t.table->Type != "TABLE" && t.table->Type != "VIEW" &&
                                    own.count(upper(t.table->Name));
                           }),
            out.end());
  // Stable, so within each type the schema-then-name order of the first query is kept.
  std::stable_sort(out.begin(), out.end(), [](const CatalogTable& a, const CatalogTable& b) {
    return typeOrder(a.table->Type) < typeOrder(b.table->Type);
  });
  return out;
}

}  // namespace brenik::sqlserver
