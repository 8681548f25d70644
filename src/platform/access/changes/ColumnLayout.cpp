/*
 * Turns a requested column into its Jet 4 definition entry and places it in a table definition
 * being edited. newColumn checks the name, the column limits and the single AutoNumber, then
 * columnFor builds the column through storageOf. placeColumn takes the column number and a fixed
 * offset or variable slot, then writes the counts back into the header image. A long-value column
 * also gets two inline usage maps through addLongValueMaps and addUsageMaps. closeVarSlot
 * renumbers variable slots in the image when every row is about to be rewritten without one slot.
 */
#include "platform/access/changes/ColumnLayout.h"

#include <algorithm>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"
#include "platform/access/write/DataPageWriter.h"
#include "util/Failure.h"

namespace brenik::jet {

namespace {

constexpr std::size_t kMaxText = 255;
constexpr std::size_t kMaxColumns = 255;
constexpr std::size_t kUsageMapRow = 69;  // inline map: type, start page, 64 bytes of bits
constexpr std::uint32_t kMagic = 1625;    // every column entry of Jet 4 carries it
constexpr std::uint8_t kMaxPrecision = 28;

// Storage of each type: its length in bytes, whether it is fixed.
struct Storage {
  std::uint16_t length;
  bool fixed;
};

// Text gets two bytes for each character of its size, so a 50-character text has length 100. Text
// and Binary are fixed only when fixedLength asks for it. Memo and Ole store no bytes in the row.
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
      if (spec.precision < 1 || spec.precision > kMaxPrecision || spec.scale > spec.precision)
        refuse(kJetCommand, "La precisión " + std::to_string(spec.precision) + " y la escala " +
                                std::to_string(spec.scale) +
                                " no son válidas para un campo Decimal (precisión de 1 a 28, "
                                "escala hasta la precisión).");
      return {kNumericBytes, true};
  }
  // A type value that matches none of the cases above ends up here and is refused.
  refuse(kJetCommand, "Este tipo de campo no se puede crear en una base de datos de Access.");
}

}  // namespace

// The number, fixed offset and variable slot are left at zero for placeColumn to fill in. Every
// column is marked updatable. Only Text and Memo are flagged compressed, and only Numeric keeps
// precision and scale.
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
  if (spec.type == ColumnType::Numeric) {
    c.precision = spec.precision;
    c.scale = spec.scale;
  }
  return c;
}

Column newColumn(const TableDef& def, const std::string& table, const std::string& name,
                 const ColumnSpec& spec) {
  requireValidName(name, "campo");
  if (def.findColumn(name) >= 0)
    refuse(kJetCommand, "El campo '" + name + "' ya existe en la tabla '" + table + "'.");
  // Two limits apply: at most 255 live columns, and maxColumns must stay below 0xFFFF. placeColumn
  // hands out maxColumns as each new number and never reuses it, so maxColumns still counts
  // columns that were deleted.
  if (def.columns.size() >= kMaxColumns || def.maxColumns >= 0xFFFF)
    refuse(kJetCommand, "La tabla '" + table + "' ya tiene el máximo de campos.");
  if (spec.autoNumber)
    for (const Column& other : def.columns)
      if (other.autoNumber())
        refuse(kJetCommand, "La tabla '" + table + "' ya tiene el campo autonumérico '" + other.name + "'.");
  return columnFor(spec, name);
}

void refuseDecimalIn(const Header& header, ColumnType type, const std::string& name) {
  // Access 2010 keeps them as variable fields (calcFieldTestV2010.accdb), whose values no file
  // here shows written.
  if (type == ColumnType::Numeric && header.accdb())
    refuse(kJetCommand, "El campo '" + name + "' es Decimal: en un archivo de Access 2007 o "
                        "posterior este programa todavía no crea ni cambia campos de ese tipo.");
}

// Always laid out as Jet 4, using the field offsets that Format gives. The column number goes into
// both colNumber and colRowNumber. A fixed column writes 0 as its variable index, and a variable
// column writes 0 as its fixed offset.
ByteString columnEntry(const Column& c, std::uint16_t sortOrder) {
  const Format& f = formatFor(Version::Jet4);
  ByteString e(f.columnEntry, 0);
  e[0] = c.type;
  put32(e.data() + 1, kMagic);
  put16(e.data() + f.colNumber, c.number);
  put16(e.data() + f.colVarIndex, c.fixed() ? 0 : c.varIndex);
  put16(e.data() + f.colRowNumber, c.number);
  put16(e.data() + f.colMisc, sortOrder);
  if (c.kind() == ColumnType::Text || c.kind() == ColumnType::Memo) e[f.colMisc + 3] = c.sortVersion;
  // A decimal keeps its precision and scale where a text keeps its sort order.
  if (c.kind() == ColumnType::Numeric) {
    // The sort order written just above is cleared, because a decimal keeps nothing in that place.
    put16(e.data() + f.colMisc, 0);
    e[f.colPrecision] = c.precision;
    e[f.colScale] = c.scale;
  }
  e[f.colFlags] = c.flags;
  e[f.colFlags + 1] = c.compressedUnicode ? 0x01 : 0x00;
  put16(e.data() + f.colFixedOffset, c.fixed() ? c.fixedOffset : 0);
  put16(e.data() + f.colLength, c.length);
  return e;
}

// The end of the furthest fixed column, not the first gap. A Long at 0 and a Double at 4 give 12,
// even if a deleted column left room at 4. Booleans are skipped because placeColumn always places
// them at offset 0.
std::uint16_t nextFixedOffset(const TableDef& def) {
  std::size_t end = 0;
  for (const Column& c : def.columns)
    if (c.fixed() && c.kind() != ColumnType::Boolean)
      end = std::max<std::size_t>(end, std::size_t{c.fixedOffset} + c.length);
  return static_cast<std::uint16_t>(end);
}

void placeColumn(PageSpace& space, EditedTable& target, Column c, const Header& header) {
  const Format& f = formatFor(Version::Jet4);
  TableDef& def = target.def;
  const auto sortOrder = static_cast<std::uint16_t>(header.sortOrder);
  refuseDecimalIn(header, c.kind(), c.name);
  // A text takes the file's order, as Access gives it: version 1 from Access 2010.
  if (c.kind() == ColumnType::Text || c.kind() == ColumnType::Memo) {
    c.misc = sortOrder;
    c.sortVersion = header.sortVersion;
  }
  // The number is taken before maxColumns goes up, so a table whose maxColumns is 5 gives the new
  // column number 5 and stores 6. The post-increment likewise gives the first variable column slot
  // 0.
  c.number = def.maxColumns;
  if (c.fixed())
    c.fixedOffset = c.kind() == ColumnType::Boolean ? 0 : nextFixedOffset(def);
  else
    c.varIndex = def.varColumns++;
  // Writes both counts into the header image so that it agrees with def. The entry, the name and
  // any maps are pushed before def.columns gets the column.
  put16(target.image.header.data() + f.tdefMaxColumns, ++def.maxColumns);
  put16(target.image.header.data() + f.tdefVarColumns, def.varColumns);
  target.image.columns.push_back(columnEntry(c, sortOrder));
  target.image.columnNames.push_back(encodeUnicode(c.name));
  if (c.isLongValue()) target.image.columnMaps.push_back(addLongValueMaps(space, target, c.number));
  def.columns.push_back(std::move(c));
}

// Row pointers hold the page above the low 8 bits, so shifting right by 8 recovers the page of the
// table's usage map, its free map and each column's two maps. Sorting in descending order tries
// the highest known page first. The room asked for is 69 bytes per map plus 2 for each map after
// the first: 140 bytes for two maps.
std::vector<std::uint32_t> addUsageMaps(PageSpace& space, const EditedTable& target,
                                        std::size_t count) {
  std::vector<std::uint32_t> known{target.def.usageMap >> 8, target.def.freeMap >> 8};
  for (const ByteString& e : target.image.columnMaps) {
    known.push_back(le32(e.data() + 2) >> 8);
    known.push_back(le32(e.data() + 6) >> 8);
  }
  std::sort(known.rbegin(), known.rend());
  std::uint32_t page = 0;
  for (std::uint32_t p : known)
    if (p != 0 && roomFor(space, p, count * kUsageMapRow + (count - 1) * 2)) {
      page = p;
      break;
    }
  if (page == 0) page = newRowPage(space, 0, false);
  const ByteString empty(kUsageMapRow, 0);
  std::vector<std::uint32_t> out;
  // Each pointer is the page shifted left by 8, ORed with the row number the page gave; page 12,
  // row 3 gives 0xC03.
  for (std::size_t i = 0; i < count; ++i) out.push_back(page << 8 | addRowToPage(space, page, empty, 0));
  return out;
}

// Ten bytes: the column number at 0, then the two map pointers at offsets 2 and 6. addUsageMaps
// reads those same offsets back as candidate pages.
ByteString addLongValueMaps(PageSpace& space, const EditedTable& target, std::uint16_t number) {
  const std::vector<std::uint32_t> maps = addUsageMaps(space, target, 2);
  ByteString entry(10, 0);
  put16(entry.data(), number);
  put32(entry.data() + 2, maps[0]);
  put32(entry.data() + 6, maps[1]);
  return entry;
}

// Readers that take a row's fixed-column count as its column count less its variable slots
// (mdbtools, mdb-reader) would otherwise miss its last fixed column.
void closeVarSlot(EditedTable& target, std::uint16_t slot) {
  // Only the image changes; def keeps its varIndex values and varColumns. With slots 0, 1 and 2,
  // closing slot 1 moves the column at 2 to 1 and writes a count of 2 into the header.
  const Format& f = formatFor(Version::Jet4);
  for (const Column& d : target.def.columns)
    if (!d.fixed() && d.varIndex > slot)
      put16(target.image.columns[entryOf(target, d.number)].data() + f.colVarIndex,
            static_cast<std::uint16_t>(d.varIndex - 1));
  put16(target.image.header.data() + f.tdefVarColumns, target.def.varColumns - 1u);
}

}  // namespace brenik::jet
