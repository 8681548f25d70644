#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/access/read/TableDef.h"
#include "util/Value.h"

namespace brenik::jet {

// A row's values in TableDef::columns order.
using Row = std::vector<Value>;

// Where each column's bytes lie in one stored row.
class StoredRow {
 public:
  static constexpr std::size_t kMaxVarColumns = 256;
  using VarOffsets = std::array<std::uint16_t, kMaxVarColumns + 1>;

  StoredRow(const Format& format, const TableDef& table, const Bytes& row);

  // The row's own column count (columns added later are beyond it).
  std::size_t columnCount() const { return columns_; }
  // The row's own count of variable-column slots (deleted columns keep theirs).
  std::size_t varSlots() const { return varEntries_ == 0 ? 0 : varEntries_ - 1; }
  // Whether column `i` (of TableDef::columns) holds a value; for a boolean, its value.
  bool present(std::size_t i) const;
  // The stored bytes of a present, non-boolean column.
  Bytes data(std::size_t i) const;

 private:
  const Format& format_;
  const TableDef& table_;
  Bytes row_;
  Bytes mask_;
  std::size_t columns_ = 0;
  // Held in the row, not allocated: rows are read by the hundred thousand.
  VarOffsets var_;
  std::size_t varEntries_ = 0;
  std::size_t fixedEnd_ = 0;
};

// Decodes one stored row. Columns whose `wanted` entry is false come back empty (saves reading
// their long values); an empty `wanted` means all.
Row decodeRow(Pager& pager, const TableDef& table, const Bytes& row,
              const std::vector<bool>& wanted = {});

// Visits the stored bytes of every live row of the table, page by page as its usage map lists
// them, until `visit` returns false. Deleted rows are skipped; overflow rows are followed to
// where they live.
void scanStoredRows(Pager& pager, const TableDef& table,
                    const std::function<bool(const Bytes&)>& visit);

// The same, decoded.
void scanRows(Pager& pager, const TableDef& table, const std::function<bool(const Row&)>& visit,
              const std::vector<bool>& wanted = {});

}  // namespace brenik::jet
