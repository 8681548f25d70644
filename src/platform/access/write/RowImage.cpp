#include "platform/access/write/RowImage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"

namespace brenik::jet {

Cells cellsOf(const Format& format, const TableDef& table, const Bytes& row) {
  const StoredRow stored(format, table, row);
  Cells out(table.columns.size());
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    out[i].present = stored.present(i);
    if (out[i].present && table.columns[i].kind() != ColumnType::Boolean) {
      const Bytes b = stored.data(i);
      out[i].bytes.assign(b.data(), b.data() + b.size());
    }
  }
  return out;
}

ByteString buildRow(const Format& format, const TableDef& table, const Cells& cells,
                    std::size_t minSize) {
  std::vector<CellView> views(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i)
    views[i] = {cells[i].present, cells[i].bytes.data(), cells[i].bytes.size()};
  ByteString out;
  RowBuilder(format, table).build(views, out, minSize);
  return out;
}

RowBuilder::RowBuilder(const Format& format, const TableDef& table)
    : table_(table), columnCount_(table.maxColumns), maskBytes_((columnCount_ + 7) / 8) {
  if (format.version != Version::Jet4) broken_ = "Solo se escriben filas de Jet 4";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const Column& c = table.columns[i];
    if (c.kind() == ColumnType::Boolean) {
      booleans_.push_back(i);
    } else if (c.fixed()) {
      fixed_.push_back(i);
      fixedEnd_ = std::max(fixedEnd_, 2 + std::size_t{c.fixedOffset} + c.length);
    } else {
      if (c.varIndex >= table.varColumns && broken_.empty())
        broken_ = "La columna '" + c.name + "' está fuera de la tabla de columnas variables";
      variable_.push_back(i);
    }
  }
  std::sort(variable_.begin(), variable_.end(), [&](std::size_t a, std::size_t b) {
    return table.columns[a].varIndex < table.columns[b].varIndex;
  });
}

// Every fixed column takes its whole space, null or not; the variable ones follow in the order
// of their slots, then any padding up to `minSize` (where Access puts it), the slots' offsets
// backwards between the data's end and their count, and the null mask.
void RowBuilder::build(const std::vector<CellView>& cells, ByteString& out,
                       std::size_t minSize) const {
  if (!broken_.empty()) fail(broken_);
  std::size_t data = fixedEnd_;
  for (const std::size_t i : variable_)
    if (cells[i].present) data += cells[i].size;
  const std::size_t slots = table_.varColumns;
  const std::size_t trailer = (slots > 0 ? 2 + 2 * slots + 2 : 0) + maskBytes_;
  const std::size_t size = std::max(data + trailer, minSize);
  out.assign(size, 0);
  std::uint8_t* row = out.data();
  std::uint8_t* mask = row + size - maskBytes_;
  const auto mark = [&](const Column& c) {
    if (c.number >= columnCount_) fail("La columna '" + c.name + "' está fuera de la fila");
    mask[c.number / 8] = static_cast<std::uint8_t>(mask[c.number / 8] | (1u << (c.number % 8)));
  };
  put16(row, columnCount_);
  for (const std::size_t i : booleans_)
    if (cells[i].present) mark(table_.columns[i]);
  for (const std::size_t i : fixed_) {
    if (!cells[i].present) continue;
    const Column& c = table_.columns[i];
    if (cells[i].size != c.length)
      fail("El valor de la columna '" + c.name + "' no tiene el tamaño de la columna");
    if (c.length != 0) std::memcpy(row + 2 + c.fixedOffset, cells[i].data, c.length);
    mark(c);
  }
  if (slots > 0) {
    // Offsets run backwards from just before the count; slots of deleted columns are empty.
    std::uint8_t* offsets = mask - 2 - 2 * slots - 2;
    std::size_t at = fixedEnd_, next = 0;
    const auto slot = [&](std::size_t k) { put16(offsets + 2 + 2 * (slots - 1 - k), at); };
    for (const std::size_t i : variable_) {
      const Column& c = table_.columns[i];
      while (next <= c.varIndex) slot(next++);
      if (!cells[i].present) continue;
      if (cells[i].size != 0) std::memcpy(row + at, cells[i].data, cells[i].size);
      at += cells[i].size;
      mark(c);
    }
    while (next < slots) slot(next++);
    put16(offsets, at);
    put16(mask - 2, slots);
  }
  if (size > kMaxRowSize)
    fail("La fila ocuparía " + std::to_string(size) + " bytes, más de los " +
         std::to_string(kMaxRowSize) + " que admite una fila de Access.");
}

}  // namespace brenik::jet
