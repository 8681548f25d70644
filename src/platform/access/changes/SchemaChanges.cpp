/*
 * Changes a table's columns and their field properties, each change inside one Database::change
 * call for that table. addColumn places the new column in the table definition, writes its
 * properties and, when needed, rewrites every row so it carries the new cell; dropColumn removes a
 * column's definition entry, name and column-map entries without touching rows; setColumnProperty
 * edits one of three field properties in the object's property blob.
 */
#include "platform/access/changes/SchemaChanges.h"

#include <algorithm>
#include <optional>

#include "platform/access/changes/ColumnLayout.h"
#include "platform/access/changes/TableEdit.h"
#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"
#include "platform/access/write/CellCodec.h"
#include "platform/access/write/DataPageWriter.h"
#include "util/Failure.h"

namespace brenik::jet {

void setNewColumnProperties(PropertyBlob& blob, const std::string& column,
                            const ColumnProperties& properties) {
  // An empty default is not written, so it behaves as none.
  if (properties.defaultValue && !properties.defaultValue->empty())
    blob.set(column, "DefaultValue", kJetMemo, encodeUnicode(*properties.defaultValue));
  // Required is written whenever it is given, True or False.
  if (properties.required) blob.set(column, "Required", kJetBoolean, boolProperty(*properties.required));
  if (properties.allowZeroLength) blob.set(column, "AllowZeroLength", kJetBoolean, boolProperty(true));
}

void addColumn(Database& db, const std::string& table, const std::string& name,
               const ColumnSpec& spec, const ColumnProperties& properties) {
  db.change(table, [&](Transaction& t) {
    EditedTable target = openTable(db, t, table);
    const TableDef& def = target.def;
    Column c = newColumn(def, target.object->name, name, spec);
    // Whether any row exists decides if a required field needs a fill value and if rows are
    // rewritten at all.
    const bool hasRows = !TableRows(t, def).pointers().empty();
    std::optional<Value> fillWith;
    // A required, non-AutoNumber column added to a table with rows must fill them from its
    // default; a default that literal cannot read is refused as if missing.
    if (properties.required.value_or(false) && hasRows && !spec.autoNumber) {
      if (properties.defaultValue) fillWith = literal(*properties.defaultValue);
      if (!fillWith)
        refuse(kJetIntegrity, "No se puede agregar un campo obligatorio sin valor a una tabla con registros.");
    }

    const Format& f = t.format();
    // Rows of a table that had no variable column carry no table of variable offsets: the
    // first variable column needs every row written again with one.
    const bool firstVariable = !c.fixed() && def.varColumns == 0;
    // A copy of the old layout, kept to read the existing rows after placeColumn changes target.
    const TableDef before = def;
    placeColumn(t, target, std::move(c), db.header());
    writeTableDefImage(t, target.image);

    editProperties(t, target.object->id,
                   [&](PropertyBlob& blob) { setNewColumnProperties(blob, name, properties); });

    // Rows are rewritten only for an AutoNumber column, a fill value, or the first variable
    // column; otherwise they stay as they are.
    if (!hasRows || (!spec.autoNumber && !fillWith && !firstVariable)) return;
    EditedTable after = target;
    // The definition reread from its page gives the new column's place and offsets as written.
    after.def = readTableDef(t.pager(), before.page);
    const std::size_t at = static_cast<std::size_t>(after.def.findColumn(name));
    const Column& added = after.def.columns[at];
    // The fill value is converted once to the column's type and reused for every row.
    const std::optional<Value> filled =
        fillWith ? std::optional<Value>(convertFor(added, *fillWith)) : std::nullopt;
    // The AutoNumber counter from the definition header: with 5 stored and three rows, the rows
    // get 6, 7 and 8, and 8 is written back below.
    std::uint32_t counter = le32(target.image.header.data() + f.tdefAutoNumber);
    rewriteRows(t, before, after.def, at, [&](const Cell&, Cell& made) {
      // Each row's cell made for it: a long value out of the row, shared, would be freed for
      // every row by a change of any one.
      if (spec.autoNumber)
        cellInto(t, after, added, Value(static_cast<long long>(++counter)), made);
      else
        cellInto(t, after, added, filled ? *filled : Value::null(), made);
    });
    // Written after the rows so the next row added continues from the last number given.
    if (spec.autoNumber) put32(t.change(before.page) + f.tdefAutoNumber, counter);
  });
}

void dropColumn(Database& db, const std::string& table, const std::string& column) {
  db.change(table, [&](Transaction& t) {
    EditedTable target = openTable(db, t, table);
    const Column& c = requireColumn(target, column);
    const std::string outcome = outcomeOf(StructureEdit::DropColumn, c.name);
    // All refusals come before any change: hidden values, calculated fields using the column,
    // index or relation membership, and being the table's only column.
    refuseHiddenValues(target.def, target.object->name, outcome, &c);
    refuseCalculatedInputs(target, {&c}, outcome);
    std::string index;
    if (inIndex(target.def, c, index) || inRelation(db, target.object->name, c.name))
      refuse(kJetIntegrity, "No se puede eliminar el campo '" + c.name +
                                "'; forma parte de uno o más índices o relaciones.");
    if (target.def.columns.size() == 1)
      refuse(kJetIntegrity, "No se puede eliminar '" + c.name + "', el único campo de la tabla '" +
                                target.object->name + "'.");
    // As Access does: the entry and its name go; the other columns keep their numbers and
    // offsets, and the counts of columns ever made stay, so every row reads as before.
    const std::size_t at = entryOf(target, c.number);
    target.image.columns.erase(target.image.columns.begin() + static_cast<long>(at));
    target.image.columnNames.erase(target.image.columnNames.begin() + static_cast<long>(at));
    // Column-map entries start with the column number in their first two bytes; those of the
    // dropped column go.
    std::erase_if(target.image.columnMaps,
                  [&](const ByteString& e) { return le16(e.data()) == c.number; });
    writeTableDefImage(t, target.image);
    const std::string name = c.name;
    // The column's saved properties go with it, under its stored name.
    editProperties(t, target.object->id, [&](PropertyBlob& blob) { blob.removeTarget(name); });
  });
}

void setColumnProperty(Database& db, const std::string& table, const std::string& column,
                       const std::string& property, const Value& value) {
  db.change(table, [&](Transaction& t) {
    EditedTable target = openTable(db, t, table);
    const Column& c = requireColumn(target, column);
    const std::string name = c.name;
    editProperties(t, target.object->id, [&](PropertyBlob& blob) {
      if (sameName(property, "DefaultValue")) {
        // A null or empty value removes the default rather than storing an empty one.
        const std::string text = value.isNull() || value.isEmpty() ? std::string() : value.text();
        if (text.empty())
          blob.remove(name, "DefaultValue");
        else
          blob.set(name, "DefaultValue", kJetMemo, encodeUnicode(text));
      } else if (sameName(property, "AllowZeroLength") || sameName(property, "Required")) {
        // Null counts as False; the property is stored under the name as the caller spelled it.
        blob.set(name, property, kJetBoolean, boolProperty(!value.isNull() && value.boolean()));
      } else {
        // Any other property name is refused.
        refuse(kJetCommand, "La propiedad '" + property + "' no se puede cambiar.");
      }
    });
  });
}

}  // namespace brenik::jet
