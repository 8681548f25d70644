#include <functional>
#include <string>
#include <vector>

#include "platform/access/changes/ColumnLayout.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/changes/TableEdit.h"
#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/read/Values.h"
#include "platform/access/write/CellCodec.h"
#include "platform/access/write/DataPageWriter.h"
#include "platform/access/write/IndexWriter.h"
#include "platform/access/write/LongValueWriter.h"
#include "util/Failure.h"

namespace brenik::jet {

namespace {

// The column as it is to be: the new type and size under the old number. An AutoNumber column
// that stays a long integer stays AutoNumber.
Column changedColumn(const Column& old, const ColumnSpec& spec) {
  Column c = columnFor(spec, old.name);
  c.number = old.number;
  if (old.autoNumber() && c.kind() == ColumnType::Long) c.flags |= colflag::kAutoLong;
  return c;
}

// The column as it is to be, and what that asks of the rows.
struct Retyping {
  Column c;
  bool sameStorage;  // every row as it is
  bool rowsStay;     // a variable column of the same type: every row as it is, if it still fits
};

Retyping retyping(const Column& old, const ColumnSpec& spec) {
  Retyping r{changedColumn(old, spec), false, false};
  const Column& c = r.c;
  const bool sameType = c.type == old.type && c.fixed() == old.fixed();
  // A decimal's digits are kept scaled: another scale or precision is another storage.
  r.sameStorage =
      sameType && c.length == old.length &&
      (c.kind() != ColumnType::Numeric || (c.precision == old.precision && c.scale == old.scale));
  r.rowsStay = sameType && !c.fixed() && !c.isLongValue();
  return r;
}

// What the rows refuse before anything is written: a null where NOT NULL is asked, and, where
// the rows stay as they are, a value that a smaller size no longer holds. With `converted`, also
// a value the rows to be written again cannot take (found by then as they are written).
void checkRows(Pager& pager, const TableDef& def, const Column& old, const Retyping& r,
               bool notNull, bool converted) {
  const Format& f = pager.format();
  const auto at = static_cast<std::size_t>(def.findColumn(old.name));
  const Column& c = r.c;
  const bool nulls = notNull && old.kind() != ColumnType::Boolean;
  const bool smaller = r.rowsStay && c.length < old.length;
  const bool values = converted && !r.sameStorage && !r.rowsStay;
  if (!nulls && !smaller && !values) return;
  scanStoredRows(pager, def, [&](const Bytes& bytes) {
    const StoredRow row(f, def, bytes);
    const bool present = row.present(at);
    if (nulls && !present)
      refuse(kJetIntegrity,
             "El campo '" + old.name + "' tiene valores nulos: no se puede hacer obligatorio.");
    if (smaller && present)
      convertFor(c, decodeValue(old.type, row.data(at), true, old.scale, &pager));
    if (values) {
      Cell cell{present, {}};
      if (present && old.kind() != ColumnType::Boolean) {
        const Bytes b = row.data(at);
        cell.bytes.assign(b.data(), b.data() + b.size());
      }
      const Value v = convertFor(c, valueOf(pager, old, cell));
      if (!v.isNull() && c.kind() != ColumnType::Boolean && !c.isLongValue()) encodeCell(c, v);
    }
    return true;
  });
}

// The column's new entry in the definition, written: its place among the fixed bytes or the
// variable slots, its sort order, the usage maps of its long values.
void relayColumn(Database& db, Transaction& t, EditedTable& target, const Column& old,
                 Column& c) {
  const Format& f = t.format();
  refuseDecimalIn(db.header(), c.kind(), c.name);
  c.compressedUnicode = old.kind() == c.kind() ? old.compressedUnicode : c.compressedUnicode;
  if (c.fixed()) {
    // A boolean has no place among the fixed bytes (its value is its null bit).
    const bool reuse = old.fixed() && old.kind() != ColumnType::Boolean && c.length <= old.length;
    c.fixedOffset = reuse ? old.fixedOffset : nextFixedOffset(target.def);
    if (c.kind() == ColumnType::Boolean) c.fixedOffset = 0;
    if (!old.fixed()) closeVarSlot(target, old.varIndex);
  } else {
    c.varIndex = old.fixed() ? target.def.varColumns : old.varIndex;
    if (old.fixed())
      put16(target.image.header.data() + f.tdefVarColumns, target.def.varColumns + 1u);
  }
  const std::size_t at = entryOf(target, old.number);
  // A column that becomes text takes the database's sort order, which its keys are in.
  const auto textual = [](const Column& x) {
    return x.kind() == ColumnType::Text || x.kind() == ColumnType::Memo;
  };
  const bool becomesText = textual(c) && !textual(old);
  const std::uint16_t misc = becomesText ? static_cast<std::uint16_t>(db.header().sortOrder)
                                         : le16(target.image.columns[at].data() + f.colMisc);
  c.sortVersion = becomesText ? db.header().sortVersion : old.sortVersion;
  target.image.columns[at] = columnEntry(c, misc);
  const bool hadMaps = old.isLongValue(), needsMaps = c.isLongValue();
  if (hadMaps && !needsMaps)
    std::erase_if(target.image.columnMaps,
                  [&](const ByteString& e) { return le16(e.data()) == c.number; });
  if (needsMaps && !hadMaps)
    target.image.columnMaps.push_back(addLongValueMaps(t, target, c.number));
  writeTableDefImage(t, target.image);
}

// Every row's value converted into the column as the definition now holds it, the long values
// of the old one released, and the indexes that hold the column made again.
void convertRows(Transaction& t, const EditedTable& target, const Column& old) {
  // What the indexes' keys look like is read before their rows change.
  const std::vector<KeyForm> forms = keyFormsOf(t, target.def, old.number);
  EditedTable after = target;
  after.def = readTableDef(t.pager(), target.def.page);
  const auto at = static_cast<std::size_t>(target.def.findColumn(old.name));
  const Column& changed = after.def.columns[at];
  rewriteRows(t, target.def, after.def, at, [&](const Cell& oldCell, Cell& fresh) {
    const Value v = valueOf(t.pager(), old, oldCell);
    cellInto(t, after, changed, convertFor(changed, v), fresh);
    if (old.isLongValue() && oldCell.present) {
      const Bytes field(oldCell.bytes.data(), oldCell.bytes.size(), 0, "fila de datos");
      releaseLongValue(t, field);
    }
  });
  rebuildIndexesOf(t, after.def, old.number, forms);
}

}  // namespace

void alterColumn(Database& db, const std::string& table, const std::string& column,
                 const ColumnSpec& spec, bool notNull) {
  db.change(table, [&](Transaction& t) {
    EditedTable target = openTable(db, t, table);
    const Column old = requireColumn(target, column);
    const std::string outcome = outcomeOf(StructureEdit::AlterColumn, old.name);
    refuseHiddenValues(target.def, target.object->name, outcome, &old);
    refuseCalculatedInputs(target, {&old}, outcome);
    Retyping r = retyping(old, spec);
    Column& c = r.c;
    const bool sameStorage = r.sameStorage, rowsStay = r.rowsStay;
    if (!sameStorage && inRelation(db, target.object->name, old.name))
      refuse(kJetIntegrity, "No se puede cambiar el campo '" + old.name +
                                "'; forma parte de una o más relaciones.");
    // Memo and OLE object fields take no index here, as a new index on them is refused.
    if (std::string index; c.isLongValue() && inIndex(target.def, old, index))
      refuse(kJetIntegrity, "No se puede cambiar el campo '" + old.name + "' a un tipo que no admite "
                                "índices: forma parte del índice '" + index + "'.");
    checkRows(t.pager(), target.def, old, r, notNull, false);
    if (!sameStorage) {
      relayColumn(db, t, target, old, c);
      if (!rowsStay) convertRows(t, target, old);
    }
    editProperties(t, target.object->id, [&](PropertyBlob& blob) {
      blob.set(old.name, "Required", kJetBoolean, boolProperty(notNull));
    });
  });
}

void refuseRowsNotKept(Database& db, const std::string& table, const std::string& column,
                       const ColumnSpec& spec, bool notNull) {
  const CatalogObject* o = db.findObject(table);
  if (!o || o->isSystem()) return;
  const TableDef def = db.tableDef(o->tablePage());
  const int at = def.findColumn(column);
  if (at < 0) return;
  const Column& old = def.columns[static_cast<std::size_t>(at)];
  checkRows(db.pager(), def, old, retyping(old, spec), notNull, true);
}

}  // namespace brenik::jet
