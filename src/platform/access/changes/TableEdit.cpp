#include "platform/access/changes/TableEdit.h"

#include <algorithm>

#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"
#include "platform/access/read/LongValue.h"
#include "platform/access/read/Values.h"
#include "platform/access/write/CellCodec.h"
#include "platform/access/write/DataPageWriter.h"
#include "platform/access/write/LongValueWriter.h"
#include "util/Failure.h"
#include "util/Text.h"

namespace brenik::jet {

void refuseLinked(Database& db, const std::string& name) {
  for (const int kind : {objtype::kLinkedTable, objtype::kLinkedOdbc})
    if (const CatalogObject* o = db.findObject(name, kind))
      refuse(kJetIntegrity, "La tabla '" + o->name + "' está vinculada a otra base de datos: su "
                            "estructura se cambia en esa base, no en esta.");
}

EditedTable openTable(Database& db, Transaction& t, const std::string& name) {
  const CatalogObject* o = db.findObject(name);
  if (!o) refuseLinked(db, name);
  if (!o) refuse(-2147217865, "No se encontró la tabla o la consulta de entrada '" + name + "'.");
  if (o->isSystem())
    refuse(kJetIntegrity, "La tabla '" + o->name + "' es del sistema: no se modifica.");
  EditedTable out;
  out.object = o;
  out.image = readTableDefImage(t, o->tablePage());
  out.def = readTableDef(t.pager(), o->tablePage());
  applyResultTypes(out.def, *o);  // a calculated value is read as its result's type
  return out;
}

const Column& requireColumn(const EditedTable& target, const std::string& name) {
  const int at = target.def.findColumn(name);
  if (at < 0) refuse(kJetCommand, "No se encontró el campo '" + name + "'.");
  return target.def.columns[static_cast<std::size_t>(at)];
}

std::size_t entryOf(const EditedTable& target, std::uint16_t number) {
  const Format& f = formatFor(Version::Jet4);
  for (std::size_t i = 0; i < target.image.columns.size(); ++i)
    if (le16(target.image.columns[i].data() + f.colNumber) == number) return i;
  damaged(target.def.page, "definición de tabla", "falta la columna " + std::to_string(number));
}

bool inIndex(const TableDef& def, const Column& column, std::string& indexName) {
  for (const Index& x : def.indexes)
    for (const IndexColumn& c : x.columns)
      if (c.number == column.number) {
        indexName = x.name;
        return true;
      }
  return false;
}

bool inRelation(Database& db, const std::string& table, const std::string& column) {
  for (const Relationship& r : db.relationships())
    if ((sameName(r.table, table) && sameName(r.column, column)) ||
        (sameName(r.referencedTable, table) && sameName(r.referencedColumn, column)))
      return true;
  return false;
}

void requireValidName(const std::string& name, const char* what) {
  if (!validAccessName(name))
    refuse(kJetCommand, std::string("El nombre de ") + what + " '" + name + "' no es válido.");
}

void refuseHiddenValues(const TableDef& def, const std::string& table, const std::string& outcome,
                        const Column* column) {
  const auto hidden = [](const Column& c) { return c.type == acetype::kComplex; };
  if (column ? hidden(*column) : std::any_of(def.columns.begin(), def.columns.end(), hidden))
    refuse(kJetCommand, "La tabla '" + table + "' tiene campos de datos adjuntos o multivalor "
                        "(Access 2007 o posterior), cuyos valores viven en tablas ocultas que este "
                        "programa todavía no cambia: " + outcome + ".");
}

void refuseCalculatedInputs(const EditedTable& target, const std::vector<const Column*>& changed,
                            const std::string& outcome) {
  const auto names = [&](const Column& calculated, const Column& c) {
    const Value e = target.object->properties.value(calculated.name, "Expression");
    if (e.isEmpty() || e.isNull()) return true;
    return upper(e.text()).find(upper(c.name)) != std::string::npos;
  };
  for (const Column& calculated : target.def.columns) {
    if (!calculated.calculated) continue;
    bool fed = changed.empty();
    for (const Column* c : changed) fed = fed || c->calculated || names(calculated, *c);
    if (fed)
      refuse(kJetCommand, "La tabla '" + target.object->name + "' tiene campos calculados (Access "
                          "2010 o posterior) cuyos resultados este programa no calcula, como '" +
                          calculated.name + "': " + outcome + ".");
  }
}

std::string outcomeOf(StructureEdit edit, const std::string& column) {
  switch (edit) {
    case StructureEdit::DropTable: return "no se quita la tabla";
    case StructureEdit::DropColumn: return "no se quita el campo '" + column + "'";
    case StructureEdit::AlterColumn: break;
  }
  return "no se cambia el campo '" + column + "'";
}

void refuseKeptStructure(Database& db, const std::string& table, const std::string& column,
                         StructureEdit edit) {
  const CatalogObject* o = db.findObject(table);
  if (!o || o->isSystem()) return;
  EditedTable target;
  target.object = o;
  target.def = db.tableDef(o->tablePage());
  applyResultTypes(target.def, *o);
  if (edit == StructureEdit::DropTable) {
    refuseHiddenValues(target.def, o->name, outcomeOf(edit, {}));
    return;
  }
  const int at = target.def.findColumn(column);
  if (at < 0) return;
  const Column& c = target.def.columns[static_cast<std::size_t>(at)];
  const std::string outcome = outcomeOf(edit, c.name);
  refuseHiddenValues(target.def, o->name, outcome, &c);
  refuseCalculatedInputs(target, {&c}, outcome);
}

std::vector<std::uint32_t> rowsWith(Transaction& t, const TableDef& table,
                                    const std::string& column, std::int32_t id, std::size_t most) {
  const int at = table.findColumn(column);
  if (at < 0) damaged(table.page, "definición de tabla", "no tiene la columna " + column);
  std::vector<bool> wanted(table.columns.size(), false);
  wanted[static_cast<std::size_t>(at)] = true;
  std::vector<std::uint32_t> out;
  TableRows rows(t, table);
  for (const std::uint32_t pointer : rows.pointers()) {
    const RowSlot slot = rows.data(pointer);
    const Row r = decodeRow(t.pager(), table, slot.bytes, wanted);
    const Value& v = r[static_cast<std::size_t>(at)];
    if (v.isNull() || static_cast<std::int32_t>(v.number()) != id) continue;
    out.push_back(pointer);
    if (out.size() == most) break;
  }
  return out;
}

void editProperties(Transaction& t, std::int32_t id,
                    const std::function<void(PropertyBlob&)>& edit) {
  const Format& f = t.format();
  const TableDef catalog = readTableDef(t.pager(), kCatalogPage);
  const int propColumn = catalog.findColumn("LvProp");
  if (catalog.findColumn("Id") < 0 || propColumn < 0)
    damaged(kCatalogPage, "definición de tabla", "MSysObjects no tiene Id ni LvProp");
  const auto pc = static_cast<std::size_t>(propColumn);
  const std::vector<std::uint32_t> found = rowsWith(t, catalog, "Id", id, 1);
  if (found.empty()) damaged(kCatalogPage, "catálogo", "no está el objeto " + std::to_string(id));
  const std::uint32_t pointer = found.front();
  TableRows rows(t, catalog);
  const RowSlot slot = rows.data(pointer);
  Cells cells = cellsOf(f, catalog, slot.bytes);
  ByteString old;
  if (cells[pc].present) {
    const Bytes field(cells[pc].bytes.data(), cells[pc].bytes.size(), pointer >> 8, "lista de propiedades");
    old = readLongValue(t.pager(), field);
  }
  PropertyBlob blob(old);
  edit(blob);
  const ByteString fresh = blob.bytes();
  if (fresh == old) return;
  const TableDefImage image = readTableDefImage(t, kCatalogPage);
  const LongValueMaps maps =
      longValueMaps(image, catalog.columns[pc].number, catalog.columns[pc].name);
  const std::size_t rest = slot.bytes.size() - cells[pc].bytes.size();
  ByteString field = writeLongValue(t, maps, fresh, rest < kMaxRowSize ? kMaxRowSize - rest : 0);
  if (cells[pc].present) {
    const Bytes oldField(cells[pc].bytes.data(), cells[pc].bytes.size(), pointer >> 8, "lista de propiedades");
    releaseLongValue(t, oldField);
  }
  cells[pc] = {true, std::move(field)};
  rows.replace(pointer, buildRow(f, catalog, cells));
}

std::optional<Value> literal(const std::string& expression) {
  std::string s = expression;
  if (!s.empty() && s.front() == '=') s.erase(0, 1);
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    std::string out;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
      out += s[i];
      if (s[i] == s.front() && i + 2 < s.size() && s[i + 1] == s.front()) ++i;
    }
    return Value(out);
  }
  for (const char* yes : {"True", "Yes", "Sí", "Si", "Verdadero"})
    if (sameName(s, yes)) return Value(true);
  for (const char* no : {"False", "No", "Falso"})
    if (sameName(s, no)) return Value(false);
  try {
    if (!s.empty() && s.find_first_not_of("0123456789+-.,Ee") == std::string::npos)
      return Value(Value(s).number());
  } catch (const Failure&) {
  }
  return std::nullopt;
}

ByteString boolProperty(bool v) { return {static_cast<std::uint8_t>(v ? 1 : 0)}; }

void rewriteRows(Transaction& t, const TableDef& before, const TableDef& after, std::size_t changed,
                 const std::function<void(const Cell& old, Cell& made)>& fill) {
  const Format& f = t.format();
  std::vector<int> from(after.columns.size(), -1);
  for (std::size_t i = 0; i < after.columns.size(); ++i)
    for (std::size_t j = 0; j < before.columns.size(); ++j)
      if (before.columns[j].number == after.columns[i].number) from[i] = static_cast<int>(j);
  TableRows rows(t, after);
  // Kept cells are seen where they lie in the old row and copied once, into the new one; the
  // rows' room is kept from page to page.
  const RowBuilder builder(f, after);
  std::vector<CellView> fresh(after.columns.size());
  Cell old, made;
  std::vector<std::pair<std::uint32_t, ByteString>> built;
  // A page's rows are written together once they are all read; rows that move go to pages
  // after it, or to new ones, marked so that they are not read again.
  for (const std::uint32_t number : rows.pages()) {
    std::size_t k = 0;
    rows.visitOn(number, [&](std::uint32_t pointer, const Bytes& row) {
      const StoredRow stored(f, before, row);
      const auto view = [&](std::size_t j) -> CellView {
        if (!stored.present(j)) return {};
        if (before.columns[j].kind() == ColumnType::Boolean) return {true};
        const Bytes b = stored.data(j);
        return {true, b.data(), b.size()};
      };
      const CellView was =
          from[changed] >= 0 ? view(static_cast<std::size_t>(from[changed])) : CellView{};
      old.present = was.present;
      old.bytes.assign(was.data, was.data + was.size);
      fill(old, made);
      for (std::size_t i = 0; i < fresh.size(); ++i)
        fresh[i] = i == changed   ? CellView{made.present, made.bytes.data(), made.bytes.size()}
                   : from[i] >= 0 ? view(static_cast<std::size_t>(from[i]))
                                  : CellView{};
      if (built.size() == k) built.emplace_back();
      built[k].first = pointer;
      builder.build(fresh, built[k++].second);
    });
    rows.replaceOnPage({built.data(), k});
  }
}

Cell cellFor(Transaction& t, const EditedTable& target, const Column& c, const Value& v) {
  Cell out;
  cellInto(t, target, c, v, out);
  return out;
}

void cellInto(Transaction& t, const EditedTable& target, const Column& c, const Value& v,
              Cell& out) {
  out.present = !v.isNull() && (c.kind() != ColumnType::Boolean || v.boolean());
  out.bytes.clear();
  if (!out.present || c.kind() == ColumnType::Boolean) return;
  if (!c.isLongValue()) return encodeCellInto(c, v, out.bytes);
  const LongValueMaps maps = longValueMaps(target.image, c.number, c.name);
  out.bytes = writeLongValue(t, maps, longValueBytes(c, v), kMaxRowSize / 4);
}

Value valueOf(Pager& pager, const Column& c, const Cell& cell) {
  if (c.kind() == ColumnType::Boolean) return Value(cell.present);
  if (!cell.present) return Value::null();
  const Bytes b(cell.bytes.data(), cell.bytes.size(), 0, "fila de datos");
  if (c.isLongValue() && b.size() == 0)
    return c.kind() == ColumnType::Memo ? Value(std::string()) : Value::binary({});
  // Exact, for a change of its type or precision.
  if (c.kind() == ColumnType::Numeric && b.size() == kNumericBytes) return Value(numericText(b, c.scale));
  return decodeValue(c.type, b, true, c.scale, &pager);
}

}  // namespace brenik::jet
