#include "platform/access/check/CheckMaps.h"

#include <algorithm>
#include <string>

#include "platform/access/read/DataPage.h"
#include "platform/access/read/UsageMap.h"

namespace brenik::jet {

namespace {

constexpr const char* kWhat = "mapa de uso de páginas";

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

UsageBits readUsageBits(CheckContext& ctx, std::uint32_t pointer, const std::string& table) {
  const PageOwner owner{table.empty() ? "el mapa global de páginas" : "los mapas de uso", table,
                        true};
  Pager& pager = ctx.pager();
  const RowSlot row = rowAt(pager, pointer, kWhat);
  if (row.page.type() != kDataPage) row.page.bytes.fail("el mapa de uso no está en una página de datos");
  if (row.deleted) row.bytes.fail("la fila del mapa de uso está borrada");
  ctx.claim(pointer >> 8, owner);
  const Bytes& map = row.bytes;
  UsageBits out;
  out.inlineForm = map.u8(0) == usagemap::kInline;
  forEachUsageBlock(pager, map, [&](const Bytes& bits, std::uint64_t base, std::uint32_t mapPage) {
    if (mapPage) ctx.claim(mapPage, owner);
    collect(bits, base, out);
  });
  std::sort(out.set.begin(), out.set.end());
  return out;
}

}  // namespace brenik::jet
