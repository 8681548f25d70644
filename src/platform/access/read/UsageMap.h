#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/access/pages/Pager.h"

namespace brenik::jet {

// A usage map is a row: its type, then either a first page and a bitmap (inline), or the
// numbers of map pages, each a header and a bitmap covering the next block of pages.
namespace usagemap {
constexpr std::uint8_t kInline = 0;
constexpr std::uint8_t kReference = 1;
constexpr std::uint8_t kMapPage = 0x05;
constexpr std::size_t kInlineHeader = 5;  // type, first page
constexpr std::size_t kMapPageHeader = 4;
// Whether a slot of a map by reference names a map page: not 0, nor negative read as signed
// (Access-made testRefGlobalV2000.mdb has the bytes of an inline map under the reference type,
// and reads past them).
constexpr bool namesMapPage(std::uint32_t slot) { return slot != 0 && slot < 0x80000000u; }
}  // namespace usagemap

// Visits each block of bits of the map row `map`: bit i set marks page `base` + i. `mapPage` is
// the map page the block lies on, 0 for inline bits. Fails on an unknown map type or a map page
// that is not one.
using UsageBlockVisit =
    std::function<void(const Bytes& bits, std::uint64_t base, std::uint32_t mapPage)>;
void forEachUsageBlock(Pager& pager, const Bytes& map, const UsageBlockVisit& visit);

// The pages a usage map marks (sorted, unique). `pointer` is the map's row pointer from the
// table definition; `owner` is the table's definition page, for the failure description.
std::vector<std::uint32_t> usageMapPages(Pager& pager, std::uint32_t pointer, std::uint32_t owner);

}  // namespace brenik::jet
