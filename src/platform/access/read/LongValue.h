#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/access/pages/Pager.h"

namespace brenik::jet {

// The field a row holds for a memo or OLE value: length (low 30 bits) and flags, a row pointer,
// 4 unused bytes.
namespace lvfield {
constexpr std::size_t kHeader = 12;
constexpr std::uint32_t kInline = 0x80000000u;     // the value follows the header in the row
constexpr std::uint32_t kSingleRow = 0x40000000u;  // the value is the row the pointer names
constexpr std::uint32_t kLengthMask = 0x3FFFFFFFu;
}  // namespace lvfield

// The bytes of a memo or OLE value from its 12-byte field header: stored inline after the
// header, in one long-value row, or in a chain of long-value rows.
std::vector<std::uint8_t> readLongValue(Pager& pager, const Bytes& field);

}  // namespace brenik::jet
