#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "platform/access/read/DataPage.h"
#include "platform/access/read/TableDef.h"
#include "platform/access/write/TableDefImage.h"

namespace brenik::jet {

// The rows of one table, to be read and changed by their pointers (page << 8 | row): where
// each row was first written, which is what indexes point at even when the row has since moved
// elsewhere (overflow). New rows go on the page the last one went to while it has room.
class TableRows {
 public:
  TableRows(PageSpace& space, const TableDef& table) : space_(space), table_(table) {}

  // The live rows.
  std::vector<std::uint32_t> pointers();
  // The same a page at a time, so that each page is read once while its rows are read: the
  // table's data pages, then the live rows of one of them, each by its pointer with the bytes
  // where it lives now (valid during the visit).
  std::vector<std::uint32_t> pages();
  void visitOn(std::uint32_t page, const std::function<void(std::uint32_t, const Bytes&)>& visit);
  // Where the row lives now, following an overflow pointer.
  RowSlot data(std::uint32_t pointer);
  // Adds a row (on the table's last page with room, else on a new page of its own) and counts
  // it in the definition.
  std::uint32_t insert(const ByteString& row);
  // New bytes for a row, keeping its pointer: in its place when its page has room, else moved
  // to another page behind an overflow pointer, as Access does.
  void replace(std::uint32_t pointer, const ByteString& row);
  // The same for rows that all start on one page, laid out once: rows that no longer fit there
  // move, from the last one back, until the rest do.
  void replaceOnPage(std::span<const std::pair<std::uint32_t, ByteString>> rows);
  // Marks the row deleted and no longer counts it in the definition.
  void remove(std::uint32_t pointer);

 private:
  // A page with room for the row, never `avoid`.
  std::uint32_t pageWithRoom(std::size_t rowSize, std::uint32_t avoid = 0);
  // Puts the row on another page, marked deleted, and returns the way there.
  ByteString moveAway(const ByteString& row, std::uint32_t from);
  void dropMoved(std::uint32_t place);

  PageSpace& space_;
  const TableDef& table_;
  std::uint32_t current_ = 0;  // the page rows were last added to
};

// A new page of `owner` type 1 for rows (owner: a table's definition page; for long values the
// page is marked "LVAL" instead). Returns its number.
std::uint32_t newRowPage(PageSpace& space, std::uint32_t owner, bool longValues);

// Adds a row to a page that has room for it (see roomFor) and returns its row number.
std::uint16_t addRowToPage(PageSpace& space, std::uint32_t page, const ByteString& row,
                           std::uint16_t flags);
bool roomFor(PageSpace& space, std::uint32_t page, std::size_t rowSize);

}  // namespace brenik::jet
