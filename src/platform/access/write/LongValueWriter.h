#pragma once

#include <cstdint>

#include "platform/access/write/TableDefImage.h"

namespace brenik::jet {

// A long-value column's own usage maps: the pages holding its values, and those with room.
struct LongValueMaps {
  std::uint32_t owned = 0;
  std::uint32_t free = 0;
};

// The maps of column `number` of a Jet 4 definition; fails when the definition has none.
LongValueMaps longValueMaps(const TableDefImage& image, std::uint16_t number,
                            const std::string& column);

// Stores a memo or OLE value and returns the field the row holds for it: the 12-byte header
// followed by the value itself when it is small enough to stay in the row (`inlineRoom` says
// how much the row can take), else pointing at one long-value row or a chain of them.
ByteString writeLongValue(PageSpace& space, const LongValueMaps& maps, const ByteString& value,
                          std::size_t inlineRoom);

// The value a field no longer holds: its long-value rows, if any, are marked deleted.
void releaseLongValue(PageSpace& space, const Bytes& field);

}  // namespace brenik::jet
