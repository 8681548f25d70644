/*
 * Adapts a jet::Database to the platform's Session. It loads the file's catalog into Table, Index
 * and Key objects, runs SQL text against the file, opens cursors over a table's rows, and applies
 * the catalog changes a run asks for through the jet writer functions. Loading reads each table's
 * definition once. It lays the table's columns, index columns and key columns into one arena block
 * made by Maker. doExecute tries one parser after another and runs the first that claims the text.
 * The refuse overrides check a change against the file before the matching do override makes it.
 */
#include "platform/access/session/JetSession.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/changes/ColumnLayout.h"
#include "platform/access/changes/DataChanges.h"
#include "platform/access/changes/RelatedRows.h"
#include "platform/access/changes/RelationChanges.h"
#include "platform/access/changes/TableChanges.h"
#include "platform/access/file/Database.h"
#include "platform/access/session/JetDdl.h"
#include "platform/access/session/JetDml.h"
#include "platform/access/session/JetScript.h"
#include "platform/access/session/QueryColumns.h"
#include "platform/access/session/Where.h"
#include "util/Arena.h"
#include "util/Text.h"

namespace brenik::access {

namespace {

using namespace platform;

// A statement the console cannot run on an Access file yet: Jet's own words for one it does not
// know at all, else which one it is.
Failure notSupported(const std::string& sql) {
  // Takes the letters that begin the statement, upper-cased. "  select*" gives SELECT; "(SELECT"
  // gives an empty verb and the generic message.
  std::size_t start = sql.find_first_not_of(" \t\r\n");
  std::string verb;
  while (start != std::string::npos && start < sql.size() &&
         std::isalpha(static_cast<unsigned char>(sql[start])))
    verb += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[start++])));
  for (const char* known : {"ALTER", "CREATE", "DELETE", "DROP", "INSERT", "SELECT", "UPDATE"})
    if (verb == known)
      return Failure(jet::kJetCommand, "Esta instrucción " + verb +
                                           " todavía no se admite en una base de datos de "
                                           "Access: no se ha cambiado nada.");
  return Failure(jet::kJetCommand, "Instrucción SQL no válida; se esperaba 'DELETE', 'INSERT', "
                                   "'PROCEDURE', 'SELECT' o 'UPDATE'.");
}

std::string typeText(const jet::CatalogObject& o) {
  // Queries are judged first, then links, so a linked table never reads as a system table whatever
  // its flags.
  if (o.isQuery()) return o.isSystem() ? "SYSTEM VIEW" : "VIEW";
  if (o.isLinked()) return "LINK";
  if (o.flags & jet::objflag::kSystem) return "SYSTEM TABLE";
  if (o.flags & jet::objflag::kAccessSystem) return "ACCESS TABLE";
  return "TABLE";
}

void fillColumn(Column& col, const jet::Column& c, const jet::PropertySet* props, bool jet4) {
  col.Name = c.name;
  col.Type = jet::adoType(c);
  col.Calculated = c.calculated;
  const bool text = c.valueKind() == jet::ColumnType::Text;
  const long bytes = c.valueLength();
  // For text in a Jet 4 file the stored length is halved before it becomes a defined size: 100
  // bytes gives 50. Other kinds keep their length.
  col.DefinedSize = definedSizeFor(col.Type, text && jet4 ? bytes / 2 : bytes);
  if (c.kind() == jet::ColumnType::Numeric) {
    col.Precision = c.precision;
    col.NumericScale = c.scale;
  }
  const auto prop = [&](const char* name) -> const Value* {
    const jet::Property* p = props ? props->find(name) : nullptr;
    return p ? &p->value : nullptr;
  };
  const auto isSet = [](const Value* v) { return v && !v->isEmpty() && !v->isNull(); };
  const Value* required = prop("Required");
  // A column is nullable unless Required is present, set and true. A missing property leaves the
  // column nullable.
  const bool nullable = !isSet(required) || !required->boolean();
  col.Attributes = (c.fixed() ? adColFixed : 0) | (nullable ? adColNullable : 0);
  const Value* def = prop("DefaultValue");
  const Value* zero = prop("AllowZeroLength");
  // A null default is passed on as an empty Value.
  col.storeStandardProperties(c.autoNumber(), def && !def->isNull() ? *def : Value(), nullable,
                              isSet(zero) && zero->boolean());
}

// Where the objects of one load are made: in one arena, so that a catalog of thousands of
// tables costs a few large blocks of memory, given back at once.
class Maker {
 public:
  explicit Maker(std::size_t expectedBytes) : arena_(std::make_shared<Arena>(expectedBytes)) {}
  // A table, index or key, whose lists of items go in the arena too.
  template <class T>
  std::shared_ptr<T> object() {
    // Each object is given the arena's pointer, so the lists it builds are placed in the same
    // arena.
    return std::allocate_shared<T>(ArenaAllocator<T>(arena_), arena_.get());
  }
  std::shared_ptr<Column[]> columns(std::size_t n) {
    return std::allocate_shared<Column[]>(ArenaAllocator<Column>(arena_), n);
  }
  // Called once a load is done, so the arena can trim what the estimate reserved beyond need.
  void finish() { arena_->trim(); }

 private:
  std::shared_ptr<Arena> arena_;
};

// About what a table takes in the arena: the table, some twenty columns, its indexes and keys
// with their columns, and the lists of them all.
constexpr std::size_t kTableBytes = 5 * 1024;

// Jet's own index on the referenced side of a relation (".rB") is not shown.
bool shown(const jet::Index& i) { return !(i.foreignKey() && startsWith(i.name, ".")); }

void fillIndex(Index& index, const jet::Index& i) {
  index.Name = i.name;
  index.PrimaryKey = i.primaryKey();
  // A primary key is always reported unique. Ignoring nulls is checked first; a required or
  // primary index disallows nulls.
  index.Unique = i.unique() || i.primaryKey();
  index.IndexNulls = i.ignoreNulls() ? adIndexNullsIgnore
                     : i.required() || i.primaryKey() ? adIndexNullsDisallow
                                                      : adIndexNullsAllow;
}

// Rows read lazily: the first row alone (enough to know whether there is one), then the rest.
class RowCursor : public Cursor {
 public:
  RowCursor(jet::Database& db, jet::TableDef def, std::vector<int> picked, RowFilter where)
      : db_(db), def_(std::move(def)), picked_(std::move(picked)), where_(std::move(where)) {
    for (int i : picked_) names_.push_back(def_.columns[static_cast<std::size_t>(i)].name);
  }
  const std::vector<std::string>& fieldNames() const override { return names_; }
  bool fetch(std::vector<Value>& row) override {
    // The first fetch scans only until a row passes the filter, because its callback returns false
    // after the first match. The second fetch scans the whole table again, replaces rows_ with
    // every match and sets all_. Later fetches then just step through rows_. A caller that reads
    // one row never pays for a full scan.
    if (next_ == 0 && rows_.empty()) {
      db_.scan(def_, [&](const jet::Row& r) {
        if (!where_(r)) return true;
        rows_.push_back(project(r));
        return false;
      });
    } else if (next_ == 1 && !all_) {
      rows_.clear();
      db_.scan(def_, [&](const jet::Row& r) {
        if (where_(r)) rows_.push_back(project(r));
        return true;
      });
      all_ = true;
    }
    // Past the last row, fetch reports false and leaves row as it was.
    if (next_ >= rows_.size()) return false;
    row = rows_[next_++];
    return true;
  }

 private:
  std::vector<Value> project(const jet::Row& r) const {
    std::vector<Value> out;
    // Values come in picked order; an index listed twice gives its value twice.
    for (int i : picked_) out.push_back(r[static_cast<std::size_t>(i)]);
    return out;
  }

  jet::Database& db_;
  jet::TableDef def_;
  std::vector<int> picked_;
  RowFilter where_;
  std::vector<std::string> names_;
  std::vector<std::vector<Value>> rows_;
  // next_ counts the rows already handed out, and it decides which scan is due.
  std::size_t next_ = 0;
  bool all_ = false;
};

// The fields of a view, without rows.
class NoRows : public Cursor {
 public:
  explicit NoRows(std::vector<std::string> names) : names_(std::move(names)) {}
  const std::vector<std::string>& fieldNames() const override { return names_; }
  bool fetch(std::vector<Value>&) override { return false; }

 private:
  std::vector<std::string> names_;
};

bool isTrue(const Value& v) { return !v.isEmpty() && !v.isNull() && v.boolean(); }

// A column of the catalog (ADO type numbers) as a Jet column.
jet::ColumnSpec columnSpec(const Column& c) {
  using jet::ColumnType;
  refuseKindNotMade(c);
  // Sizes outside 0..65535 are clamped to fit the spec's 16-bit size, so 70000 becomes 65535.
  const auto size = static_cast<std::uint16_t>(std::clamp<long>(c.DefinedSize, 0, 0xFFFF));
  switch (c.Type) {
    case adType::SmallInt: return {ColumnType::Integer};
    case adType::Integer: return {ColumnType::Long};
    case adType::Single: return {ColumnType::Single};
    case adType::Double: return {ColumnType::Double};
    case adType::Currency: return {ColumnType::Money};
    case adType::Date:
    case adType::DBTimeStamp: return {ColumnType::DateTime};
    case adType::Boolean: return {ColumnType::Boolean};
    case adType::TinyInt: return {ColumnType::Byte};
    case adType::Guid: return {ColumnType::Guid};
    // The trailing true appears only on Binary and Char/WChar, the fixed-length counterparts of
    // VarBinary and VarChar.
    case adType::Binary: return {ColumnType::Binary, size, true};
    case adType::VarBinary: return {ColumnType::Binary, size};
    case adType::Char:
    case adType::WChar: return {ColumnType::Text, size, true};
    case adType::VarChar:
    case adType::VarWChar: return {ColumnType::Text, size};
    case adType::LongVarChar:
    case adType::LongVarWChar: return {ColumnType::Memo};
    case adType::LongVarBinary: return {ColumnType::Ole};
    case adType::Numeric: {
      jet::ColumnSpec spec{ColumnType::Numeric};
      // A precision no backend said: the one Access gives a new decimal.
      if (c.Precision > 0) spec.precision = c.Precision;
      spec.scale = c.NumericScale;
      return spec;
    }
    default:
      throw Failure(jet::kJetCommand, "El tipo de datos " + std::to_string(c.Type) +
                                          " del campo '" + c.Name + "' no existe en Access.");
  }
}

class JetSession : public Session {
 public:
  // file_ is declared before db_, so it is built first and db_ can refer into it. The two members
  // must stay in this order.
  explicit JetSession(jet::Database db) : file_(std::move(db)), db_(*file_) {
    // Tables are read ahead only for catalogs of 128 rows or more.
    if (largeCatalog()) prefetchTables();
  }
  // The session waits for the read ahead to end before its members, and the file with them, are
  // destroyed.
  ~JetSession() override { waitForPrefetch(); }

  // A catalog of a few dozen objects reads faster than a thread starts, however large the
  // file's data. A damaged definition is left for the reading to report.
  bool largeCatalog() {
    try {
      return db_.catalogRowCount() >= 128;
    } catch (const Failure&) {
      return false;
    }
  }

  std::vector<std::pair<std::string, Value>> columnProperties() const override {
    // The column properties this session knows, each with the value it has when not set.
    return {{prop::AutoIncrement, Value(false)},
            {prop::Default, Value()},
            {prop::Nullable, Value(true)},
            {prop::AllowZeroLength, Value(false)}};
  }

 protected:
  bool changedByOwnAccessWriter() const override { return true; }
  void refuseColumnNotMade(const Column& c) const override {
    // columnSpec also throws for the kinds refuseKindNotMade names, and for types Access lacks,
    // before the header is consulted.
    jet::refuseDecimalIn(db_.header(), columnSpec(c).type, c.Name);
  }
  void refuseStructureChange(const std::string& table, const std::string& column,
                             StructureChange change, const Column* after) override {
    // Dropping an index needs only the renumbering check. Other changes are checked against the
    // structure the file keeps. A changed column is also checked against the rows it would have to
    // carry over, with "required" taken as not nullable.
    if (change == StructureChange::DropIndex) {
      jet::refuseIndexRenumbering(db_, table);
      return;
    }
    jet::refuseKeptStructure(db_, table, column,
                             change == StructureChange::DropTable    ? jet::StructureEdit::DropTable
                             : change == StructureChange::DropColumn ? jet::StructureEdit::DropColumn
                                                                     : jet::StructureEdit::AlterColumn);
    if (change == StructureChange::ChangeColumn && after)
      jet::refuseRowsNotKept(db_, table, column, columnSpec(*after),
                             !(after->Attributes & adColNullable));
  }
  // Relations without integrity: no key of the catalog, yet Jet keeps what they name.
  std::vector<UnshownRelation> unshownRelations() override {
    std::vector<UnshownRelation> out;
    for (const auto& r : db_.relationships())
      if (!r.enforced()) out.push_back({r.table, r.column, r.referencedTable, r.referencedColumn});
    return out;
  }
  // What the arena does not hold (long names, the reading's own lists): a few hundred bytes an
  // object; the objects are read once, and loadTables() starts from them.
  std::size_t catalogBytes() override { return db_.objects().size() * 256; }

  std::vector<std::shared_ptr<Table>> loadTables() override {
    std::vector<std::pair<std::string, const jet::CatalogObject*>> shown;  // by upper-case name
    for (const auto& o : db_.objects())
      if (o.isTable() || o.isLinked() || o.isSelectQuery()) shown.emplace_back(upper(o.name), &o);
    // Sorting by upper-case name makes the order ignore case. stable_sort keeps catalog order
    // among names that are equal once upper-cased.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Relations and view columns are read once for the whole load and passed to each build.
    const auto relations = foreignKeys();
    const auto views = jet::queryColumns(db_);
    Maker make(shown.size() * kTableBytes);
    std::vector<std::shared_ptr<Table>> out;
    out.reserve(shown.size());
    for (const auto& [key, o] : shown) out.push_back(build(*o, relations, views, make));
    // Called only after every table is built, so trimming cannot take space a later table would
    // need.
    make.finish();
    return out;
  }

  std::shared_ptr<Table> loadTable(const std::string& name) override {
    for (const auto& o : db_.objects())
      if ((o.isTable() || o.isLinked() || o.isSelectQuery()) && equalsIgnoreCase(o.name, name)) {
        Maker make(kTableBytes);
        return build(o, foreignKeys(), jet::queryColumns(db_), make);
      }
    return nullptr;
  }

  SchemaChange doExecute(const std::string& sql) override {
    // The parsers are tried in this order. Each returns nothing unless the text begins with its
    // own form, so the first that claims the text runs. Text that none claims ends at
    // notSupported.
    if (const auto s = parseCreateTable(sql)) {
      jet::createTable(db_, s->table, s->columns);
      // The statement's indexes and relations cannot fail on an empty table but for their names
      // and what they refer to; should one fail, what the statement made goes, so that it is all
      // or nothing.
      std::size_t related = 0;
      try {
        for (const jet::IndexSpec& x : s->indexes) jet::createIndex(db_, s->table, x);
        for (const jet::RelationSpec& r : s->relations) {
          jet::createRelation(db_, r);
          // related counts only the relations actually made, so a failure while making indexes
          // leaves it at 0 and deletes none.
          ++related;
        }
      } catch (const Failure&) {
        // Undoing goes back in reverse: first the relations made, then the table itself. The
        // original failure is then rethrown.
        for (std::size_t i = 0; i < related; ++i)
          jet::deleteRelation(db_, s->table, s->relations[i].name);
        jet::dropTable(db_, s->table);
        throw;
      }
      SchemaChange changed{{s->table}};
      // The change names the new table and each table its relations refer to.
      for (const jet::RelationSpec& r : s->relations) changed.tables.push_back(r.referencedTable);
      return changed;
    }
    if (const auto s = parseConstraintStatement(sql)) {
      SchemaChange changed{{s->table}};
      if (!s->add) {
        // Dropping goes through doDropKey, which looks for a relation of that name first and then
        // falls back to an index.
        doDropKey(s->table, s->name);
      } else if (const auto& r = s->constraint.relation) {
        jet::createRelation(db_, *r);
        changed.tables.push_back(r->referencedTable);
      } else {
        jet::createIndex(db_, s->table, s->constraint.index);
      }
      return changed;
    }
    if (auto s = parseInsert(sql)) {
      // With no column list, values go to every column in table order. "INSERT INTO t VALUES (1,
      // 'a')" on a two-column table fills both; one value more or fewer is refused.
      if (s->columns.empty())
        for (const jet::Column& c : db_.tableDef(s->table).columns) s->columns.push_back(c.name);
      if (s->columns.size() != s->values.size())
        throw Failure(jet::kJetCommand, "El número de valores de la consulta y el de campos de "
                                        "destino no coinciden.");
      std::vector<std::pair<std::string, Value>> values;
      for (std::size_t i = 0; i < s->columns.size(); ++i) values.emplace_back(s->columns[i], s->values[i]);
      jet::insertValues(db_, s->table, values);
      return SchemaChange{};
    }
    if (const auto s = parseUpdate(sql)) {
      const jet::TableDef def = db_.tableDef(s->table);
      std::vector<bool> reads;
      // bindCondition checks the WHERE against the table and fills reads. The filter and reads go
      // to the writer together.
      RowFilter where = bindCondition(s->where, def, s->table, &reads);
      jet::updateValues(db_, s->table, s->values, {std::move(where), std::move(reads)});
      return SchemaChange{};
    }
    if (const auto s = parseDelete(sql)) {
      const jet::TableDef def = db_.tableDef(s->table);
      std::vector<bool> reads;
      RowFilter where = bindCondition(s->where, def, s->table, &reads);
      jet::deleteValues(db_, s->table, {std::move(where), std::move(reads)});
      return SchemaChange{};
    }
    // A query is checked, as Jet prepares it; its rows are not wanted.
    if (const auto s = parseSelect(sql)) {
      // Binding refuses an unknown table or field, as running the query would; no row is read.
      bindSelect(*s);
      return SchemaChange{};
    }
    if (const auto table = parseDropTable(sql)) {
      jet::dropTable(db_, *table);
      return SchemaChange{{*table}};
    }
    if (const auto x = parseIndexStatement(sql)) {
      if (x->create)
        jet::createIndex(db_, x->table, x->spec);
      else
        jet::dropIndex(db_, x->table, x->spec.name);
      return SchemaChange{{x->table}};
    }
    // This is the last form tried; text it does not claim either is refused.
    const auto s = parseFieldStatement(sql);
    if (!s) throw notSupported(sql);
    switch (s->kind) {
      case FieldStatement::Kind::AddColumn:
        jet::addColumn(db_, s->table, s->column, s->spec,
                       jet::ColumnProperties{s->notNull ? std::optional<bool>(true) : std::nullopt,
                                              s->defaultValue});
        break;
      case FieldStatement::Kind::DropColumn:
        jet::dropColumn(db_, s->table, s->column);
        break;
      case FieldStatement::Kind::AlterColumn:
        jet::alterColumn(db_, s->table, s->column, s->spec, s->notNull);
        break;
      case FieldStatement::Kind::SetProperty:
        jet::setColumnProperty(db_, s->table, s->column, s->property, s->value);
        break;
    }
    return SchemaChange{{s->table}};
  }

  std::unique_ptr<Cursor> doOpen(const std::string& source, Source kind,
                                 const std::vector<Value>&) override {
    // A name the object lookup does not find may still be a view. loadTable finds it among the
    // select queries, and its column names come back with no rows. A link falls through to the row
    // cursor.
    if (kind == Source::Table && !db_.findObject(source)) {
      // A view opened by name shows its columns; its rows are not computed.
      if (auto view = loadTable(source); view && view->Type != "LINK") {
        std::vector<std::string> names;
        for (const auto& c : view->Columns()) names.push_back(c->Name);
        return std::make_unique<NoRows>(std::move(names));
      }
    }
    // Opened by name, a table gives every column and no filter. The parameters are not used.
    SelectStatement select{{}, source, std::nullopt};
    if (kind == Source::Text) {
      auto parsed = parseSelect(source);
      if (!parsed)
        throw Failure(jet::kJetFailure, "El lector de Access no admite esta consulta: " + source);
      select = std::move(*parsed);
    }
    auto [def, picked, where] = bindSelect(select);
    return std::make_unique<RowCursor>(db_, std::move(def), std::move(picked), std::move(where));
  }

  // Closing lets the file go at once.
  void doClose() override { file_.reset(); }

  void doCreateTable(const Table& table) override {
    refuseLinkNotMade(table);
    std::vector<jet::NewColumn> columns;
    // Link tables are refused before any column is converted, so nothing is created for them.
    for (const auto& c : table.Columns()) columns.push_back(newColumn(*c));
    jet::createTable(db_, table.Name, columns);
  }
  void doAddColumn(const std::string& table, const Column& column) override {
    const jet::NewColumn c = newColumn(column);
    jet::addColumn(db_, table, c.name, c.spec, c.properties);
  }
  void doSetColumnProperty(const std::string& table, const std::string& column,
                           const std::string& name, const Value& value) override {
    if (equalsIgnoreCase(name, prop::Default)) {
      // The platform's property names map to Jet's own. Default becomes DefaultValue,
      // AllowZeroLength keeps its name, and Nullable becomes Required with the sense reversed, so
      // Nullable true writes Required false.
      jet::setColumnProperty(db_, table, column, "DefaultValue", value);
    } else if (equalsIgnoreCase(name, prop::AllowZeroLength)) {
      jet::setColumnProperty(db_, table, column, "AllowZeroLength", Value(isTrue(value)));
    } else if (equalsIgnoreCase(name, prop::Nullable)) {
      jet::setColumnProperty(db_, table, column, "Required", Value(!isTrue(value)));
    } else {
      throw Failure(jet::kJetCommand, "La propiedad '" + name + "' no se puede cambiar en un campo que ya existe.");
    }
  }
  void refuseIndexNotMade(const Table& now, const Index& index) override {
    // As the writer fills a new field, taken as it takes one, on the rows there: an
    // AutoNumber, or a required field with a default.
    const auto filled = [&](const std::string& name) {
      const Column* c = now.Columns().Find(name);
      if (!c) return true;  // the copy names what is missing
      const jet::NewColumn n = newColumn(*c);
      // An AutoNumber, or a required column with a default, gets a value on existing rows, so its
      // empty cells do not count as null keys.
      return n.spec.autoNumber || (n.properties.required.value_or(false) && n.properties.defaultValue);
    };
    const jet::IndexSpec spec = indexSpec(index);
    // The checks run in this order: null keys among the rows, then renumbering of the table's
    // indexes, then duplicate keys.
    jet::refuseNullKeys(db_, now.Name, spec, filled);
    jet::refuseIndexRenumbering(db_, now.Name);
    jet::refuseDuplicateKeys(db_, now.Name, spec);
  }
  void doCreateIndex(const std::string& table, const Index& index) override {
    jet::createIndex(db_, table, indexSpec(index));
  }
  static jet::IndexSpec indexSpec(const Index& index) {
    jet::IndexSpec spec;
    spec.name = index.Name;
    for (const auto& c : index.Columns()) spec.columns.push_back({c->Name, c->Descending});
    spec.primaryKey = index.PrimaryKey;
    spec.unique = index.Unique;
    spec.disallowNull = index.IndexNulls == adIndexNullsDisallow;
    // IndexNulls sets at most one of the two flags; adIndexNullsAllow sets neither.
    spec.ignoreNull = index.IndexNulls == adIndexNullsIgnore;
    return spec;
  }
  void doCreateKey(const std::string& table, const Key& key) override {
    // Primary and unique keys are made as unique indexes under the key's name. Every other key
    // type becomes a relation.
    if (key.Type == adKeyPrimary || key.Type == adKeyUnique) {
      jet::IndexSpec spec;
      spec.name = key.Name;
      for (const auto& c : key.Columns()) spec.columns.push_back({c->Name, c->Descending});
      spec.primaryKey = key.Type == adKeyPrimary;
      spec.unique = true;
      jet::createIndex(db_, table, spec);
      return;
    }
    jet::RelationSpec spec{key.Name, table, key.RelatedTable, {}, cascades(key.UpdateRule),
                           cascades(key.DeleteRule), key.OneToOne};
    // Each column is paired with its referenced column, in order.
    for (const auto& c : key.Columns()) spec.columns.push_back({c->Name, c->RelatedColumn()});
    jet::createRelation(db_, spec);
  }
  void doDropKey(const std::string& table, const std::string& name) override {
    for (const auto& r : db_.relationships())
      if (equalsIgnoreCase(r.name, name) && equalsIgnoreCase(r.table, table)) {
        jet::deleteRelation(db_, table, name);
        return;
      }
    jet::dropIndex(db_, table, name);
  }

 private:
  // Whether a relation's rule cascades (see refuseNullOrDefaultRule for the others).
  static bool cascades(int rule) {
    if (rule == adRICascade) return true;
    // Any rule other than cascade or none, set-null included, is refused by
    // jet::refuseNullOrDefaultRule.
    if (rule != adRINone) jet::refuseNullOrDefaultRule();
    return false;
  }

  // A field as the writer takes it: its type, AutoNumber, and the properties it is given.
  static jet::NewColumn newColumn(const Column& column) {
    const auto has = [&](const std::string& n) { return column.HasProperty(n); };
    jet::NewColumn out{column.Name, columnSpec(column), {}};
    out.spec.autoNumber = has(prop::AutoIncrement) && isTrue(column.Property(prop::AutoIncrement));
    // A yes/no column gets no Required setting. Other columns get Required as the reverse of
    // Nullable, but only when Nullable is present.
    if (has(prop::Nullable) && column.Type != adType::Boolean)
      out.properties.required = !isTrue(column.Property(prop::Nullable));
    if (has(prop::Default)) {
      const Value& d = column.Property(prop::Default);
      // A null or empty default is left unset; otherwise its text is kept.
      if (!d.isEmpty() && !d.isNull()) out.properties.defaultValue = d.text();
    }
    out.properties.allowZeroLength =
        has(prop::AllowZeroLength) && isTrue(column.Property(prop::AllowZeroLength));
    return out;
  }

  // The table, the fields and the rows a query reads, checked against the table.
  struct BoundSelect {
    jet::TableDef def;
    std::vector<int> picked;
    RowFilter where;
  };
  BoundSelect bindSelect(const SelectStatement& s) {
    BoundSelect out{db_.tableDef(s.table), {}, {}};
    // No fields means "*": every column in table order, at indexes 0 to n-1.
    if (s.fields.empty())
      for (std::size_t i = 0; i < out.def.columns.size(); ++i) out.picked.push_back(static_cast<int>(i));
    for (const auto& f : s.fields) {
      // A field that is not found throws, naming the field and the table. A field listed twice is
      // picked twice.
      const int at = out.def.findColumn(f);
      if (at < 0)
        throw Failure(jet::kJetFailure, "No se encontró el campo '" + f + "' en la tabla '" +
                                            s.table + "'.");
      out.picked.push_back(at);
    }
    out.where = bindCondition(s.where, out.def, s.table);
    return out;
  }

  // Relations as foreign keys of the referencing table, by that table's upper-case name.
  std::multimap<std::string, std::shared_ptr<Key>> foreignKeys() {
    std::multimap<std::string, std::shared_ptr<Key>> out;
    // Each enforced link becomes a foreign key of its referencing table. Unenforced ones are
    // returned by unshownRelations instead.
    for (const jet::Link& link : jet::enforcedLinks(db_)) {
      auto key = std::make_shared<Key>();
      key->Name = link.name;
      key->Type = adKeyForeign;
      key->RelatedTable = link.referencedTable;
      key->UpdateRule = link.cascadeUpdates ? adRICascade : adRINone;
      key->DeleteRule = link.cascadeDeletes ? adRICascade : adRINone;
      for (std::size_t i = 0; i < link.columns.size(); ++i)
        key->AppendColumn(link.columns[i]).SetRelatedColumn(link.referencedColumns[i]);
      // The keys are stored under the upper-case table name, so build finds them with
      // upper(o.name) whatever the case.
      out.emplace(upper(link.table), key);
    }
    return out;
  }

  // One table, its columns, the columns of its indexes and keys in one block (a primary or
  // unique key shares its index's).
  std::shared_ptr<Table> build(const jet::CatalogObject& o,
                               const std::multimap<std::string, std::shared_ptr<Key>>& relations,
                               const std::map<std::int32_t, std::vector<jet::QueryColumn>>& views,
                               Maker& make) {
    auto t = make.object<Table>();
    t->Name = o.name;
    t->Type = typeText(o);
    // The file's version decides how fillColumn sizes text.
    const bool jet4 = db_.format().version == jet::Version::Jet4;
    if (o.isSelectQuery()) {
      // A view's columns are those of the tables it shows, under the names it gives them.
      const auto it = views.find(o.id);
      // A query with no entry in views comes back as a view with no columns.
      if (it == views.end()) return t;
      const auto block = make.columns(it->second.size());
      std::size_t filled = 0;
      for (const auto& qc : it->second) {
        const jet::CatalogObject* source = db_.findObject(qc.table);
        // A column whose table or field is not found is skipped. filled may then end below the
        // block's size, and only the first filled columns are adopted.
        if (!source) continue;
        const jet::TableDef def = db_.tableDef(source->tablePage());
        const int at = def.findColumn(qc.column);
        if (at < 0) continue;
        Column& col = block[filled++];
        fillColumn(col, def.columns[static_cast<std::size_t>(at)],
                   source->properties.forTarget(qc.column), jet4);
        col.Name = qc.name;
      }
      t->columns().adopt(block, 0, filled);
      return t;
    }
    // A linked table comes back with its name and type only.
    if (!o.isTable()) return t;
    const jet::TableDef def = db_.tableDef(o.tablePage());
    const auto [from, to] = relations.equal_range(upper(o.name));
    // Every list at its size at once: the arena keeps what a growing list leaves behind.
    std::size_t count = def.columns.size(), indexes = 0, keys = 0;
    // For example, three columns, a primary index on one column, a unique index on two columns and
    // one relation on one column give count 3+1+2+1 = 7, indexes 2 and keys 3.
    for (const auto& i : def.indexes) {
      if (!shown(i)) continue;
      count += i.columns.size();
      ++indexes;
      // This test must agree with the one in the filling loop below, so the reserve matches the
      // keys actually added.
      keys += i.primaryKey() || (i.unique() && !i.foreignKey());
    }
    for (auto it = from; it != to; ++it) {
      count += static_cast<std::size_t>(it->second->Columns().Count());
      ++keys;
    }
    t->indexes().reserve(indexes);
    t->keys().reserve(keys);
    const auto block = make.columns(count);
    std::size_t used = 0;
    // Block layout: the table's columns first, then each shown index's columns, then each
    // relation's columns.
    for (const auto& c : def.columns)
      fillColumn(block[used++], c, o.properties.forTarget(c.name), jet4);
    t->columns().adopt(block, 0, used);
    for (const auto& i : def.indexes) {
      if (!shown(i)) continue;
      const std::size_t first = used;
      for (const auto& c : i.columns) {
        block[used].Name = c.name;
        block[used++].Descending = !c.ascending;
      }
      auto index = make.object<Index>();
      fillIndex(*index, i);
      index->columns().adopt(block, first, i.columns.size());
      t->indexes().add(index);
      // A primary or unique index that is not a foreign-key index is also a key. It shares the
      // index's range of the block instead of a copy.
      if (i.primaryKey() || (i.unique() && !i.foreignKey())) {
        auto key = make.object<Key>();
        key->Name = i.name;
        key->Type = i.primaryKey() ? adKeyPrimary : adKeyUnique;
        key->columns().adopt(block, first, i.columns.size());
        t->keys().add(key);
      }
    }
    for (auto it = from; it != to; ++it) {
      const Key& relation = *it->second;
      auto key = make.object<Key>();
      key->Name = relation.Name;
      key->Type = relation.Type;
      key->RelatedTable = relation.RelatedTable;
      key->UpdateRule = relation.UpdateRule;
      key->DeleteRule = relation.DeleteRule;
      for (const auto& i : def.indexes)
        if (i.foreignKey() && i.name == relation.Name) key->OneToOne = i.unique();
      const std::size_t first = used;
      for (const auto& c : relation.Columns()) {
        block[used].Name = c->Name;
        block[used++].SetRelatedColumn(c->RelatedColumn());
      }
      // used - first is the number of columns this relation just added.
      key->columns().adopt(block, first, used - first);
      t->keys().add(key);
    }
    return t;
  }

  std::optional<jet::Database> file_;
  jet::Database& db_;  // the open file; no call reaches it once the session is closed
};

}  // namespace

std::shared_ptr<Session> openFile(const std::string& path, NoticeSink notice) {
  // The database is opened before the session exists, so a file that fails to open throws without
  // making a session.
  jet::Database db = jet::Database::open(path, std::move(notice));
  return std::make_shared<JetSession>(std::move(db));
}

std::shared_ptr<Session> openBuffer(std::vector<std::uint8_t> bytes) {
  // The same session, over a file held in memory instead of on disk.
  return std::make_shared<JetSession>(jet::Database::openBuffer(std::move(bytes)));
}

void registerJetProvider(Providers& providers) {
  // The same reader for both: it knows each file's version from the file itself.
  for (const char* name : {"Microsoft.Jet.OLEDB.4.0", "Microsoft.ACE.OLEDB.12.0"})
    providers.add(name, [](const OpenRequest& r) {
      // The file's path is the request's "Data Source" value.
      return openFile(r.text.get("Data Source"), r.notice);
    });
}

}  // namespace brenik::access
