#pragma once

#include <cstdint>
#include <vector>

#include "platform/access/pages/PageSpace.h"

namespace brenik::jet {

using ByteString = std::vector<std::uint8_t>;

// A table definition as stored, split into the parts a change edits. Each part keeps its bytes
// as read, so that whatever this program does not understand of them is written back as it was.
// Names keep their stored form without the length prefix.
struct TableDefImage {
  std::uint32_t page = 0;            // first page of the chain
  std::vector<std::uint32_t> chain;  // its pages, in order
  ByteString header;                 // up to the end of the fixed block
  std::vector<ByteString> indexCounts;
  std::vector<ByteString> columns;
  std::vector<ByteString> columnNames;
  std::vector<ByteString> realIndexes;
  std::vector<ByteString> logicalIndexes;
  std::vector<ByteString> indexNames;
  // Long-value columns' own usage maps: column number (2), owned-pages map and free-space map
  // pointers (4 each).
  std::vector<ByteString> columnMaps;
};

TableDefImage readTableDefImage(PageSpace& space, std::uint32_t page);
// The definition of a new user table without columns or indexes, on `page`, with its two usage
// maps (row pointers), as Access starts one (Jet 4).
TableDefImage newTableDefImage(std::uint32_t page, std::uint32_t usageMap, std::uint32_t freeMap);
TableDefImage readTableDefImage(Pager& pager, std::uint32_t page);

// Writes the definition back over its chain: pages are added to the chain or released from it
// as its size needs, and the header's length, counts and free-space fields are brought up to date.
void writeTableDefImage(PageSpace& space, TableDefImage& image);

// The definition's bytes as one block, as the chain holds them (the first page's header
// included, the other pages' headers left out).
ByteString serialize(const Format& format, const TableDefImage& image);

}  // namespace brenik::jet
