#include "platform/access/read/Rows.h"

#include <string>

#include "platform/access/read/DataPage.h"
#include "platform/access/read/UsageMap.h"
#include "platform/access/read/Values.h"

namespace brenik::jet {

namespace {

constexpr const char* kWhat = "fila de datos";

// Start offsets of the row's variable columns, plus the end of the last one (var data end), into
// `offsets`; returns how many.
std::size_t varOffsets(const Bytes& row, const Format& f, std::size_t maskSize,
                       StoredRow::VarOffsets& offsets) {
  const std::size_t size = row.size();
  if (size < maskSize + f.rowCountBytes) row.fail("la fila es más corta que su máscara de nulos");
  const std::size_t countAt = size - maskSize - f.rowCountBytes;
  std::size_t entries = 0;
  if (f.version == Version::Jet4) {
    const std::size_t count = row.u16(countAt);
    if (count > StoredRow::kMaxVarColumns) row.fail(std::to_string(count) + " columnas variables");
    entries = count + 1;
    // Entries run backwards from just before the count; the last one is the end of the data.
    for (std::size_t i = 0; i <= count; ++i) {
      if (countAt < 2 * (i + 1)) row.fail("la tabla de desplazamientos no cabe en la fila");
      offsets[i] = row.u16(countAt - 2 * (i + 1));
    }
  } else {
    // One-byte offsets; a jump table before the count says at which entries each further
    // 256 bytes begin. Its size follows from the row size, and its last entry can be a dummy.
    const std::size_t count = row.u8(countAt);
    std::size_t jumps = (size - 1) / 256;
    if (countAt < jumps + count + 1) row.fail("la tabla de desplazamientos no cabe en la fila");
    const std::size_t tableEnd = countAt - jumps;  // one past the first offset entry
    if ((tableEnd - 1 - count) / 256 < jumps) --jumps;
    entries = count + 1;
    std::size_t used = 0;
    for (std::size_t i = 0; i <= count; ++i) {
      while (used < jumps && i == row.u8(countAt - 1 - used)) ++used;
      offsets[i] = static_cast<std::uint16_t>(row.u8(tableEnd - 1 - i) + 256 * used);
    }
  }
  for (std::size_t i = 0; i + 1 < entries; ++i)
    if (offsets[i] > offsets[i + 1]) row.fail("desplazamientos de columnas variables desordenados");
  if (entries > 0 && offsets[entries - 1] > countAt)
    row.fail("las columnas variables pasan del final de la fila");
  return entries;
}

}  // namespace

StoredRow::StoredRow(const Format& f, const TableDef& table, const Bytes& row)
    : format_(f), table_(table), row_(row) {
  columns_ = f.rowCountBytes == 1 ? row.u8(0) : row.u16(0);
  const std::size_t maskSize = (columns_ + 7) / 8;
  if (row.size() < f.rowCountBytes + maskSize)
    row.fail("la fila es más corta que su máscara de nulos");
  mask_ = row.sub(row.size() - maskSize, maskSize);
  if (table.varColumns > 0) varEntries_ = varOffsets(row, f, maskSize, var_);
  fixedEnd_ = varEntries_ == 0 ? row.size() - maskSize : var_.front();
}

bool StoredRow::present(std::size_t i) const {
  const Column& c = table_.columns[i];
  const bool bit = c.number < columns_ && (mask_.u8(c.number / 8) & (1u << (c.number % 8)));
  // A row written before a variable column existed has no slot for it: null.
  if (!bit || c.kind() == ColumnType::Boolean || c.fixed()) return bit;
  return c.varIndex + 1u < varEntries_;
}

Bytes StoredRow::data(std::size_t i) const {
  const Column& c = table_.columns[i];
  if (c.fixed()) {
    const std::size_t start = format_.rowCountBytes + std::size_t{c.fixedOffset};
    if (start + c.length > fixedEnd_)
      row_.fail("la columna '" + c.name + "' pasa del final de la parte fija");
    return row_.sub(start, c.length);
  }
  if (c.varIndex + 1u >= varEntries_)
    row_.fail("la columna '" + c.name + "' no tiene sitio en la fila");
  const std::size_t start = var_[c.varIndex];
  return row_.sub(start, var_[c.varIndex + 1u] - start);
}

Row decodeRow(Pager& pager, const TableDef& table, const Bytes& row,
              const std::vector<bool>& wanted) {
  const Format& f = pager.format();
  const StoredRow stored(f, table, row);
  Row out(table.columns.size());
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (!wanted.empty() && (i >= wanted.size() || !wanted[i])) continue;
    const Column& c = table.columns[i];
    const bool present = stored.present(i);
    if (c.kind() == ColumnType::Boolean) {
      out[i] = Value(present);
      continue;
    }
    if (!present) {
      out[i] = Value::null();
      continue;
    }
    const Bytes data = stored.data(i);
    if (c.calculated) {
      out[i] = decodeCalculated(c, data, f.unicode, pager);
      continue;
    }
    if (c.isLongValue() && data.size() == 0) {
      out[i] = c.kind() == ColumnType::Memo ? Value(std::string()) : Value::binary({});
      continue;
    }
    out[i] = decodeValue(c.type, data, f.unicode, c.scale, &pager);
  }
  return out;
}

void scanStoredRows(Pager& pager, const TableDef& table,
                    const std::function<bool(const Bytes&)>& visit) {
  const Format& f = pager.format();
  for (const std::uint32_t number : usageMapPages(pager, table.usageMap, table.page)) {
    const Page page = tableDataPage(pager, number, table.page);
    const std::uint16_t count = rowCount(page, f);
    for (std::uint16_t r = 0; r < count; ++r) {
      RowSlot slot = rowOf(page, f, r);
      if (slot.deleted) continue;
      if (slot.overflow) {
        // The pointer leads to the row's real place; that place is never itself a pointer.
        slot = rowAt(pager, slot.bytes.u32(0), kWhat);
      }
      if (!visit(Bytes(slot.bytes.data(), slot.bytes.size(), slot.bytes.page(), kWhat))) return;
    }
  }
}

void scanRows(Pager& pager, const TableDef& table, const std::function<bool(const Row&)>& visit,
              const std::vector<bool>& wanted) {
  scanStoredRows(pager, table,
                 [&](const Bytes& row) { return visit(decodeRow(pager, table, row, wanted)); });
}

}  // namespace brenik::jet
