#include "platform/access/DataPageWriter.h"

#include <cstring>
#include <string>

#include "platform/access/Errors.h"
#include "platform/access/UsageMap.h"
#include "platform/access/UsageMapWriter.h"

namespace brenik::jet {

namespace {

constexpr const char* kWhat = "página de datos";
constexpr std::size_t kMaxRowsOnPage = 255;
constexpr std::size_t kFreeSpace = 2;
constexpr std::size_t kOwner = 4;
constexpr std::size_t kOverflowPointer = 4;
constexpr std::uint8_t kLval[4] = {'L', 'V', 'A', 'L'};

void put16(std::uint8_t* p, std::size_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct StoredSlot {
  std::uint16_t flags;
  ByteString bytes;
};

// Lays the rows out again from the end of the page, keeping their numbers and flags; false
// (and the page untouched) when they do not fit.
bool relayPage(PageSpace& space, std::uint32_t number, const std::vector<StoredSlot>& rows) {
  const Format& f = space.format();
  std::size_t used = f.dataRowTable;
  for (const StoredSlot& r : rows) used += 2 + r.bytes.size();
  if (used > f.pageSize) return false;
  std::uint8_t* p = space.change(number);
  std::size_t end = f.pageSize;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    end -= rows[i].bytes.size();
    if (!rows[i].bytes.empty()) std::memcpy(p + end, rows[i].bytes.data(), rows[i].bytes.size());
    put16(p + f.dataRowTable + 2 * i, end | rows[i].flags);
  }
  std::memset(p + f.dataRowTable + 2 * rows.size(), 0, end - (f.dataRowTable + 2 * rows.size()));
  put16(p + f.dataRowCount, rows.size());
  put16(p + kFreeSpace, f.pageSize - used);
  return true;
}

std::vector<StoredSlot> slotsOf(PageSpace& space, std::uint32_t number) {
  const Format& f = space.format();
  const Page page = space.pager().page(number, kWhat);
  std::vector<StoredSlot> out;
  const std::uint16_t count = rowCount(page, f);
  for (std::uint16_t r = 0; r < count; ++r) {
    const RowSpan s = rowSpan(page.bytes, f, r);
    const auto flags = static_cast<std::uint16_t>(page.bytes.u16(f.dataRowTable + 2u * r) &
                                                  (kRowDeleted | kRowOverflow));
    out.push_back({flags, ByteString(page.bytes.data() + s.start, page.bytes.data() + s.end)});
  }
  return out;
}

void countRows(PageSpace& space, const TableDef& table, int delta) {
  const Format& f = space.format();
  std::uint8_t* p = space.change(table.page);
  const auto rows = static_cast<std::uint32_t>(static_cast<std::int64_t>(le32(p + f.tdefRowCount)) + delta);
  put32(p + f.tdefRowCount, rows);
}

// The table's last data page when the free-space map lists it and the row fits, else a new one.
std::uint32_t pageWithRoom(PageSpace& space, const TableDef& table, std::size_t rowSize) {
  const auto pages = usageMapPages(space.pager(), table.usageMap, table.page);
  for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
    const Page p = space.pager().page(*it, kWhat);
    if (p.type() != kDataPage || p.bytes.u32(kOwner) != table.page) continue;
    if (usageMapHas(space, table.freeMap, *it)) {
      if (roomFor(space, *it, rowSize)) return *it;
      removeFromUsageMap(space, table.freeMap, *it);
    }
    break;
  }
  const std::uint32_t fresh = newRowPage(space, table.page, false);
  addToUsageMap(space, table.usageMap, fresh);
  addToUsageMap(space, table.freeMap, fresh);
  return fresh;
}

}  // namespace

std::uint32_t newRowPage(PageSpace& space, std::uint32_t owner, bool longValues) {
  const Format& f = space.format();
  const std::uint32_t number = space.allocate();
  std::uint8_t* p = space.change(number);
  p[0] = kDataPage;
  p[1] = 0x01;
  put16(p + kFreeSpace, f.pageSize - f.dataRowTable);
  if (longValues)
    std::memcpy(p + kOwner, kLval, sizeof kLval);
  else
    put32(p + kOwner, owner);
  return number;
}

bool roomFor(PageSpace& space, std::uint32_t page, std::size_t rowSize) {
  const Format& f = space.format();
  const Page p = space.pager().page(page, kWhat);
  return p.bytes.u16(kFreeSpace) >= rowSize + 2 && rowCount(p, f) < kMaxRowsOnPage;
}

std::uint16_t addRowToPage(PageSpace& space, std::uint32_t page, const ByteString& row,
                           std::uint16_t flags) {
  std::vector<StoredSlot> rows = slotsOf(space, page);
  if (rows.size() >= kMaxRowsOnPage) damaged(page, kWhat, "no caben más filas");
  rows.push_back({flags, row});
  if (!relayPage(space, page, rows)) damaged(page, kWhat, "la fila no cabe");
  return static_cast<std::uint16_t>(rows.size() - 1);
}

std::vector<std::uint32_t> rowPointers(PageSpace& space, const TableDef& table) {
  const Format& f = space.format();
  std::vector<std::uint32_t> out;
  for (const std::uint32_t number : usageMapPages(space.pager(), table.usageMap, table.page)) {
    const Page page = space.pager().page(number, kWhat);
    if (page.type() != kDataPage || page.bytes.u32(kOwner) != table.page) continue;
    const std::uint16_t count = rowCount(page, f);
    for (std::uint16_t r = 0; r < count; ++r)
      if (!rowSpan(page.bytes, f, r).deleted) out.push_back(number << 8 | r);
  }
  return out;
}

RowSlot rowData(PageSpace& space, std::uint32_t pointer) {
  RowSlot slot = rowAt(space.pager(), pointer, kWhat);
  if (slot.deleted) slot.bytes.fail("la fila está borrada");
  if (slot.overflow) slot = rowAt(space.pager(), slot.bytes.u32(0), kWhat);
  return slot;
}

std::uint32_t insertRow(PageSpace& space, const TableDef& table, const ByteString& row) {
  const std::uint32_t page = pageWithRoom(space, table, row.size());
  const std::uint16_t r = addRowToPage(space, page, row, 0);
  countRows(space, table, +1);
  return page << 8 | r;
}

void replaceRow(PageSpace& space, const TableDef& table, std::uint32_t pointer,
                const ByteString& row) {
  const std::uint32_t headPage = pointer >> 8;
  const auto headRow = static_cast<std::uint16_t>(pointer & 0xFF);
  std::vector<StoredSlot> head = slotsOf(space, headPage);
  if (headRow >= head.size() || (head[headRow].flags & kRowDeleted))
    damaged(headPage, kWhat, "la fila " + std::to_string(headRow) + " no existe");
  const bool overflowed = head[headRow].flags & kRowOverflow;
  if (!overflowed) {
    head[headRow].bytes = row;
    if (relayPage(space, headPage, head)) return;
  } else {
    // The row lives elsewhere already: try its present place first.
    const std::uint32_t target = le32(head[headRow].bytes.data());
    std::vector<StoredSlot> there = slotsOf(space, target >> 8);
    const auto r = static_cast<std::uint16_t>(target & 0xFF);
    if (r < there.size()) {
      there[r].bytes = row;
      if (relayPage(space, target >> 8, there)) return;
    }
  }
  // Moved to another page; the place the pointer names keeps only the way there. The moved row
  // is marked deleted so that a scan of the pages sees it once, through its pointer.
  const std::uint32_t page = pageWithRoom(space, table, row.size());
  const std::uint16_t moved = addRowToPage(space, page, row, kRowDeleted);
  head = slotsOf(space, headPage);
  ByteString way(std::max<std::size_t>(head[headRow].bytes.size(), kOverflowPointer), 0);
  put32(way.data(), page << 8 | moved);
  head[headRow] = {kRowOverflow, way};
  if (!relayPage(space, headPage, head)) damaged(headPage, kWhat, "no cabe el puntero de la fila");
}

void deleteRow(PageSpace& space, const TableDef& table, std::uint32_t pointer) {
  const Format& f = space.format();
  std::uint8_t* p = space.change(pointer >> 8);
  const std::size_t at = f.dataRowTable + 2u * (pointer & 0xFF);
  put16(p + at, le16(p + at) | kRowDeleted | kRowOverflow);
  countRows(space, table, -1);
}

}  // namespace brenik::jet
