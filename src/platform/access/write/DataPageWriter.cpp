#include "platform/access/write/DataPageWriter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/read/UsageMap.h"
#include "platform/access/write/UsageMapWriter.h"

namespace brenik::jet {

namespace {

constexpr const char* kWhat = "página de datos";
constexpr std::size_t kMaxRowsOnPage = 255;
constexpr std::size_t kFreeSpace = 2;
constexpr std::size_t kOwner = 4;
constexpr std::size_t kOverflowPointer = 4;
constexpr std::uint8_t kLval[4] = {'L', 'V', 'A', 'L'};

// A row of a page being laid out again: its flags and bytes, seen where they lie (the page's
// copy, a row made by the caller, a way to a moved row).
struct StoredSlot {
  std::uint16_t flags = 0;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

StoredSlot slotOf(std::uint16_t flags, const ByteString& bytes) {
  return {flags, bytes.data(), bytes.size()};
}

// A page's rows, seen where they stay while the page itself is laid out again from them: the
// page as read, which a change writes into a staged copy of its own; or, for a page this
// transaction has staged already (and so changes in place), a copy of it.
class PageRows {
 public:
  PageRows(PageSpace& space, std::uint32_t number) : page_(space.pager().page(number, kWhat)) {
    const Format& f = space.format();
    const std::uint8_t* rows = page_.bytes.data();
    if (space.pager().isStaged(number)) {
      copy_.assign(rows, rows + page_.bytes.size());
      rows = copy_.data();
    }
    const std::uint16_t count = rowCount(page_, f);
    slots.reserve(count);
    for (std::uint16_t r = 0; r < count; ++r) {
      const RowSpan s = rowSpan(page_.bytes, f, r);
      const auto flags = static_cast<std::uint16_t>(page_.bytes.u16(f.dataRowTable + 2u * r) &
                                                    (kRowDeleted | kRowOverflow));
      slots.push_back({flags, rows + s.start, s.end - s.start});
    }
  }
  PageRows(const PageRows&) = delete;
  PageRows& operator=(const PageRows&) = delete;

  std::vector<StoredSlot> slots;

 private:
  Page page_;  // keeps the page as read alive
  ByteString copy_;
};

// Lays the rows out again from the end of the page, keeping their numbers and flags; false
// (and the page untouched) when they do not fit.
bool relayPage(PageSpace& space, std::uint32_t number, const std::vector<StoredSlot>& rows) {
  const Format& f = space.format();
  std::size_t used = f.dataRowTable;
  for (const StoredSlot& r : rows) used += 2 + r.size;
  if (used > f.pageSize) return false;
  std::uint8_t* p = space.change(number);
  std::size_t end = f.pageSize;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    end -= rows[i].size;
    if (rows[i].size != 0) std::memcpy(p + end, rows[i].data, rows[i].size);
    put16(p + f.dataRowTable + 2 * i, end | rows[i].flags);
  }
  std::memset(p + f.dataRowTable + 2 * rows.size(), 0, end - (f.dataRowTable + 2 * rows.size()));
  put16(p + f.dataRowCount, rows.size());
  put16(p + kFreeSpace, f.pageSize - used);
  return true;
}

// Access leaves the count behind now and then (a table of 4 rows that says 3): it stays within
// what it can say rather than wrap below zero.
void countRows(PageSpace& space, const TableDef& table, int delta) {
  const Format& f = space.format();
  std::uint8_t* p = space.change(table.page);
  const std::int64_t rows = static_cast<std::int64_t>(le32(p + f.tdefRowCount)) + delta;
  put32(p + f.tdefRowCount, static_cast<std::uint32_t>(std::clamp<std::int64_t>(rows, 0, 0xFFFFFFFF)));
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
  const Format& f = space.format();
  const Page before = space.pager().page(page, kWhat);
  const std::uint16_t count = rowCount(before, f);
  if (count >= kMaxRowsOnPage) damaged(page, kWhat, "no caben más filas");
  // Rows lie back to back from the end of the page: the new one ends where the last begins.
  const std::size_t end = count == 0 ? f.pageSize : rowSpan(before.bytes, f, static_cast<std::uint16_t>(count - 1)).start;
  const std::size_t tableEnd = f.dataRowTable + 2u * (count + 1u);
  if (end < tableEnd || end - tableEnd < row.size()) damaged(page, kWhat, "la fila no cabe");
  std::uint8_t* p = space.change(page);
  const std::size_t start = end - row.size();
  if (!row.empty()) std::memcpy(p + start, row.data(), row.size());
  put16(p + f.dataRowTable + 2u * count, start | flags);
  put16(p + f.dataRowCount, count + 1u);
  put16(p + kFreeSpace, le16(p + kFreeSpace) - (row.size() + 2));
  return count;
}

std::vector<std::uint32_t> TableRows::pages() {
  return usageMapPages(space_.pager(), table_.usageMap, table_.page);
}

void TableRows::visitOn(std::uint32_t number,
                        const std::function<void(std::uint32_t, const Bytes&)>& visit) {
  const Format& f = space_.format();
  const Page page = tableDataPage(space_.pager(), number, table_.page);
  const std::uint16_t count = rowCount(page, f);
  for (std::uint16_t r = 0; r < count; ++r) {
    const RowSpan s = rowSpan(page.bytes, f, r);
    if (s.deleted) continue;
    const Bytes here = page.bytes.sub(s.start, s.end - s.start);
    if (!s.overflow) {
      visit(number << 8 | r, here);
      continue;
    }
    const RowSlot moved = rowAt(space_.pager(), here.u32(0), kWhat);
    visit(number << 8 | r, moved.bytes);
  }
}

std::vector<std::uint32_t> TableRows::pointers() {
  const Format& f = space_.format();
  std::vector<std::uint32_t> out;
  for (const std::uint32_t number : pages()) {
    const Page page = tableDataPage(space_.pager(), number, table_.page);
    const std::uint16_t count = rowCount(page, f);
    for (std::uint16_t r = 0; r < count; ++r)
      if (!rowSpan(page.bytes, f, r).deleted) out.push_back(number << 8 | r);
  }
  return out;
}

RowSlot TableRows::data(std::uint32_t pointer) {
  RowSlot slot = rowAt(space_.pager(), pointer, kWhat);
  if (slot.deleted) slot.bytes.fail("la fila está borrada");
  if (slot.overflow) slot = rowAt(space_.pager(), slot.bytes.u32(0), kWhat);
  return slot;
}

// The page rows went to last while it has room; at first the table's last data page when the
// free-space map lists it; else a new page.
std::uint32_t TableRows::pageWithRoom(std::size_t rowSize, std::uint32_t avoid) {
  if (current_ != 0 && current_ != avoid) {
    if (roomFor(space_, current_, rowSize)) return current_;
    removeFromUsageMap(space_, table_.freeMap, current_);
  } else {
    const auto pages = usageMapPages(space_.pager(), table_.usageMap, table_.page);
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
      tableDataPage(space_.pager(), *it, table_.page);
      if (*it != avoid && usageMapHas(space_, table_.freeMap, *it)) {
        if (roomFor(space_, *it, rowSize)) return current_ = *it;
        removeFromUsageMap(space_, table_.freeMap, *it);
      }
      break;
    }
  }
  current_ = newRowPage(space_, table_.page, false);
  addToUsageMap(space_, table_.usageMap, current_);
  addToUsageMap(space_, table_.freeMap, current_);
  return current_;
}

std::uint32_t TableRows::insert(const ByteString& row) {
  const std::uint32_t page = pageWithRoom(row.size());
  const std::uint16_t r = addRowToPage(space_, page, row, 0);
  countRows(space_, table_, +1);
  return page << 8 | r;
}

void TableRows::replace(std::uint32_t pointer, const ByteString& row) {
  const std::uint32_t headPage = pointer >> 8;
  const auto headRow = static_cast<std::uint16_t>(pointer & 0xFF);
  {
    PageRows head(space_, headPage);
    if (headRow >= head.slots.size() || (head.slots[headRow].flags & kRowDeleted))
      damaged(headPage, kWhat, "la fila " + std::to_string(headRow) + " no existe");
    if (!(head.slots[headRow].flags & kRowOverflow)) {
      head.slots[headRow] = slotOf(head.slots[headRow].flags, row);
      if (relayPage(space_, headPage, head.slots)) return;
    } else {
      // The row lives elsewhere already: its present place first.
      const std::uint32_t target = le32(head.slots[headRow].data);
      PageRows there(space_, target >> 8);
      const auto r = static_cast<std::uint16_t>(target & 0xFF);
      if (r < there.slots.size()) {
        there.slots[r] = slotOf(there.slots[r].flags, row);
        if (relayPage(space_, target >> 8, there.slots)) return;
      }
      dropMoved(target);
    }
  }
  // Moved to another page; the place the pointer names keeps only the way there.
  const ByteString way = moveAway(row, headPage);
  PageRows head(space_, headPage);
  head.slots[headRow] = slotOf(kRowOverflow, way);
  if (!relayPage(space_, headPage, head.slots))
    damaged(headPage, kWhat, "no cabe el puntero de la fila");
}

// The moved row is marked deleted so that a scan of the pages sees it once, through the
// pointer left in its place. The pointer takes its 4 bytes alone, as Access leaves it: the rest
// of the old place goes to the page, so a page whose rows grow moves out only what it must.
ByteString TableRows::moveAway(const ByteString& row, std::uint32_t from) {
  const std::uint32_t page = pageWithRoom(row.size(), from);
  const std::uint16_t moved = addRowToPage(space_, page, row, kRowDeleted);
  ByteString way(kOverflowPointer, 0);
  put32(way.data(), page << 8 | moved);
  return way;
}

void TableRows::replaceOnPage(std::span<const std::pair<std::uint32_t, ByteString>> rows) {
  if (rows.empty()) return;
  const std::uint32_t page = rows.front().first >> 8;
  std::vector<std::pair<std::uint16_t, const ByteString*>> here;
  // Rows that moved earlier, by the page they live on now, so that each such page is laid out
  // once rather than once per row.
  struct Elsewhere {
    std::uint16_t headRow, placeRow;
    const ByteString* bytes;
  };
  std::map<std::uint32_t, std::vector<Elsewhere>> elsewhere;
  std::optional<PageRows> slots(std::in_place, space_, page);
  bool relaid = false;
  for (const auto& [pointer, bytes] : rows) {
    const auto r = static_cast<std::uint16_t>(pointer & 0xFF);
    const std::vector<StoredSlot>& read = slots->slots;
    if ((pointer >> 8) != page || r >= read.size() || (read[r].flags & kRowDeleted))
      damaged(page, kWhat, "la fila " + std::to_string(r) + " no existe");
    if (!(read[r].flags & kRowOverflow)) {
      here.emplace_back(r, &bytes);
    } else if (const std::uint32_t place = le32(read[r].data); (place >> 8) == page) {
      replace(pointer, bytes);  // moved within its own page: written by itself
      relaid = true;
    } else {
      elsewhere[place >> 8].push_back({r, static_cast<std::uint16_t>(place & 0xFF), &bytes});
    }
  }
  // New overflow pointers on this page; room for all, so that views of them stay valid.
  std::vector<std::pair<std::uint16_t, ByteString>> ways;
  ways.reserve(rows.size());
  for (const auto& [there, moved] : elsewhere) {
    PageRows placed(space_, there);
    for (const Elsewhere& m : moved) {
      if (m.placeRow >= placed.slots.size())
        damaged(there, kWhat, "la fila " + std::to_string(m.placeRow) + " no existe");
      placed.slots[m.placeRow] = slotOf(placed.slots[m.placeRow].flags, *m.bytes);
    }
    // Those that no longer fit there, from the last one back, go to yet another page; only
    // once `there` is written, so that one may land on it again.
    std::size_t leaving = 0;
    for (auto it = moved.rbegin(); !relayPage(space_, there, placed.slots); ++it, ++leaving) {
      if (it == moved.rend()) damaged(there, kWhat, "las filas no caben");
      placed.slots[it->placeRow] = {static_cast<std::uint16_t>(kRowDeleted | kRowOverflow)};
    }
    for (std::size_t i = moved.size() - leaving; i < moved.size(); ++i)
      ways.emplace_back(moved[i].headRow, moveAway(*moved[i].bytes, page));
  }
  // Read again if a write above may have reached it since: a row moved within this page, or
  // a row moved away (which changes usage maps, wherever their rows lie).
  if (relaid || !ways.empty()) slots.emplace(space_, page);
  std::vector<StoredSlot>& after = slots->slots;
  for (const auto& [r, way] : ways) after[r] = slotOf(after[r].flags, way);
  for (const auto& [r, bytes] : here) after[r] = slotOf(after[r].flags, *bytes);
  for (auto it = here.rbegin(); !relayPage(space_, page, after); ++it) {
    if (it == here.rend()) damaged(page, kWhat, "las filas no caben");
    ways.emplace_back(it->first, moveAway(*it->second, page));
    after[it->first] = slotOf(kRowOverflow, ways.back().second);
  }
}

void TableRows::remove(std::uint32_t pointer) {
  const Format& f = space_.format();
  std::uint8_t* p = space_.change(pointer >> 8);
  const std::size_t at = f.dataRowTable + 2u * (pointer & 0xFF);
  const std::uint16_t flags = le16(p + at);
  if ((flags & (kRowDeleted | kRowOverflow)) == kRowOverflow)
    dropMoved(le32(p + (flags & kRowOffsetMask)));
  put16(p + at, le16(p + at) | kRowDeleted | kRowOverflow);
  countRows(space_, table_, -1);
}

// The place a moved row had: deleted for every reader (a place marked only "moved here" is a
// row to some of them) and its bytes given back to the page.
void TableRows::dropMoved(std::uint32_t place) {
  PageRows page(space_, place >> 8);
  const auto r = static_cast<std::uint16_t>(place & 0xFF);
  if (r >= page.slots.size())
    damaged(place >> 8, kWhat, "la fila " + std::to_string(r) + " no existe");
  page.slots[r] = {static_cast<std::uint16_t>(kRowDeleted | kRowOverflow)};
  relayPage(space_, place >> 8, page.slots);
}

}  // namespace brenik::jet
