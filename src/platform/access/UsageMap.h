#pragma once

#include <cstdint>
#include <vector>

#include "platform/access/Pager.h"

namespace brenik::jet {

// The pages a usage map marks (sorted, unique). `pointer` is the map's row pointer from the
// table definition; `owner` is the table's definition page, for the failure description.
std::vector<std::uint32_t> usageMapPages(Pager& pager, std::uint32_t pointer, std::uint32_t owner);

}  // namespace brenik::jet
