/*
 * Creates and removes referential-integrity relations in a Jet database file. createRelation
 * checks the name, tables, columns, types and the referenced unique index, then scans both tables
 * with relationKey to refuse orphan rows, all before opening a transaction. Inside
 * Database::change it adds a foreign-key logical index to the referencing table, a hidden index on
 * the referenced table sharing the unique index's physical index, one MSysRelationships row per
 * column pair and a catalog object. The two logical indexes point at each other by table page and
 * index number, and deleteRelation follows those pointers to take both out with the relation's
 * rows and catalog object.
 */
#include "platform/access/changes/RelationChanges.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <unordered_set>

#include "platform/access/changes/CatalogRows.h"
#include "platform/access/changes/IndexLayout.h"
#include "platform/access/changes/RelatedRows.h"
#include "platform/access/changes/RowChanges.h"
#include "platform/access/changes/TableEdit.h"
#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"
#include "platform/access/read/Values.h"
#include "platform/access/write/DataPageWriter.h"
#include "util/Text.h"

namespace brenik::jet {

namespace {

// A value as a relation matches it: text ignoring letter case, as the General order does.
std::string matchText(const Value& v) {
  // Text compares in upper case, so 'abc' and 'ABC' give the same key; kinds other than text and
  // binary use their own text form as it is.
  if (v.kind() == Value::Kind::Text) return upper(v.text());
  if (v.kind() != Value::Kind::Binary) return v.text();
  std::string out;
  char hex[3];
  // Binary values become two upper-case hex digits per byte, so bytes 0x0A 0xFF give "0AFF"; the
  // buffer of three leaves room for snprintf's terminating null.
  for (const std::uint8_t b : *v.bytes()) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    out += hex;
  }
  return out;
}

}  // namespace

void refuseNullOrDefaultRule() {
  refuse(kJetCommand, "Este programa todavía no crea relaciones que pongan a nulo o al valor "
                      "predeterminado los campos relacionados.");
}

std::optional<std::string> relationKey(const Row& row, const std::vector<std::size_t>& at) {
  std::string key;
  for (const std::size_t i : at) {
    // One null field makes the whole key absent, so callers skip the row rather than match on part
    // of its fields.
    if (row[i].isNull()) return std::nullopt;
    key += matchText(row[i]);
    // The separator ends each value so fields cannot run together: ("AB","C") gives AB, separator,
    // C, separator, while ("A","BC") gives A, separator, BC, separator, two different keys.
    key += '\x1F';
  }
  return key;
}

namespace {

// Most column pairs a relation may have; createRelation refuses an empty list or more than this.
constexpr std::size_t kMostColumns = 10;
constexpr std::uint8_t kIndexFlagAlways = 0x80;  // on every index Access 2000 and later write

// A row of the referencing table whose values the referenced one has not.
void refuseOrphans(Database& db, const RelationSpec& spec, const TableDef& from, const TableDef& to) {
  std::vector<std::string> fromNames, toNames;
  for (const auto& p : spec.columns) {
    fromNames.push_back(p.column);
    toNames.push_back(p.referencedColumn);
  }
  // Positions of the paired columns in each table, in pair order, so both sides build their keys
  // field by field alike.
  const std::vector<std::size_t> fromAt = placesOf(from, fromNames), toAt = placesOf(to, toNames);
  std::unordered_set<std::string> keys;
  // First pass: every non-null key of the referenced table.
  db.scan(to, [&](const Row& r) {
    if (auto k = relationKey(r, toAt)) keys.insert(std::move(*k));
    return true;
  });
  // Second pass: a referencing row with a null in any paired field, or whose key is among those
  // collected, is let through; any other row is refused.
  db.scan(from, [&](const Row& r) {
    const auto k = relationKey(r, fromAt);
    if (!k || keys.count(*k)) return true;
    std::string values;
    for (std::size_t i = 0; i < fromAt.size(); ++i)
      values += (i ? ", " : "") + from.columns[fromAt[i]].name + " = '" + r[fromAt[i]].text() + "'";
    refuse(kJetIntegrity, "No se puede crear la relación '" + spec.name + "': la tabla '" +
                              spec.table + "' tiene un registro con " + values +
                              " que no está en la tabla '" + spec.referencedTable + "'.");
  });
}

// With anyOrder each column of a must occur exactly once among numbers, the lengths being equal:
// {2,5} matches {5,2}. Without it each column must sit at the same place and be ascending, so
// {2,5} does not match {5,2}.
bool sameColumns(const std::vector<IndexColumn>& a, const std::vector<std::uint16_t>& numbers,
                 bool anyOrder) {
  if (a.size() != numbers.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool found = anyOrder ? std::count(numbers.begin(), numbers.end(), a[i].number) == 1
                                : a[i].number == numbers[i] && a[i].ascending;
    if (!found) return false;
  }
  return true;
}

// One past the highest index number in use, 0 for a table without indexes: numbers 0, 1 and 3 give
// 4, and gaps are not reused.
std::uint32_t nextNumber(const TableDef& def) {
  std::uint32_t next = 0;
  for (const Index& x : def.indexes) next = std::max(next, x.number + 1);
  return next;
}

// The hidden name of the referenced table's index, ".r" and a letter, as Access names it after
// the index's number; the next free letter when that one is taken.
std::string hiddenName(const TableDef& def, std::uint32_t number) {
  // Starts at the letter the number picks, capped at Z: number 2 tries .rC first, then .rD and
  // onward; numbers 25 and above try only .rZ.
  for (char letter = static_cast<char>('A' + std::min<std::uint32_t>(number, 25)); letter <= 'Z'; ++letter) {
    const std::string name = std::string(".r") + letter;
    if (std::none_of(def.indexes.begin(), def.indexes.end(),
                     [&](const Index& x) { return sameName(x.name, name); }))
      return name;
  }
  // Reached only when every letter from the starting one to Z is taken.
  refuse(kJetCommand, "La tabla tiene demasiadas relaciones para una más.");
}

void insertLogical(EditedTable& target, const std::string& name, const LogicalIndex& x,
                   const Format& f) {
  // The entry and its name go in at the same place, given by placeFor over the table's current
  // indexes, so the image's two lists stay aligned; writing the image is left to the caller.
  const auto at = static_cast<long>(placeFor(target.def.indexes, name));
  target.image.logicalIndexes.insert(target.image.logicalIndexes.begin() + at, logicalIndexEntry(f, x));
  target.image.indexNames.insert(target.image.indexNames.begin() + at, encodeUnicode(name));
}

// A missing name goes first to refuseLinked and then gets its own refusal; system tables are
// refused.
const CatalogObject& requireTable(Database& db, const std::string& name) {
  const CatalogObject* o = db.findObject(name);
  if (!o) refuseLinked(db, name);
  if (!o) refuse(-2147217865, "No se encontró la tabla '" + name + "'.");
  if (o->isSystem()) refuse(kJetIntegrity, "La tabla '" + o->name + "' es del sistema: no se modifica.");
  return *o;
}

}  // namespace

void createRelation(Database& db, const RelationSpec& asked) {
  // A copy, as the referenced columns may be filled in from the primary key below.
  RelationSpec spec = asked;
  requireValidName(spec.name, "relación");
  const CatalogPlaces places = catalogPlaces(db, "Relationships");
  const CatalogObject* relationships = db.findObject("MSysRelationships");
  if (!relationships) damaged(kCatalogPage, "catálogo", "falta MSysRelationships");
  // Starts at the lowest int32 and rises past every negative Id in use: Ids -2147483640 and
  // -2147483000 give -2147482999; with no negative Id the lowest value itself is used.
  std::int32_t id = std::numeric_limits<std::int32_t>::min();
  for (const CatalogObject& o : db.objects()) {
    // The name must be new among relations, the catalog objects under the Relationships container,
    // compared ignoring case.
    if (o.parentId == places.container && sameName(o.name, spec.name))
      refuse(kJetCommand, "Ya existe la relación '" + o.name + "'.");
    // Relations take their Ids, as Access's own objects do, from the top of the numbers.
    if (o.id < 0) id = std::max(id, o.id + 1);
  }
  const CatalogObject& from = requireTable(db, spec.table);
  const CatalogObject& to = requireTable(db, spec.referencedTable);
  if (spec.columns.empty() || spec.columns.size() > kMostColumns)
    refuse(kJetCommand, "Una relación tiene de 1 a 10 campos.");
  const TableDef fromDef = db.tableDef(from.tablePage()), toDef = db.tableDef(to.tablePage());
  // When no referenced column is named, the referenced table's primary key supplies them in its
  // own order, and its column count must equal the number of pairs.
  if (std::all_of(spec.columns.begin(), spec.columns.end(),
                  [](const RelationSpec::Pair& p) { return p.referencedColumn.empty(); })) {
    const auto key = std::find_if(toDef.indexes.begin(), toDef.indexes.end(),
                                  [](const Index& x) { return x.primaryKey(); });
    if (key == toDef.indexes.end() || key->columns.size() != spec.columns.size())
      refuse(kJetIntegrity, "La tabla '" + to.name + "' no tiene una clave principal de " +
                                std::to_string(spec.columns.size()) + " campos a la que referirse.");
    for (std::size_t i = 0; i < spec.columns.size(); ++i)
      spec.columns[i].referencedColumn = key->columns[i].name;
  }
  std::vector<std::uint16_t> fromColumns, toColumns;
  for (const auto& p : spec.columns) {
    // Each pair must name existing columns of the same value type; their column numbers, in pair
    // order, drive the index matching below.
    const int a = fromDef.findColumn(p.column), b = toDef.findColumn(p.referencedColumn);
    if (a < 0) refuse(kJetCommand, "No se encontró el campo '" + p.column + "' en la tabla '" + from.name + "'.");
    if (b < 0)
      refuse(kJetCommand, "No se encontró el campo '" + p.referencedColumn + "' en la tabla '" + to.name + "'.");
    const Column& ca = fromDef.columns[static_cast<std::size_t>(a)];
    const Column& cb = toDef.columns[static_cast<std::size_t>(b)];
    if (ca.valueType() != cb.valueType())
      refuse(kJetIntegrity, "Los campos '" + from.name + "." + ca.name + "' y '" + to.name + "." +
                                cb.name + "' de la relación '" + spec.name +
                                "' no tienen el mismo tipo de datos.");
    fromColumns.push_back(ca.number);
    toColumns.push_back(cb.number);
  }
  // The referenced columns must be those of a unique index: the primary key first.
  const Index* unique = nullptr;
  // Among unique indexes that are not foreign keys and cover exactly the referenced columns in any
  // order, the primary key wins; otherwise the first such index found is kept.
  for (const Index& x : toDef.indexes)
    if (x.unique() && !x.foreignKey() && sameColumns(x.columns, toColumns, true) &&
        (!unique || x.primaryKey()))
      unique = &x;
  if (!unique)
    refuse(kJetIntegrity, "No se encontró un índice único para los campos de la tabla '" + to.name +
                              "' a los que se refiere la relación '" + spec.name + "'.");
  // Only the name is kept: the index is found again by name in the table as opened within the
  // transaction.
  const std::string uniqueName = unique->name;
  // Orphans are refused before Database::change opens, so this refusal leaves the file untouched.
  refuseOrphans(db, spec, fromDef, toDef);

  db.change([&](Transaction& t) {
    const Format& f = t.format();
    // The referencing side. Access numbers the plain indexes first, each as its physical index,
    // and the relations' after them (other readers rely on it): an index of the relation's name
    // on those columns (as a new table gets it from its model) gives way to the relation's.
    EditedTable source = openTable(db, t, from.name);
    // A same-named index is accepted only when it is plain and on the relation's columns in order;
    // it is removed and the table reopened so numbers and positions below come from the updated
    // definition.
    for (const Index& x : source.def.indexes)
      if (sameName(x.name, spec.name)) {
        if (x.kind != indexkind::kPlain || !sameColumns(x.columns, fromColumns, false))
          refuse(kJetCommand, "Ya existe el índice '" + x.name + "' en la tabla '" + from.name + "'.");
        removeLogicalIndex(t, source.def.page, x.name);
        source = openTable(db, t, from.name);
        break;
      }
    // A relation of a table to itself puts both logical indexes in one table.
    const bool same = from.tablePage() == to.tablePage();
    LogicalIndex fk;
    fk.kind = indexkind::kForeignKey;
    fk.side = 2;
    fk.relatedTable = to.tablePage();
    fk.cascadeUpdates = spec.cascadeUpdates;
    fk.cascadeDeletes = spec.cascadeDeletes;
    fk.number = nextNumber(source.def);
    // In that case the hidden index takes the number right after the foreign key's, both being
    // numbered in the same table; otherwise the referenced table's next free number, read through
    // the transaction.
    const std::uint32_t pkNumber =
        same ? fk.number + 1 : nextNumber(readTableDef(t.pager(), to.tablePage()));
    fk.relatedIndex = static_cast<std::int32_t>(pkNumber);
    // Its physical index: one on the same columns (unique or not as asked), else one of its own.
    const auto shared = std::find_if(
        source.def.realIndexes.begin(), source.def.realIndexes.end(), [&](const RealIndex& r) {
          // An existing physical index is reused when its columns match in order and, if the spec
          // sets uniqueness, its unique flag matches too; unset accepts either.
          return sameColumns(r.columns, fromColumns, false) &&
                 (!spec.unique || ((r.flags & idxflag::kUnique) != 0) == *spec.unique);
        });
    const bool fresh = shared == source.def.realIndexes.end();
    std::vector<IndexColumn> key;
    for (const std::uint16_t n : fromColumns) key.push_back({n, {}, true});
    // A new physical index gets the always-set flag; a shared one is referred to by its position
    // in realIndexes.
    fk.real = fresh ? appendRealIndex(t, source, key, kIndexFlagAlways)
                    : static_cast<std::uint32_t>(shared - source.def.realIndexes.begin());
    insertLogical(source, spec.name, fk, f);
    // The relation counts as one-to-one when its physical index, new or shared, carries the unique
    // flag; this sets relflag::kUnique in grbit below.
    const bool oneToOne = (source.image.realIndexes[fk.real][f.realIndexFlags] & idxflag::kUnique) != 0;
    // A new physical index still needs entries for the existing rows; a shared one already has
    // them, so only the definition image is written.
    if (fresh)
      fillRealIndex(t, source, fk.real);
    else
      writeTableDefImage(t, source.image);

    // The referenced side: a hidden index sharing the unique index's physical one.
    EditedTable target = openTable(db, t, to.name);
    // Kind and cascade flags come from fk; side, number and the back-pointers are then set to
    // point at the referencing index.
    LogicalIndex pk = fk;
    pk.side = 1;
    pk.number = pkNumber;
    pk.relatedTable = from.tablePage();
    pk.relatedIndex = static_cast<std::int32_t>(fk.number);
    // Physical index 0 unless the unique index is found by name in the reopened definition.
    pk.real = 0;
    for (const Index& x : target.def.indexes)
      if (sameName(x.name, uniqueName)) pk.real = x.realIndex;
    insertLogical(target, hiddenName(target.def, pkNumber), pk, f);
    writeTableDefImage(t, target.image);

    // A row of MSysRelationships for each pair, then the catalog's. The related table and the
    // fields are named as asked (Jet finds them whatever their letter case): a relation made
    // from a model whose names differ from the target's only in case then reads as the model's.
    const EditedTable rows = systemTable(t, relationships->tablePage());
    const std::uint32_t grbit = (oneToOne ? relflag::kUnique : 0u) |
                                (spec.cascadeUpdates ? relflag::kCascadeUpdates : 0u) |
                                (spec.cascadeDeletes ? relflag::kCascadeDeletes : 0u);
    // ccolumn repeats the pair count on each row and icolumn gives the pair's place, 0 for the
    // first.
    for (std::size_t i = 0; i < spec.columns.size(); ++i) {
      Cells cells(rows.def.columns.size());
      setCell(t, rows, cells, "szRelationship", Value(spec.name));
      setCell(t, rows, cells, "grbit", Value(static_cast<long long>(grbit)));
      setCell(t, rows, cells, "ccolumn", Value(static_cast<long long>(spec.columns.size())));
      setCell(t, rows, cells, "icolumn", Value(static_cast<long long>(i)));
      setCell(t, rows, cells, "szObject", Value(from.name));
      setCell(t, rows, cells, "szColumn", Value(spec.columns[i].column));
      setCell(t, rows, cells, "szReferencedObject", Value(spec.referencedTable));
      setCell(t, rows, cells, "szReferencedColumn", Value(spec.columns[i].referencedColumn));
      insertRow(t, rows.def, cells);
    }
    // The catalog object takes the Id worked out before the transaction.
    addCatalogObject(t, places, {id, spec.name, objtype::kRelationship, {}});
  });
}

void deleteRelation(Database& db, const std::string& table, const std::string& name) {
  std::optional<Relationship> found;
  // Table and relation names compare ignoring case; when several match, the last one listed is
  // taken.
  for (const Relationship& r : db.relationships())
    if (sameName(r.name, name) && sameName(r.table, table)) found = r;
  if (!found) refuse(kJetCommand, "No existe la relación '" + name + "' en la tabla '" + table + "'.");
  const CatalogObject& from = requireTable(db, found->table);
  const CatalogObject& to = requireTable(db, found->referencedTable);
  const CatalogPlaces places = catalogPlaces(db, "Relationships");
  const CatalogObject* relationships = db.findObject("MSysRelationships");
  // The relation's catalog object, found by name under the Relationships container; without one,
  // only indexes and rows go.
  const CatalogObject* object = nullptr;
  for (const CatalogObject& o : db.objects())
    if (o.parentId == places.container && sameName(o.name, found->name)) object = &o;
  // The stored spelling of the name, used for every match inside the transaction.
  const std::string relation = found->name;
  db.change([&](Transaction& t) {
    // The two indexes, found by the pointers they hold to each other.
    const TableDef fromDef = readTableDef(t.pager(), from.tablePage());
    const auto fk = std::find_if(fromDef.indexes.begin(), fromDef.indexes.end(), [&](const Index& x) {
      return x.foreignKey() && sameName(x.name, relation);
    });
    // Without a foreign-key index of that name, the steps go straight to the catalog rows.
    if (fk != fromDef.indexes.end()) {
      std::string hidden;
      // The hidden index is the referenced table's foreign-key index whose related table is the
      // referencing one and whose number is the one fk points to; it is looked up before either
      // index is removed.
      for (const Index& x : readTableDef(t.pager(), to.tablePage()).indexes)
        if (x.foreignKey() && x.relatedTablePage == from.tablePage() &&
            x.number == static_cast<std::uint32_t>(fk->relatedIndex))
          hidden = x.name;
      removeLogicalIndex(t, from.tablePage(), fk->name);
      // When no hidden index matches, only the referencing side's index is removed.
      if (!hidden.empty()) removeLogicalIndex(t, to.tablePage(), hidden);
    }
    // Its rows in MSysRelationships, out of that table's indexes.
    const TableDef rows = readTableDef(t.pager(), relationships->tablePage());
    const int nameAt = rows.findColumn("szRelationship"), objectAt = rows.findColumn("szObject");
    if (nameAt < 0 || objectAt < 0) damaged(rows.page, "definición de tabla", "MSysRelationships sin nombres");
    std::vector<std::uint32_t> pointers;
    TableRows stored(t, rows);
    // Rows match on relation name and referencing table, ignoring case; their pointers are
    // gathered first and deleted together afterwards.
    for (const std::uint32_t p : stored.pointers()) {
      const RowSlot slot = stored.data(p);
      const Row r = decodeRow(t.pager(), rows, slot.bytes);
      if (sameName(r[static_cast<std::size_t>(nameAt)].text(), relation) &&
          sameName(r[static_cast<std::size_t>(objectAt)].text(), from.name))
        pointers.push_back(p);
    }
    // deleteRows also takes each row out of MSysRelationships's own indexes.
    deleteRows(t, rows, pointers);
    if (object) removeCatalogObject(t, object->id, {places.aces});
  });
}

}  // namespace brenik::jet
