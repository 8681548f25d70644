#include "platform/access/changes/SchemaChanges.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"
#include "platform/access/read/LongValue.h"
#include "platform/access/read/Values.h"
#include "platform/access/write/CellCodec.h"
#include "platform/access/write/DataPageWriter.h"
#include "platform/access/write/IndexWriter.h"
#include "platform/access/write/LongValueWriter.h"
#include "platform/access/write/PropertyBlob.h"
#include "platform/access/write/RowImage.h"
#include "platform/access/write/TableDefImage.h"
#include "util/Failure.h"

namespace brenik::jet {

namespace {

constexpr std::uint32_t kCatalogPage = 2;
constexpr std::size_t kMaxColumns = 255;
constexpr std::size_t kMaxName = 64;
constexpr std::size_t kMaxText = 255;
constexpr std::size_t kUsageMapRow = 69;  // inline map: type, start page, 64 bytes of bits
constexpr std::uint8_t kJetBoolean = 0x01;
constexpr std::uint8_t kJetMemo = 0x0C;
constexpr std::uint32_t kMagic = 1625;  // every column entry of Jet 4 carries it

// The table being changed, as the transaction sees it.
struct Target {
  const CatalogObject* object = nullptr;
  TableDefImage image;
  TableDef def;
};

Target openTable(Database& db, Transaction& t, const std::string& name) {
  const CatalogObject* o = db.findObject(name);
  if (!o) refuse(-2147217865, "No se encontró la tabla o la consulta de entrada '" + name + "'.");
  if (o->isSystem())
    refuse(kJetIntegrity, "La tabla '" + o->name + "' es del sistema: no se modifica.");
  Target out;
  out.object = o;
  out.image = readTableDefImage(t, o->tablePage());
  out.def = readTableDef(t.pager(), o->tablePage());
  return out;
}

const Column& requireColumn(const Target& target, const std::string& name) {
  const int at = target.def.findColumn(name);
  if (at < 0) refuse(kJetCommand, "No se encontró el campo '" + name + "'.");
  return target.def.columns[static_cast<std::size_t>(at)];
}

// The entry of the column numbered so in the stored definition.
std::size_t entryOf(const Target& target, std::uint16_t number) {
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

// Storage of each type: its length in bytes, whether it is fixed.
struct Storage {
  std::uint16_t length;
  bool fixed;
};

Storage storageOf(const ColumnSpec& spec) {
  switch (spec.type) {
    case ColumnType::Boolean:
    case ColumnType::Byte:
      return {1, true};
    case ColumnType::Integer:
      return {2, true};
    case ColumnType::Long:
    case ColumnType::Single:
      return {4, true};
    case ColumnType::Money:
    case ColumnType::Double:
    case ColumnType::DateTime:
      return {8, true};
    case ColumnType::Guid:
      return {16, true};
    case ColumnType::Text:
      if (spec.size == 0 || spec.size > kMaxText)
        refuse(kJetCommand, "El tamaño " + std::to_string(spec.size) +
                                " no es válido para un campo de texto (de 1 a 255).");
      return {static_cast<std::uint16_t>(spec.size * 2), spec.fixedLength};
    case ColumnType::Binary:
      if (spec.size == 0 || spec.size > 510)
        refuse(kJetCommand, "El tamaño " + std::to_string(spec.size) +
                                " no es válido para un campo binario (de 1 a 510).");
      return {spec.size, spec.fixedLength};
    case ColumnType::Memo:
    case ColumnType::Ole:
      return {0, false};
    case ColumnType::Numeric:
      break;
  }
  refuse(kJetCommand, "Este tipo de campo no se puede crear en una base de datos de Access.");
}

// The column as the definition will hold it; offsets are filled in by the caller.
Column columnFor(const ColumnSpec& spec, const std::string& name) {
  if (spec.autoNumber && spec.type != ColumnType::Long)
    refuse(kJetCommand, "El campo '" + name + "' no puede ser autonumérico con ese tipo.");
  const Storage s = storageOf(spec);
  Column c;
  c.name = name;
  c.type = static_cast<std::uint8_t>(spec.type);
  c.length = s.length;
  c.flags = static_cast<std::uint8_t>(colflag::kUpdatable | (s.fixed ? colflag::kFixed : 0) |
                                      (spec.autoNumber ? colflag::kAutoLong : 0));
  c.compressedUnicode = spec.type == ColumnType::Text || spec.type == ColumnType::Memo;
  return c;
}

ByteString columnEntry(const Column& c, std::uint16_t sortOrder) {
  const Format& f = formatFor(Version::Jet4);
  ByteString e(f.columnEntry, 0);
  e[0] = c.type;
  put32(e.data() + 1, kMagic);
  put16(e.data() + f.colNumber, c.number);
  put16(e.data() + f.colVarIndex, c.fixed() ? 0 : c.varIndex);
  put16(e.data() + f.colRowNumber, c.number);
  put16(e.data() + f.colMisc, sortOrder);
  e[f.colFlags] = c.flags;
  e[f.colFlags + 1] = c.compressedUnicode ? 0x01 : 0x00;
  put16(e.data() + f.colFixedOffset, c.fixed() ? c.fixedOffset : 0);
  put16(e.data() + f.colLength, c.length);
  return e;
}

// The first fixed offset that no live column uses. Old rows may hold a deleted column's bytes
// past it, but the new column's null bit lies beyond their column count, so they read it null.
std::uint16_t nextFixedOffset(const TableDef& def) {
  std::size_t end = 0;
  for (const Column& c : def.columns)
    if (c.fixed() && c.kind() != ColumnType::Boolean)
      end = std::max<std::size_t>(end, std::size_t{c.fixedOffset} + c.length);
  return static_cast<std::uint16_t>(end);
}

// Two inline usage maps for a new long-value column, on a page that already holds the table's
// maps when one has room, else on a new one. Returns the definition's entry for them.
ByteString addLongValueMaps(PageSpace& space, const Target& target, std::uint16_t number) {
  std::vector<std::uint32_t> known{target.def.usageMap >> 8, target.def.freeMap >> 8};
  for (const ByteString& e : target.image.columnMaps) {
    known.push_back(le32(e.data() + 2) >> 8);
    known.push_back(le32(e.data() + 6) >> 8);
  }
  std::sort(known.rbegin(), known.rend());
  std::uint32_t page = 0;
  for (std::uint32_t p : known)
    if (roomFor(space, p, kUsageMapRow + 2 + kUsageMapRow)) {
      page = p;
      break;
    }
  if (page == 0) page = newRowPage(space, 0, false);
  const ByteString empty(kUsageMapRow, 0);
  const std::uint16_t owned = addRowToPage(space, page, empty, 0);
  const std::uint16_t free = addRowToPage(space, page, empty, 0);
  ByteString entry(10, 0);
  put16(entry.data(), number);
  put32(entry.data() + 2, page << 8 | owned);
  put32(entry.data() + 6, page << 8 | free);
  return entry;
}

// Applies `edit` to the property list of catalog object `id`, stored again as a long value.
void editProperties(Transaction& t, std::int32_t id,
                    const std::function<void(PropertyBlob&)>& edit) {
  const Format& f = t.format();
  const TableDef catalog = readTableDef(t.pager(), kCatalogPage);
  const int idColumn = catalog.findColumn("Id");
  const int propColumn = catalog.findColumn("LvProp");
  if (idColumn < 0 || propColumn < 0)
    damaged(kCatalogPage, "definición de tabla", "MSysObjects no tiene Id ni LvProp");
  const auto pc = static_cast<std::size_t>(propColumn);
  std::vector<bool> wanted(catalog.columns.size(), false);
  wanted[static_cast<std::size_t>(idColumn)] = true;
  TableRows rows(t, catalog);
  for (const std::uint32_t pointer : rows.pointers()) {
    const RowSlot slot = rows.data(pointer);
    const Row r = decodeRow(t.pager(), catalog, slot.bytes, wanted);
    const Value& rowId = r[static_cast<std::size_t>(idColumn)];
    if (rowId.isNull() || static_cast<std::int32_t>(rowId.number()) != id) continue;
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
    return;
  }
  damaged(kCatalogPage, "catálogo", "no está el objeto " + std::to_string(id));
}

ByteString boolProperty(bool v) { return {static_cast<std::uint8_t>(v ? 1 : 0)}; }

// Every row of the table made again for the definition `after`: cells of columns both
// definitions share are kept as stored, `fill` makes the cells of the changed column.
void rewriteRows(Transaction& t, const TableDef& before, const TableDef& after,
                 const std::function<void(const Cells& old, Cells& fresh)>& fill) {
  const Format& f = t.format();
  std::vector<int> from(after.columns.size(), -1);
  for (std::size_t i = 0; i < after.columns.size(); ++i)
    for (std::size_t j = 0; j < before.columns.size(); ++j)
      if (before.columns[j].number == after.columns[i].number) from[i] = static_cast<int>(j);
  TableRows rows(t, after);
  std::vector<std::pair<std::uint32_t, ByteString>> page;
  const auto flush = [&] {
    rows.replaceOnPage(std::move(page));
    page.clear();
  };
  for (const std::uint32_t pointer : rows.pointers()) {
    if (!page.empty() && (page.front().first >> 8) != (pointer >> 8)) flush();
    const RowSlot slot = rows.data(pointer);
    const Cells old = cellsOf(f, before, slot.bytes);
    Cells fresh(after.columns.size());
    for (std::size_t i = 0; i < fresh.size(); ++i)
      if (from[i] >= 0) fresh[i] = old[static_cast<std::size_t>(from[i])];
    fill(old, fresh);
    page.emplace_back(pointer, buildRow(f, after, fresh));
  }
  flush();
}

// The value of a default expression Access would store in each existing row, when it is a
// plain literal: a number, a quoted text, Yes/No.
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

// The cell a value takes in a column: its bytes, a long value, or for a boolean its bit.
Cell cellFor(Transaction& t, const Target& target, const Column& c, const Value& v) {
  if (v.isNull()) return {};
  if (c.kind() == ColumnType::Boolean) return {v.boolean(), {}};
  if (!c.isLongValue()) return {true, encodeCell(c, v)};
  const LongValueMaps maps = longValueMaps(target.image, c.number, c.name);
  return {true, writeLongValue(t, maps, longValueBytes(c, v), kMaxRowSize / 4)};
}

Value valueOf(Transaction& t, const Column& c, const Cell& cell) {
  if (c.kind() == ColumnType::Boolean) return Value(cell.present);
  if (!cell.present) return Value::null();
  const Bytes b(cell.bytes.data(), cell.bytes.size(), 0, "fila de datos");
  if (c.isLongValue() && b.size() == 0)
    return c.kind() == ColumnType::Memo ? Value(std::string()) : Value::binary({});
  return decodeValue(c.type, b, true, c.scale, &t.pager());
}

}  // namespace

void addColumn(Database& db, const std::string& table, const std::string& name,
               const ColumnSpec& spec, const ColumnProperties& properties) {
  db.change(table, [&](Transaction& t) {
    Target target = openTable(db, t, table);
    const TableDef& def = target.def;
    if (name.empty() || utf16Length(name) > kMaxName || name.find_first_of(".!`[]") != std::string::npos)
      refuse(kJetCommand, "El nombre de campo '" + name + "' no es válido.");
    if (def.findColumn(name) >= 0)
      refuse(kJetCommand, "El campo '" + name + "' ya existe en la tabla '" + target.object->name + "'.");
    if (def.columns.size() >= kMaxColumns || def.maxColumns >= 0xFFFF)
      refuse(kJetCommand, "La tabla '" + target.object->name + "' ya tiene el máximo de campos.");
    Column c = columnFor(spec, name);
    if (spec.autoNumber)
      for (const Column& other : def.columns)
        if (other.autoNumber())
          refuse(kJetCommand, "La tabla '" + target.object->name + "' ya tiene el campo autonumérico '" + other.name + "'.");
    const bool hasRows = !TableRows(t, def).pointers().empty();
    std::optional<Value> fillWith;
    if (properties.required.value_or(false) && hasRows && !spec.autoNumber) {
      if (properties.defaultValue) fillWith = literal(*properties.defaultValue);
      if (!fillWith)
        refuse(kJetIntegrity, "No se puede agregar un campo obligatorio sin valor a una tabla con registros.");
    }

    const Format& f = t.format();
    c.number = def.maxColumns;
    if (c.fixed())
      c.fixedOffset = c.kind() == ColumnType::Boolean ? 0 : nextFixedOffset(def);
    else
      c.varIndex = def.varColumns;
    put16(target.image.header.data() + f.tdefMaxColumns, def.maxColumns + 1u);
    if (!c.fixed())
      put16(target.image.header.data() + f.tdefVarColumns, def.varColumns + 1u);
    target.image.columns.push_back(columnEntry(c, static_cast<std::uint16_t>(db.header().sortOrder)));
    target.image.columnNames.push_back(encodeUnicode(name));
    if (c.isLongValue()) target.image.columnMaps.push_back(addLongValueMaps(t, target, c.number));
    writeTableDefImage(t, target.image);

    editProperties(t, target.object->id, [&](PropertyBlob& blob) {
      if (properties.defaultValue && !properties.defaultValue->empty())
        blob.set(name, "DefaultValue", kJetMemo, encodeUnicode(*properties.defaultValue));
      if (properties.required) blob.set(name, "Required", kJetBoolean, boolProperty(*properties.required));
      if (properties.allowZeroLength) blob.set(name, "AllowZeroLength", kJetBoolean, boolProperty(true));
    });

    // Rows of a table that had no variable column carry no table of variable offsets: the
    // first variable column needs every row written again with one.
    const bool firstVariable = !c.fixed() && def.varColumns == 0;
    if (!hasRows || (!spec.autoNumber && !fillWith && !firstVariable)) return;
    Target after = target;
    after.def = readTableDef(t.pager(), target.def.page);
    const std::size_t at = static_cast<std::size_t>(after.def.findColumn(name));
    const Column& added = after.def.columns[at];
    Cell value;
    if (fillWith) value = cellFor(t, after, added, convertFor(added, *fillWith));
    std::uint32_t counter = le32(target.image.header.data() + f.tdefAutoNumber);
    rewriteRows(t, def, after.def, [&](const Cells&, Cells& fresh) {
      fresh[at] = spec.autoNumber ? Cell{true, encodeCell(added, Value(static_cast<long long>(++counter)))}
                                  : value;
    });
    if (spec.autoNumber) put32(t.change(target.def.page) + f.tdefAutoNumber, counter);
  });
}

void dropColumn(Database& db, const std::string& table, const std::string& column) {
  db.change(table, [&](Transaction& t) {
    Target target = openTable(db, t, table);
    const Column& c = requireColumn(target, column);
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
    std::erase_if(target.image.columnMaps,
                  [&](const ByteString& e) { return le16(e.data()) == c.number; });
    writeTableDefImage(t, target.image);
    const std::string name = c.name;
    editProperties(t, target.object->id, [&](PropertyBlob& blob) { blob.removeTarget(name); });
  });
}

// Every row is about to be written again without the variable slot `slot`: the variable
// columns after it move down one. Readers that take a row's fixed-column count as its column
// count less its variable slots (mdbtools, mdb-reader) would otherwise miss its last fixed
// column.
void closeVarSlot(Target& target, std::uint16_t slot) {
  const Format& f = formatFor(Version::Jet4);
  for (const Column& d : target.def.columns)
    if (!d.fixed() && d.varIndex > slot)
      put16(target.image.columns[entryOf(target, d.number)].data() + f.colVarIndex,
            static_cast<std::uint16_t>(d.varIndex - 1));
  put16(target.image.header.data() + f.tdefVarColumns, target.def.varColumns - 1u);
}

void alterColumn(Database& db, const std::string& table, const std::string& column,
                 const ColumnSpec& spec, bool notNull) {
  db.change(table, [&](Transaction& t) {
    Target target = openTable(db, t, table);
    const Column old = requireColumn(target, column);
    Column c = columnFor(spec, old.name);
    c.number = old.number;
    // An AutoNumber column that stays a long integer stays AutoNumber.
    if (old.autoNumber() && c.kind() == ColumnType::Long) c.flags |= colflag::kAutoLong;
    const bool sameType = c.type == old.type && c.fixed() == old.fixed();
    const bool sameStorage = sameType && c.length == old.length;
    if (!sameStorage && inRelation(db, target.object->name, old.name))
      refuse(kJetIntegrity, "No se puede cambiar el campo '" + old.name +
                                "'; forma parte de una o más relaciones.");
    const Format& f = t.format();
    const auto columnAt = static_cast<std::size_t>(target.def.findColumn(old.name));
    if (notNull) {
      TableRows rows(t, target.def);
      for (const std::uint32_t pointer : rows.pointers()) {
        const RowSlot slot = rows.data(pointer);  // keeps the page alive while the row is read
        const StoredRow row(f, target.def, slot.bytes);
        if (old.kind() != ColumnType::Boolean && !row.present(columnAt))
          refuse(kJetIntegrity, "El campo '" + old.name +
                                    "' tiene valores nulos: no se puede hacer obligatorio.");
      }
    }
    // A variable column of the same type keeps every row as it is: only a smaller size needs
    // the values checked.
    const bool rowsStay = sameType && !c.fixed() && !c.isLongValue();
    if (rowsStay && c.length < old.length) {
      TableRows rows(t, target.def);
      for (const std::uint32_t pointer : rows.pointers()) {
        const RowSlot slot = rows.data(pointer);
        const StoredRow row(f, target.def, slot.bytes);
        if (!row.present(columnAt)) continue;
        const Bytes data = row.data(columnAt);
        convertFor(c, decodeValue(old.type, data, true, old.scale, &t.pager()));
      }
    }
    if (!sameStorage) {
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
      const std::uint16_t misc = textual(c) && !textual(old)
                                     ? static_cast<std::uint16_t>(db.header().sortOrder)
                                     : le16(target.image.columns[at].data() + f.colMisc);
      ByteString entry = columnEntry(c, misc);
      target.image.columns[at] = entry;
      const bool hadMaps = old.isLongValue(), needsMaps = c.isLongValue();
      if (hadMaps && !needsMaps)
        std::erase_if(target.image.columnMaps, [&](const ByteString& e) { return le16(e.data()) == c.number; });
      if (needsMaps && !hadMaps)
        target.image.columnMaps.push_back(addLongValueMaps(t, target, c.number));
      writeTableDefImage(t, target.image);
      if (rowsStay) {
        editProperties(t, target.object->id, [&](PropertyBlob& blob) {
          blob.set(old.name, "Required", kJetBoolean, boolProperty(notNull));
        });
        return;
      }
      // What the indexes' keys look like is read before their rows change.
      const std::vector<KeyForm> forms = keyFormsOf(t, target.def, old.number);
      Target after = target;
      after.def = readTableDef(t.pager(), target.def.page);
      const Column& changed = after.def.columns[columnAt];
      rewriteRows(t, target.def, after.def, [&](const Cells& oldCells, Cells& fresh) {
        const Value v = valueOf(t, old, oldCells[columnAt]);
        fresh[columnAt] = cellFor(t, after, changed, convertFor(changed, v));
        if (old.isLongValue() && oldCells[columnAt].present) {
          const Bytes field(oldCells[columnAt].bytes.data(), oldCells[columnAt].bytes.size(), 0, "fila de datos");
          releaseLongValue(t, field);
        }
      });
      rebuildIndexesOf(t, after.def, old.number, forms);
    }
    editProperties(t, target.object->id, [&](PropertyBlob& blob) {
      blob.set(old.name, "Required", kJetBoolean, boolProperty(notNull));
    });
  });
}

void setColumnProperty(Database& db, const std::string& table, const std::string& column,
                       const std::string& property, const Value& value) {
  db.change(table, [&](Transaction& t) {
    Target target = openTable(db, t, table);
    const Column& c = requireColumn(target, column);
    const std::string name = c.name;
    editProperties(t, target.object->id, [&](PropertyBlob& blob) {
      if (sameName(property, "DefaultValue")) {
        const std::string text = value.isNull() || value.isEmpty() ? std::string() : value.text();
        if (text.empty())
          blob.remove(name, "DefaultValue");
        else
          blob.set(name, "DefaultValue", kJetMemo, encodeUnicode(text));
      } else if (sameName(property, "AllowZeroLength") || sameName(property, "Required")) {
        blob.set(name, property, kJetBoolean, boolProperty(!value.isNull() && value.boolean()));
      } else {
        refuse(kJetCommand, "La propiedad '" + property + "' no se puede cambiar.");
      }
    });
  });
}

}  // namespace brenik::jet
