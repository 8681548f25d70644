#include "platform/access/changes/DataChanges.h"

#include "platform/access/changes/RelationChanges.h"
#include "platform/access/changes/RowChanges.h"
#include "platform/access/changes/TableEdit.h"
#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"
#include "platform/access/write/CellCodec.h"
#include "platform/access/write/DataPageWriter.h"
#include "util/Text.h"

namespace brenik::jet {

namespace {

bool isText(const Column& c) { return c.kind() == ColumnType::Text || c.kind() == ColumnType::Memo; }

// Whether a row of `table` has the relation key `key` on the fields at `at`.
bool hasRow(Transaction& t, const TableDef& table, const std::vector<std::size_t>& at,
            const std::string& key) {
  std::vector<bool> wanted(table.columns.size(), false);
  for (const std::size_t i : at) wanted[i] = true;
  TableRows rows(t, table);
  for (const std::uint32_t pointer : rows.pointers()) {
    const RowSlot slot = rows.data(pointer);
    if (relationKey(decodeRow(t.pager(), table, slot.bytes, wanted), at) == key) return true;
  }
  return false;
}

}  // namespace

void insertValues(Database& db, const std::string& table,
                  const std::vector<std::pair<std::string, Value>>& values) {
  std::vector<Relationship> outgoing;
  for (const Relationship& r : db.relationships())
    if (r.enforced() && sameName(r.table, table)) outgoing.push_back(r);
  db.change(table, [&](Transaction& t) {
    EditedTable target = openTable(db, t, table);
    const TableDef& def = target.def;
    const Properties& props = target.object->properties;
    const Format& f = t.format();
    Row row(def.columns.size(), Value::null());
    std::vector<bool> given(def.columns.size(), false);
    for (const auto& [name, v] : values) {
      const auto at = static_cast<std::size_t>(&requireColumn(target, name) - def.columns.data());
      if (given[at]) refuse(kJetCommand, "El campo '" + def.columns[at].name + "' está dos veces.");
      given[at] = true;
      row[at] = v;
    }
    std::uint32_t counter = le32(target.image.header.data() + f.tdefAutoNumber);
    const std::uint32_t counterBefore = counter;
    const auto hasRule = [&](const std::string& of) {
      return !props.value(of, "ValidationRule").isEmpty();
    };
    bool rules = hasRule("");
    for (const Column& c : def.columns) rules = rules || hasRule(c.name);
    if (rules)
      refuse(kJetCommand, "La tabla '" + target.object->name + "' tiene reglas de validación, que "
                              "este programa no evalúa: no se agrega la fila.");
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
      const Column& c = def.columns[i];
      if (!given[i]) {
        const Value fallback = props.value(c.name, "DefaultValue");
        if (c.autoNumber()) {
          row[i] = Value(static_cast<long long>(++counter));
        } else if (!fallback.isEmpty() && !fallback.isNull() && !fallback.text().empty()) {
          const auto v = literal(fallback.text());
          if (!v)
            refuse(kJetCommand, "El valor predeterminado de '" + c.name + "' (" + fallback.text() +
                                    ") no es un valor literal: este programa no lo calcula.");
          row[i] = *v;
        }
      }
      if (c.kind() == ColumnType::Boolean && row[i].isNull()) row[i] = Value(false);
      if (row[i].isNull()) {
        const Value required = props.value(c.name, "Required");
        if (!required.isEmpty() && !required.isNull() && required.boolean())
          refuse(kJetIntegrity, "El campo '" + target.object->name + "." + c.name +
                                    "' no puede contener un valor nulo porque su propiedad Required "
                                    "está establecida en True.");
        continue;
      }
      row[i] = convertFor(c, row[i]);
      if (c.autoNumber() && given[i] && row[i].number() > counter)
        counter = static_cast<std::uint32_t>(row[i].number());
      const Value zero = props.value(c.name, "AllowZeroLength");
      if (isText(c) && row[i].text().empty() && (zero.isEmpty() || zero.isNull() || !zero.boolean()))
        refuse(kJetIntegrity, "El campo '" + target.object->name + "." + c.name +
                                  "' no puede ser una cadena de longitud cero.");
    }
    for (const Index& x : def.indexes)
      if (x.required())
        for (const IndexColumn& k : x.columns)
          if (row[static_cast<std::size_t>(def.findColumn(k.name))].isNull())
            refuse(kJetIntegrity, "El índice o la clave principal no puede contener un valor nulo.");
    // Each relation the table is the referencing side of: its values must be in the other table.
    for (const Relationship& r : outgoing) {
      if (r.columnIndex != 0) continue;
      const CatalogObject* referenced = db.findObject(r.referencedTable);
      if (!referenced) damaged(kCatalogPage, "catálogo", "falta la tabla " + r.referencedTable);
      const TableDef other = readTableDef(t.pager(), referenced->tablePage());
      std::vector<std::size_t> fromAt, toAt;
      for (const Relationship& p : outgoing)
        if (p.name == r.name) {
          fromAt.push_back(static_cast<std::size_t>(def.findColumn(p.column)));
          toAt.push_back(static_cast<std::size_t>(other.findColumn(p.referencedColumn)));
        }
      const auto key = relationKey(row, fromAt);
      if (key && !hasRow(t, other, toAt, *key))
        refuse(kJetIntegrity, "No se puede agregar o cambiar el registro porque se necesita un "
                              "registro relacionado en la tabla '" + r.referencedTable + "'.");
    }
    Cells cells(def.columns.size());
    for (std::size_t i = 0; i < def.columns.size(); ++i)
      cells[i] = cellFor(t, target, def.columns[i], row[i]);
    insertRow(t, def, cells);
    if (counter != counterBefore) put32(t.change(def.page) + f.tdefAutoNumber, counter);
  });
}

}  // namespace brenik::jet
