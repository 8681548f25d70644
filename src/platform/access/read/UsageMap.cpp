#include "platform/access/read/UsageMap.h"

#include <algorithm>
#include <string>

#include "platform/access/format/Errors.h"
#include "platform/access/read/DataPage.h"

namespace brenik::jet {

namespace {

constexpr const char* kWhat = "lista de páginas de la tabla";

// Bit i set means page base + i belongs to the map.
void collect(const Bytes& bits, std::uint64_t base, Pager& pager, std::uint32_t owner,
             std::vector<std::uint32_t>& out) {
  for (std::size_t i = 0; i < bits.size(); ++i) {
    const std::uint8_t byte = bits.data()[i];
    if (byte == 0) continue;
    for (int bit = 0; bit < 8; ++bit) {
      if (!(byte & (1u << bit))) continue;
      const std::uint64_t page = base + i * 8 + static_cast<unsigned>(bit);
      if (page >= pager.pageCount())
        bits.fail("la tabla de la página " + std::to_string(owner) + " usa la página " +
                  std::to_string(page) + ", " + kOutsideFile);
      out.push_back(static_cast<std::uint32_t>(page));
    }
  }
}

}  // namespace

void forEachUsageBlock(Pager& pager, const Bytes& map, const UsageBlockVisit& visit) {
  using namespace usagemap;
  const std::uint8_t type = map.u8(0);
  if (type == kInline) {
    map.require(0, kInlineHeader);
    visit(map.sub(kInlineHeader, map.size() - kInlineHeader), map.u32(1), 0);
  } else if (type == kReference) {
    const std::uint64_t perPage = (std::uint64_t{pager.format().pageSize} - kMapPageHeader) * 8;
    for (std::size_t i = 0; 1 + 4 * i + 4 <= map.size(); ++i) {
      const std::uint32_t number = map.u32(1 + 4 * i);
      if (!namesMapPage(number)) continue;
      const Page p = pager.page(number, kWhat);
      if (p.type() != kMapPage) p.bytes.fail("se esperaba una página de mapa de uso");
      visit(p.bytes.sub(kMapPageHeader, p.bytes.size() - kMapPageHeader), i * perPage, number);
    }
  } else {
    map.fail("tipo de mapa " + std::to_string(type) + " desconocido");
  }
}

std::vector<std::uint32_t> usageMapPages(Pager& pager, std::uint32_t pointer, std::uint32_t owner) {
  const RowSlot slot = rowAt(pager, pointer, kWhat);
  std::vector<std::uint32_t> pages;
  forEachUsageBlock(pager, slot.bytes, [&](const Bytes& bits, std::uint64_t base, std::uint32_t) {
    collect(bits, base, pager, owner, pages);
  });
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

}  // namespace brenik::jet
