#include "platform/access/write/RowImage.h"

#include <algorithm>
#include <string>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"

namespace brenik::jet {

Cells cellsOf(const Format& format, const TableDef& table, const Bytes& row) {
  Cells out;
  cellsInto(format, table, row, out);
  return out;
}

void cellsInto(const Format& format, const TableDef& table, const Bytes& row, Cells& out) {
  const StoredRow stored(format, table, row);
  out.resize(table.columns.size());
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    out[i].present = stored.present(i);
    out[i].bytes.clear();
    if (out[i].present && table.columns[i].kind() != ColumnType::Boolean) {
      const Bytes b = stored.data(i);
      out[i].bytes.assign(b.data(), b.data() + b.size());
    }
  }
}

ByteString buildRow(const Format& format, const TableDef& table, const Cells& cells,
                    std::size_t minSize) {
  thread_local std::vector<CellView> views;
  thread_local ByteString out;
  views.resize(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i)
    views[i] = {cells[i].present, cells[i].bytes.data(), cells[i].bytes.size()};
  buildRowInto(format, table, views, out, minSize);
  return out;
}

void buildRowInto(const Format& format, const TableDef& table, const std::vector<CellView>& cells,
                  ByteString& out, std::size_t minSize) {
  if (format.version != Version::Jet4) fail("Solo se escriben filas de Jet 4");
  const std::size_t columnCount = table.maxColumns;
  thread_local std::vector<std::uint8_t> mask;
  thread_local std::vector<std::size_t> order, offsets;
  out.clear();
  put16(out, columnCount);
  mask.assign((columnCount + 7) / 8, 0);
  const auto mark = [&](const Column& c) {
    if (c.number >= columnCount) fail("La columna '" + c.name + "' está fuera de la fila");
    mask[c.number / 8] = static_cast<std::uint8_t>(mask[c.number / 8] | (1u << (c.number % 8)));
  };

  // Every fixed column takes its whole space, null or not.
  std::size_t fixedEnd = out.size();
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const Column& c = table.columns[i];
    if (c.kind() == ColumnType::Boolean) {
      if (cells[i].present) mark(c);
      continue;
    }
    if (!c.fixed()) continue;
    const std::size_t start = 2 + std::size_t{c.fixedOffset};
    if (out.size() < start + c.length) out.resize(start + c.length, 0);
    fixedEnd = std::max(fixedEnd, start + c.length);
    if (!cells[i].present) continue;
    if (cells[i].size != c.length)
      fail("El valor de la columna '" + c.name + "' no tiene el tamaño de la columna");
    std::copy_n(cells[i].data, cells[i].size, out.begin() + static_cast<long>(start));
    mark(c);
  }
  out.resize(fixedEnd, 0);

  if (table.varColumns > 0) {
    order.clear();
    for (std::size_t i = 0; i < table.columns.size(); ++i)
      if (!table.columns[i].fixed() && table.columns[i].kind() != ColumnType::Boolean)
        order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return table.columns[a].varIndex < table.columns[b].varIndex;
    });
    offsets.assign(table.varColumns, 0);
    std::size_t next = 0;  // offsets up to here are set
    for (std::size_t i : order) {
      const Column& c = table.columns[i];
      if (c.varIndex >= table.varColumns)
        fail("La columna '" + c.name + "' está fuera de la tabla de columnas variables");
      // Slots of deleted columns before this one are empty.
      while (next <= c.varIndex) offsets[next++] = out.size();
      if (cells[i].present) {
        out.insert(out.end(), cells[i].data, cells[i].data + cells[i].size);
        mark(c);
      }
    }
    while (next < offsets.size()) offsets[next++] = out.size();
    const std::size_t end = out.size();
    const std::size_t trailer = 2 + 2 * offsets.size() + 2 + mask.size();
    if (out.size() + trailer < minSize) out.resize(minSize - trailer, 0);
    put16(out, end);
    for (std::size_t k = offsets.size(); k-- > 0;) put16(out, offsets[k]);
    put16(out, offsets.size());
  } else if (out.size() + mask.size() < minSize) {
    out.resize(minSize - mask.size(), 0);
  }
  out.insert(out.end(), mask.begin(), mask.end());
  if (out.size() > kMaxRowSize)
    fail("La fila ocuparía " + std::to_string(out.size()) + " bytes, más de los " +
         std::to_string(kMaxRowSize) + " que admite una fila de Access.");
}

}  // namespace brenik::jet
