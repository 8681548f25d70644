#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/access/read/Rows.h"
#include "platform/access/write/TableDefImage.h"

namespace brenik::jet {

// One column of a row as stored: absent (null, or a false boolean) or its bytes as they lie in
// the row (for a long value, its 12-byte field and any inline data).
struct Cell {
  bool present = false;
  ByteString bytes;
};
using Cells = std::vector<Cell>;  // in TableDef::columns order

// A cell seen where its bytes already lie (a row being read, a cell made for it): valid while
// they are.
struct CellView {
  bool present = false;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// The longest row a Jet 4 data page takes.
constexpr std::size_t kMaxRowSize = 4060;

Cells cellsOf(const Format& format, const TableDef& table, const Bytes& row);

// The stored form of a row of `table` holding `cells`, at least `minSize` bytes long (the
// padding goes where Access puts it, before the offsets). Fails when the row would be longer
// than a page takes. Jet 4 only.
ByteString buildRow(const Format& format, const TableDef& table, const Cells& cells,
                    std::size_t minSize = 0);
// Lays out rows of one table, as buildRow does, with what depends on the definition alone
// worked out once (a table's rows are built by the thousand). `build` writes into `out`, whose
// room the caller keeps from one row to the next.
class RowBuilder {
 public:
  RowBuilder(const Format& format, const TableDef& table);
  void build(const std::vector<CellView>& cells, ByteString& out, std::size_t minSize = 0) const;

 private:
  const TableDef& table_;
  std::size_t columnCount_;
  std::size_t maskBytes_;
  std::size_t fixedEnd_ = 2;                              // after the column count
  std::vector<std::size_t> booleans_, fixed_, variable_;  // places in columns; variable by slot
  std::string broken_;  // why no row of this definition can be written
};

}  // namespace brenik::jet
