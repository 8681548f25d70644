#include "platform/access/CheckMaps.h"

#include <algorithm>
#include <string>

#include "platform/access/DataPage.h"

namespace brenik::jet {

namespace {

constexpr const char* kWhat = "mapa de uso de páginas";
constexpr const char* kMapsOwner = "los mapas de uso";
constexpr std::uint8_t kInline = 0;
constexpr std::uint8_t kReference = 1;
constexpr std::uint8_t kMapPage = 0x05;
constexpr std::size_t kInlineHeader = 5;  // type, first page
constexpr std::size_t kMapPageHeader = 4;

void collect(const Bytes& bits, std::uint64_t base, UsageBits& out) {
  for (std::size_t i = 0; i < bits.size(); ++i) {
    const std::uint8_t byte = bits.data()[i];
    for (unsigned bit = 0; byte != 0 && bit < 8; ++bit)
      if (byte & (1u << bit)) {
        const std::uint64_t page = base + i * 8 + bit;
        if (page <= 0xFFFFFFu) out.set.push_back(static_cast<std::uint32_t>(page));
      }
  }
  out.covered.emplace_back(base, base + bits.size() * 8);
}

}  // namespace

bool UsageBits::covers(std::uint32_t page) const {
  return std::any_of(covered.begin(), covered.end(),
                     [&](const auto& r) { return page >= r.first && page < r.second; });
}

bool UsageBits::has(std::uint32_t page) const {
  return std::binary_search(set.begin(), set.end(), page);
}

UsageBits readUsageBits(CheckContext& ctx, std::uint32_t pointer) {
  Pager& pager = ctx.pager();
  const RowSlot row = rowAt(pager, pointer, kWhat);
  if (row.page.type() != kDataPage) row.page.bytes.fail("el mapa de uso no está en una página de datos");
  if (row.deleted) row.bytes.fail("la fila del mapa de uso está borrada");
  ctx.claim(pointer >> 8, kMapsOwner);
  const Bytes& map = row.bytes;
  UsageBits out;
  const std::uint8_t type = map.u8(0);
  if (type == kInline) {
    map.require(0, kInlineHeader);
    collect(map.sub(kInlineHeader, map.size() - kInlineHeader), map.u32(1), out);
  } else if (type == kReference) {
    const std::uint64_t perPage = (std::uint64_t{pager.format().pageSize} - kMapPageHeader) * 8;
    for (std::size_t i = 0; 1 + 4 * i + 4 <= map.size(); ++i) {
      const std::uint32_t number = map.u32(1 + 4 * i);
      if (number == 0) continue;
      const Page p = pager.page(number, kWhat);
      if (p.type() != kMapPage) p.bytes.fail("se esperaba una página de mapa de uso");
      ctx.claim(number, kMapsOwner);
      collect(p.bytes.sub(kMapPageHeader, p.bytes.size() - kMapPageHeader), i * perPage, out);
    }
  } else {
    map.fail("tipo de mapa " + std::to_string(type) + " desconocido");
  }
  std::sort(out.set.begin(), out.set.end());
  return out;
}

}  // namespace brenik::jet
