#pragma once

#include <cstdint>

#include "platform/access/pages/Pager.h"

namespace brenik::jet {

constexpr std::uint8_t kDataPage = 0x01;

// Row offset flags on data and long-value pages.
constexpr std::uint16_t kRowDeleted = 0x8000;
constexpr std::uint16_t kRowOverflow = 0x4000;  // the row holds a pointer to the real row
constexpr std::uint16_t kRowOffsetMask = 0x1FFF;

// One row of a data or long-value page; `bytes` spans exactly the row.
struct RowSlot {
  Page page;
  Bytes bytes;
  bool deleted = false;
  bool overflow = false;
};

std::uint16_t rowCount(const Page& page, const Format& format);

// Where row `row` lies in its page: [start, end), with its offset flags.
struct RowSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  bool deleted = false;
  bool overflow = false;
};
RowSpan rowSpan(const Bytes& page, const Format& format, std::uint16_t row);

// Row `row` of the page: rows are stored from the end of the page backwards.
RowSlot rowOf(const Page& page, const Format& format, std::uint16_t row);

// Page `number`, which the usage map of the table defined at page `owner` lists: a data page of
// that table, or the file is damaged (a listed page that is zeroed or belongs elsewhere would
// otherwise make rows, even whole tables of the catalog, vanish without a word).
Page tableDataPage(Pager& pager, std::uint32_t number, std::uint32_t owner);

// The row a pointer (page << 8 | row) names, for long values, usage maps and overflow rows.
RowSlot rowAt(Pager& pager, std::uint32_t pointer, const char* what);

}  // namespace brenik::jet
