#include "platform/access/changes/IndexChanges.h"

#include <algorithm>
#include <set>

#include "platform/access/changes/ColumnLayout.h"
#include "platform/access/changes/IndexLayout.h"
#include "platform/access/changes/TableEdit.h"
#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"
#include "platform/access/read/IndexPages.h"
#include "platform/access/read/Rows.h"
#include "platform/access/write/DataPageWriter.h"
#include "platform/access/write/IndexKeys.h"
#include "platform/access/write/IndexWriter.h"
#include "platform/access/write/UsageMapWriter.h"
#include "util/Failure.h"
#include "util/Text.h"

namespace brenik::jet {

namespace {

constexpr std::size_t kMaxIndexes = 32;
// Set on every index Access 2000 and later write.
constexpr std::uint8_t kIndexFlagAlways = 0x80;

std::uint8_t flagsOf(const IndexSpec& spec) {
  std::uint8_t flags = kIndexFlagAlways;
  if (spec.primaryKey || spec.unique) flags |= idxflag::kUnique;
  if (spec.primaryKey || spec.disallowNull) flags |= idxflag::kRequired;
  if (spec.ignoreNull && !spec.primaryKey) flags |= idxflag::kIgnoreNulls;
  return flags;
}

// The index's key columns as the definition holds them, refused where Access refuses them.
std::vector<IndexColumn> keyColumns(const EditedTable& target, const IndexSpec& spec) {
  if (spec.columns.empty() || spec.columns.size() > 10)
    refuse(kJetCommand, "Un índice tiene de 1 a 10 campos.");
  std::vector<IndexColumn> out;
  for (const IndexSpec::Key& k : spec.columns) {
    const Column& c = requireColumn(target, k.column);
    RealIndex alone;
    alone.columns.push_back({c.number, c.name, true});
    if (!keyable(target.def, alone))
      refuse(kJetCommand, "No se puede indexar el campo '" + c.name + "': su tipo no admite índices.");
    for (const IndexColumn& other : out)
      if (other.number == c.number)
        refuse(kJetCommand, "El campo '" + c.name + "' está dos veces en el índice.");
    out.push_back({c.number, c.name, !k.descending});
  }
  return out;
}

[[noreturn]] void nullKey() {
  refuse(kJetIntegrity, "El índice o la clave principal no puede contener un valor nulo.");
}

// A row with a null in a key column, where the index disallows them.
void refuseNulls(Transaction& t, const EditedTable& target, const std::vector<IndexColumn>& key) {
  std::vector<std::size_t> at;
  for (const IndexColumn& k : key)
    for (std::size_t i = 0; i < target.def.columns.size(); ++i)
      if (target.def.columns[i].number == k.number &&
          target.def.columns[i].kind() != ColumnType::Boolean)
        at.push_back(i);
  TableRows rows(t, target.def);
  for (const std::uint32_t pointer : rows.pointers()) {
    const RowSlot slot = rows.data(pointer);  // keeps the page alive while the row is read
    const StoredRow row(t.format(), target.def, slot.bytes);
    for (const std::size_t i : at)
      if (!row.present(i)) nullKey();
  }
}

// Access numbers the plain indexes (and the primary key) 0.. as their physical indexes, and the
// relations' indexes after them, each with a physical index of its own after the plain ones or
// sharing one; other readers (mdbtools) rely on it. A table numbered otherwise is not changed.
// Returns the count of plain indexes.
std::uint32_t requirePlainFirst(const TableDef& def, const std::string& table) {
  std::uint32_t plain = 0;
  for (const Index& x : def.indexes) plain += !x.foreignKey();
  const bool ordered = std::all_of(def.indexes.begin(), def.indexes.end(), [&](const Index& x) {
    return x.foreignKey() ? x.number >= plain : x.number == x.realIndex && x.number < plain;
  });
  if (!ordered)
    refuse(kJetCommand, "La tabla '" + table +
                            "' tiene índices numerados de un modo que este programa todavía no "
                            "cambia: no se crean ni eliminan índices en ella.");
  return plain;
}

// A relation stands on the index: a foreign key, one that shares its tree, or a unique index on
// columns another table's relation refers to.
bool usedByRelation(Database& db, const EditedTable& target, const Index& index) {
  if (index.foreignKey()) return true;
  for (const Index& other : target.def.indexes)
    if (other.foreignKey() && other.realIndex == index.realIndex) return true;
  if (!index.unique()) return false;
  for (const Relationship& r : db.relationships())
    if (sameName(r.referencedTable, target.object->name))
      for (const IndexColumn& c : index.columns)
        if (sameName(r.referencedColumn, c.name)) return true;
  return false;
}

}  // namespace

void createIndex(Database& db, const std::string& table, const IndexSpec& spec) {
  db.change(table, [&](Transaction& t) {
    EditedTable target = openTable(db, t, table);
    const TableDef& def = target.def;
    const Format& f = t.format();
    requireValidName(spec.name, "índice");
    for (const Index& x : def.indexes) {
      if (sameName(x.name, spec.name))
        refuse(kJetCommand, "Ya existe el índice '" + x.name + "' en la tabla '" +
                                target.object->name + "'.");
      if (spec.primaryKey && x.primaryKey()) refuse(kJetCommand, "Ya existe una clave principal.");
    }
    if (def.indexes.size() >= kMaxIndexes)
      refuse(kJetCommand, "La tabla '" + target.object->name + "' ya tiene el máximo de índices.");
    const std::vector<IndexColumn> key = keyColumns(target, spec);
    const std::uint8_t flags = flagsOf(spec);
    if (flags & idxflag::kRequired) refuseNulls(t, target, key);

    // The new index takes the number and the physical index after the plain ones; the
    // relations' indexes move up one (see requirePlainFirst).
    const std::uint32_t real = requirePlainFirst(target.def, target.object->name);
    shiftIndexNumbers(t, def.page, target.image, real, 1);
    insertRealIndex(t, target, real, key, flags);
    LogicalIndex x;
    x.number = x.real = real;
    x.kind = spec.primaryKey ? indexkind::kPrimaryKey : indexkind::kPlain;
    const auto at = static_cast<long>(placeFor(def.indexes, spec.name));
    target.image.logicalIndexes.insert(target.image.logicalIndexes.begin() + at, logicalIndexEntry(f, x));
    target.image.indexNames.insert(target.image.indexNames.begin() + at, encodeUnicode(spec.name));
    fillRealIndex(t, target, real);
  });
}

void refuseNullKeys(Database& db, const std::string& table, const IndexSpec& spec,
                    const std::function<bool(const std::string& column)>& filled) {
  if (!(flagsOf(spec) & idxflag::kRequired)) return;
  const CatalogObject* o = db.findObject(table);
  if (!o || o->isSystem()) return;
  const TableDef def = db.tableDef(o->tablePage());
  std::vector<std::size_t> at;
  bool added = false;  // a key field every row has null
  for (const IndexSpec::Key& k : spec.columns) {
    const int i = def.findColumn(k.column);
    if (i < 0)
      added = added || !filled(k.column);
    else if (def.columns[static_cast<std::size_t>(i)].kind() != ColumnType::Boolean)
      at.push_back(static_cast<std::size_t>(i));
  }
  if (!added && at.empty()) return;
  db.scan(def, [&](const Row& row) {
    if (added) nullKey();
    for (const std::size_t i : at)
      if (row[i].isNull()) nullKey();
    return true;
  });
}

void refuseDuplicateKeys(Database& db, const std::string& table, const IndexSpec& spec) {
  const std::uint8_t flags = flagsOf(spec);
  if (!(flags & idxflag::kUnique)) return;
  const CatalogObject* o = db.findObject(table);
  if (!o || o->isSystem()) return;
  const TableDef def = db.tableDef(o->tablePage());
  RealIndex real;
  real.flags = flags;
  for (const IndexSpec::Key& k : spec.columns) {
    const int i = def.findColumn(k.column);
    if (i < 0) return;  // a field a dry run adds: null on every row
    const Column& c = def.columns[static_cast<std::size_t>(i)];
    real.columns.push_back({c.number, c.name, !k.descending});
  }
  if (real.columns.empty() || !keyable(def, real)) return;  // refused on other grounds
  const Format& f = db.pager().format();
  std::vector<IndexEntry> entries;
  scanStoredRows(db.pager(), def, [&](const Bytes& row) {
    if (auto key = rowIndexKey(f, def, real, row, KeyForm{}))
      entries.push_back({std::move(*key), 0});
    return true;
  });
  sortIndexEntries(entries);
  requireUnique(f, def, real, entries);
}

void refuseIndexRenumbering(Database& db, const std::string& table) {
  const CatalogObject* o = db.findObject(table);
  if (!o || o->isSystem()) return;
  requirePlainFirst(db.tableDef(o->tablePage()), o->name);
}

void dropIndex(Database& db, const std::string& table, const std::string& name) {
  db.change(table, [&](Transaction& t) {
    EditedTable target = openTable(db, t, table);
    const TableDef& def = target.def;
    const auto it = std::find_if(def.indexes.begin(), def.indexes.end(),
                                 [&](const Index& x) { return sameName(x.name, name); });
    if (it == def.indexes.end())
      refuse(kJetCommand, "No existe el índice '" + name + "' en la tabla '" +
                              target.object->name + "'.");
    if (usedByRelation(db, target, *it))
      refuse(kJetIntegrity, "No se puede eliminar el índice '" + it->name +
                                "': forma parte de una o más relaciones.");
    requirePlainFirst(target.def, target.object->name);
    removeLogicalIndex(t, def.page, it->name);
  });
}

}  // namespace brenik::jet
