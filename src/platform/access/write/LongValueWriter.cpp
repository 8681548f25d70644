#include "platform/access/write/LongValueWriter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/read/DataPage.h"
#include "platform/access/read/LongValue.h"
#include "platform/access/read/UsageMap.h"
#include "platform/access/write/DataPageWriter.h"
#include "platform/access/write/UsageMapWriter.h"

namespace brenik::jet {

namespace {

constexpr std::size_t kMaxInline = 64;
constexpr std::size_t kMaxLongValueRow = 4076;

ByteString header(std::uint32_t length, std::uint32_t flags, std::uint32_t pointer) {
  ByteString h(lvfield::kHeader, 0);
  put32(h.data(), length | flags);
  put32(h.data() + 4, pointer);
  return h;
}

// A long-value page of the column with room for `size` bytes, or a new one.
std::uint32_t lvalPage(PageSpace& space, const LongValueMaps& maps, std::size_t size) {
  for (const std::uint32_t p : usageMapPages(space.pager(), maps.free, 0)) {
    const Page page = space.pager().page(p, "página de valores largos");
    if (page.type() == kDataPage && std::memcmp(page.bytes.data() + 4, "LVAL", 4) == 0 &&
        roomFor(space, p, size))
      return p;
  }
  const std::uint32_t fresh = newRowPage(space, 0, true);
  addToUsageMap(space, maps.owned, fresh);
  addToUsageMap(space, maps.free, fresh);
  return fresh;
}

}  // namespace

LongValueMaps longValueMaps(const TableDefImage& image, std::uint16_t number,
                            const std::string& column) {
  for (const ByteString& e : image.columnMaps)
    if (le16(e.data()) == number) return {le32(e.data() + 2), le32(e.data() + 6)};
  fail("La columna '" + column + "' no tiene mapa de páginas para sus valores largos.");
}

ByteString writeLongValue(PageSpace& space, const LongValueMaps& maps, const ByteString& value,
                          std::size_t inlineRoom) {
  const auto length = static_cast<std::uint32_t>(value.size());
  if (value.size() > lvfield::kLengthMask) fail("El valor es demasiado largo para Access.");
  if (value.size() <= kMaxInline && lvfield::kHeader + value.size() <= inlineRoom) {
    ByteString field = header(length, lvfield::kInline, 0);
    field.insert(field.end(), value.begin(), value.end());
    return field;
  }
  if (value.size() <= kMaxLongValueRow) {
    const std::uint32_t page = lvalPage(space, maps, value.size());
    const std::uint16_t row = addRowToPage(space, page, value, 0);
    return header(length, lvfield::kSingleRow, page << 8 | row);
  }
  // A chain, each row a page of its own starting with the pointer to the next; written from
  // the end so that each row knows where the next one is.
  const std::size_t chunk = kMaxLongValueRow - 4;
  std::uint32_t next = 0;
  for (std::size_t end = value.size(); end > 0;) {
    const std::size_t start = (end - 1) / chunk * chunk;
    ByteString row(4 + end - start);
    put32(row.data(), next);
    std::copy(value.begin() + static_cast<long>(start), value.begin() + static_cast<long>(end),
              row.begin() + 4);
    const std::uint32_t page = newRowPage(space, 0, true);
    addToUsageMap(space, maps.owned, page);
    next = page << 8 | addRowToPage(space, page, row, 0);
    end = start;
  }
  return header(length, 0, next);
}

void releaseLongValue(PageSpace& space, const Bytes& field) {
  if (field.size() < lvfield::kHeader) return;
  const std::uint32_t head = field.u32(0);
  if (head & lvfield::kInline) return;
  const Format& f = space.format();
  std::uint32_t pointer = field.u32(4);
  std::unordered_set<std::uint32_t> seen;
  while (pointer != 0 && seen.insert(pointer).second) {
    const RowSlot slot = rowAt(space.pager(), pointer, "página de valores largos");
    const std::uint32_t next = (head & lvfield::kSingleRow) || slot.bytes.size() < 4 ? 0 : slot.bytes.u32(0);
    std::uint8_t* p = space.change(pointer >> 8);
    const std::size_t at = f.dataRowTable + 2u * (pointer & 0xFF);
    const auto raw = static_cast<std::uint16_t>(p[at] | (p[at + 1] << 8));
    const auto marked = static_cast<std::uint16_t>(raw | kRowDeleted);
    p[at] = static_cast<std::uint8_t>(marked);
    p[at + 1] = static_cast<std::uint8_t>(marked >> 8);
    pointer = next;
  }
}

}  // namespace brenik::jet
