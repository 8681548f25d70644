#pragma once

#include <cstdint>
#include <vector>

#include "platform/access/Pager.h"

namespace brenik::jet {

// The bytes of a memo or OLE value from its 12-byte field header: stored inline after the
// header, in one long-value row, or in a chain of long-value rows.
std::vector<std::uint8_t> readLongValue(Pager& pager, const Bytes& field);

}  // namespace brenik::jet
