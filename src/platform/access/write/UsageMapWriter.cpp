#include "platform/access/write/UsageMapWriter.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/read/DataPage.h"
#include "platform/access/read/UsageMap.h"

namespace brenik::jet {

namespace {

constexpr const char* kWhat = "mapa de uso de páginas";
using namespace usagemap;
constexpr std::uint32_t kGlobalMap = 1u << 8;  // page 1, row 0

// The bytes of the map's row, writable.
struct MapRow {
  std::uint8_t* data;
  std::size_t size;
};

MapRow rowFor(PageSpace& space, std::uint32_t pointer) {
  const std::uint32_t page = pointer >> 8;
  const Page p = space.pager().page(page, kWhat);
  if (p.type() != kDataPage) p.bytes.fail("la página del mapa de uso no es de datos");
  const RowSpan span = rowSpan(p.bytes, space.format(), static_cast<std::uint16_t>(pointer & 0xFF));
  if (span.end - span.start <= kInlineHeader) p.bytes.fail("mapa de uso demasiado corto");
  return MapRow{space.change(page) + span.start, span.end - span.start};
}

std::uint32_t get32(const std::uint8_t* p) { return le32(p); }

std::uint64_t pagesPerMapPage(const Format& f) { return (f.pageSize - kMapPageHeader) * 8u; }

bool bit(const std::uint8_t* bits, std::uint64_t i) { return bits[i / 8] & (1u << (i % 8)); }
void setBit(std::uint8_t* bits, std::uint64_t i, bool on) {
  const auto mask = static_cast<std::uint8_t>(1u << (i % 8));
  if (on)
    bits[i / 8] = static_cast<std::uint8_t>(bits[i / 8] | mask);
  else
    bits[i / 8] = static_cast<std::uint8_t>(bits[i / 8] & ~mask);
}

// The map page that covers `page` in a map by reference; allocates it when `create`.
std::uint8_t* referencePage(PageSpace& space, std::uint32_t pointer, std::uint64_t index,
                            bool create) {
  MapRow row = rowFor(space, pointer);
  const std::size_t slots = (row.size - 1) / 4;
  if (index >= slots) {
    if (!create) return nullptr;
    fail("El mapa de uso de páginas no puede crecer más (página " + std::to_string(pointer >> 8) +
         ")");
  }
  std::uint32_t number = get32(row.data + 1 + 4 * index);
  if (!namesMapPage(number)) {
    if (!create) return nullptr;
    number = space.allocate();
    std::uint8_t* fresh = space.change(number);
    fresh[0] = kMapPage;
    fresh[1] = 0x01;
    row = rowFor(space, pointer);  // allocating may have changed the page that holds the row
    put32(row.data + 1 + 4 * index, number);
  }
  const Page p = space.pager().page(number, kWhat);
  if (p.type() != kMapPage) p.bytes.fail("se esperaba una página de mapa de uso");
  return space.change(number) + kMapPageHeader;
}

// Sets or clears `page`'s bit in a map by reference, where one of its map pages covers it.
void setCoveredBit(PageSpace& space, std::uint32_t pointer, std::uint32_t page, bool on) {
  const std::uint64_t per = pagesPerMapPage(space.format());
  if (std::uint8_t* bits = referencePage(space, pointer, page / per, false))
    setBit(bits, page % per, on);
}

std::vector<std::uint32_t> inlinePages(const MapRow& row) {
  std::vector<std::uint32_t> out;
  const std::uint32_t start = get32(row.data + 1);
  const std::uint8_t* bits = row.data + kInlineHeader;
  for (std::uint64_t i = 0; i < (row.size - kInlineHeader) * 8; ++i)
    if (bit(bits, i)) out.push_back(static_cast<std::uint32_t>(start + i));
  return out;
}

// An inline map that cannot hold `page` within its window: moved when the pages it lists fit
// in one window, else turned into a map by reference.
void growInline(PageSpace& space, std::uint32_t pointer, std::uint32_t page) {
  MapRow row = rowFor(space, pointer);
  std::vector<std::uint32_t> pages = inlinePages(row);
  pages.push_back(page);
  const auto [lo, hi] = std::minmax_element(pages.begin(), pages.end());
  const std::uint64_t window = (row.size - kInlineHeader) * 8;
  if (std::uint64_t{*hi} - *lo < window) {
    const std::uint32_t start = *lo;
    std::memset(row.data + 1, 0, row.size - 1);
    put32(row.data + 1, start);
    for (std::uint32_t p : pages) setBit(row.data + kInlineHeader, p - start, true);
    return;
  }
  std::memset(row.data, 0, row.size);
  row.data[0] = kReference;
  const std::uint64_t per = pagesPerMapPage(space.format());
  for (std::uint32_t p : pages) setBit(referencePage(space, pointer, p / per, true), p % per, true);
}

// The bit of `page` in an inline map row, when the row's window covers the page.
std::optional<std::uint64_t> inlineBit(const MapRow& row, std::uint32_t page) {
  const std::uint32_t start = get32(row.data + 1);
  const std::uint64_t window = (row.size - kInlineHeader) * 8;
  if (page < start || page - start >= window) return std::nullopt;
  return page - start;
}

}  // namespace

bool usageMapHas(PageSpace& space, std::uint32_t pointer, std::uint32_t page) {
  const MapRow row = rowFor(space, pointer);
  if (row.data[0] == kInline) {
    const auto at = inlineBit(row, page);
    return at && bit(row.data + kInlineHeader, *at);
  }
  if (row.data[0] != kReference) fail("Mapa de uso de páginas de tipo desconocido");
  const std::uint64_t per = pagesPerMapPage(space.format());
  const std::uint8_t* bits = referencePage(space, pointer, page / per, false);
  return bits && bit(bits, page % per);
}

void addToUsageMap(PageSpace& space, std::uint32_t pointer, std::uint32_t page) {
  MapRow row = rowFor(space, pointer);
  if (row.data[0] == kInline) {
    if (const auto at = inlineBit(row, page))
      setBit(row.data + kInlineHeader, *at, true);
    else
      growInline(space, pointer, page);
    return;
  }
  if (row.data[0] != kReference) fail("Mapa de uso de páginas de tipo desconocido");
  const std::uint64_t per = pagesPerMapPage(space.format());
  setBit(referencePage(space, pointer, page / per, true), page % per, true);
}

void removeFromUsageMap(PageSpace& space, std::uint32_t pointer, std::uint32_t page) {
  MapRow row = rowFor(space, pointer);
  if (row.data[0] == kInline) {
    if (const auto at = inlineBit(row, page)) setBit(row.data + kInlineHeader, *at, false);
    return;
  }
  if (row.data[0] != kReference) fail("Mapa de uso de páginas de tipo desconocido");
  setCoveredBit(space, pointer, page, false);
}

// The global map inline: its window is aligned to its size and covers the end of the file;
// pages past the window are free, pages before it are not tracked. By reference: a page no map
// page covers is not listed as free, and no map page is made for it (appending pages never
// needs one).
void markPageUsed(PageSpace& space, std::uint32_t page) {
  MapRow row = rowFor(space, kGlobalMap);
  if (row.data[0] == kReference) {
    setCoveredBit(space, kGlobalMap, page, false);
    return;
  }
  if (row.data[0] != kInline)
    fail("El mapa global de páginas libres de esta base de datos no se sabe modificar");
  const std::uint32_t start = get32(row.data + 1);
  const std::uint64_t window = (row.size - kInlineHeader) * 8;
  std::uint8_t* bits = row.data + kInlineHeader;
  if (page < start) return;
  if (page - start >= window) {
    const auto newStart = static_cast<std::uint32_t>(page - page % window);
    std::vector<std::uint8_t> moved(row.size - kInlineHeader, 0);
    for (std::uint64_t i = 0; i < window; ++i) {
      const std::uint64_t p = newStart + i;
      const bool free = p >= start + window || bit(bits, p - start);
      setBit(moved.data(), i, free);
    }
    put32(row.data + 1, newStart);
    std::memcpy(bits, moved.data(), moved.size());
    setBit(bits, page - newStart, false);
    return;
  }
  setBit(bits, page - start, false);
}

void markPageFree(PageSpace& space, std::uint32_t page) {
  MapRow row = rowFor(space, kGlobalMap);
  if (row.data[0] == kReference) {
    setCoveredBit(space, kGlobalMap, page, true);
    return;
  }
  if (row.data[0] != kInline) return;  // the page stays unused but counted; nothing breaks
  const std::uint32_t start = get32(row.data + 1);
  const std::uint64_t window = (row.size - kInlineHeader) * 8;
  if (page >= start && page - start < window) setBit(row.data + kInlineHeader, page - start, true);
}

}  // namespace brenik::jet
