#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/access/pages/Pager.h"

namespace brenik::jet {

using ByteString = std::vector<std::uint8_t>;

// Jet 4 index pages (type 0x03 intermediate, 0x04 leaf). Header: owning table's definition page
// at 4, previous and next page of the same level at 12 and 16, the last child of an
// intermediate page at 20 (it has no entry of its own), the length of the prefix every entry
// shares with the page's first entry at 24, a bitmap at 27 with a bit set at the end of each
// entry, entries from 480. An entry is the key, then the row pointer (page, 3 bytes, and row,
// big endian); an intermediate entry adds its child page (4 bytes, big endian) and repeats the
// last entry of that child's subtree.
namespace indexpage {
constexpr std::uint8_t kNode = 0x03;
constexpr std::uint8_t kLeaf = 0x04;
constexpr std::size_t kFreeSpace = 2;
constexpr std::size_t kOwner = 4;
constexpr std::size_t kPrev = 12;
constexpr std::size_t kNext = 16;
constexpr std::size_t kTail = 20;
constexpr std::size_t kPrefix = 24;
constexpr std::size_t kBitmap = 27;
constexpr std::size_t kEntries = 480;
}  // namespace indexpage

struct IndexEntry {
  ByteString key;
  std::uint32_t pointer = 0;  // the row: page << 8 | row, as TableRows names rows

  bool operator==(const IndexEntry&) const = default;
  // Index order: the key's bytes, then the pointer (equal keys in row order).
  bool operator<(const IndexEntry& other) const {
    const std::size_t n = std::min(key.size(), other.key.size());
    const int c = n == 0 ? 0 : std::memcmp(key.data(), other.key.data(), n);
    if (c != 0) return c < 0;
    if (key.size() != other.key.size()) return key.size() < other.key.size();
    return pointer < other.pointer;
  }
};

// Sorts entries into index order; for the hundreds of thousands of a whole index, by each key's
// first eight bytes before its whole.
void sortIndexEntries(std::vector<IndexEntry>& entries);

struct IndexPage {
  std::uint8_t type = indexpage::kLeaf;
  std::uint32_t owner = 0;
  std::uint32_t prev = 0;
  std::uint32_t next = 0;
  std::uint32_t tail = 0;               // intermediate pages: the last child
  std::vector<IndexEntry> entries;      // with the shared prefix put back
  std::vector<std::uint32_t> children;  // intermediate pages: one per entry

  bool leaf() const { return type == indexpage::kLeaf; }
};

// Decodes one index page; a damaged one fails with a description that names it.
IndexPage decodeIndexPage(const Bytes& page);

// A whole index tree, read from its first page (RealIndex::firstPage).
struct IndexTree {
  std::vector<IndexEntry> entries;    // every leaf entry, in tree order
  std::vector<std::uint32_t> pages;   // every page of the tree, level by level from the root
  std::vector<std::uint32_t> leaves;  // the leaf pages, in order
};

// Walks the tree by its child pointers and fails (brenik::Failure, "página N: estructura de índice
// dañada
// (...)") when a page is not an index page of `owner` (0: any), a page is reached twice, the
// leaves are not all at one depth, the previous/next links of a level disagree with the walk,
// an intermediate entry is not the last entry under its child, or the entries are out of order.
// Without `withEntries`, only the pages: leaves are not decoded, and what their entries would
// show is not checked (for a tree about to be replaced or dropped).
IndexTree readIndexTree(Pager& pager, std::uint32_t firstPage, std::uint32_t owner = 0,
                        bool withEntries = true);

}  // namespace brenik::jet
