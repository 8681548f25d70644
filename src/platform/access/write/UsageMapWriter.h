#pragma once

#include <cstdint>

#include "platform/access/pages/PageSpace.h"

namespace brenik::jet {

// A table's usage map (the row `pointer` names) lists `page` from now on. An inline map moves
// its window or becomes a map by reference (with map pages of its own) when it must.
void addToUsageMap(PageSpace& space, std::uint32_t pointer, std::uint32_t page);
// The map no longer lists `page` (nothing happens when it did not).
void removeFromUsageMap(PageSpace& space, std::uint32_t pointer, std::uint32_t page);
bool usageMapHas(PageSpace& space, std::uint32_t pointer, std::uint32_t page);

// The database's global map of free pages (row 0 of page 1): a set bit is a free page, and
// its window follows the end of the file.
void markPageUsed(PageSpace& space, std::uint32_t page);
void markPageFree(PageSpace& space, std::uint32_t page);

}  // namespace brenik::jet
