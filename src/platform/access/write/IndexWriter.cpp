#include "platform/access/write/IndexWriter.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/write/IndexKeys.h"
#include "platform/access/write/UsageMapWriter.h"

namespace brenik::jet {

namespace {

constexpr const char* kWhat = "estructura de índice";
constexpr std::size_t kLeafTail = 4;  // row pointer
constexpr std::size_t kNodeTail = 8;  // row pointer, child page

// One page of the tree to be: which entries (leaves) or children (intermediate pages) it holds.
struct Planned {
  std::size_t first = 0;
  std::size_t count = 0;
};

// Splits items of the given sizes into pages of `room` bytes, in order. `lastFree` says the
// last item of a page costs nothing (an intermediate page's last child is its tail).
std::vector<Planned> pack(const std::vector<std::size_t>& sizes, std::size_t room, bool lastFree) {
  std::vector<Planned> pages;
  std::size_t used = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // Adding item i: in an intermediate page the previous last item now takes its room.
    const std::size_t grows =
        lastFree ? (pages.empty() || pages.back().count == 0 ? 0 : sizes[i - 1]) : sizes[i];
    if (pages.empty() || used + grows > room) {
      pages.push_back({i, 1});
      used = lastFree ? 0 : sizes[i];
      continue;
    }
    ++pages.back().count;
    used += grows;
  }
  // An intermediate page of one child has no entry at all: take one from its neighbour.
  if (lastFree && pages.size() > 1 && pages.back().count == 1) {
    --pages[pages.size() - 2].count;
    --pages.back().first;
    ++pages.back().count;
  }
  return pages;
}

// An entry as a page holds it: its key, its row and, above the leaves, the page below.
struct PageEntry {
  const IndexEntry* entry;
  std::uint32_t child;  // 0 on a leaf
};

void putBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

void writePage(PageSpace& space, std::uint32_t number, bool leaf, std::uint32_t owner,
               std::uint32_t prev, std::uint32_t next, std::uint32_t tail,
               const std::vector<PageEntry>& entries) {
  using namespace indexpage;
  const std::size_t size = space.format().pageSize;
  std::uint8_t* p = space.change(number);
  std::memset(p, 0, size);
  p[0] = leaf ? kLeaf : kNode;
  p[1] = 0x01;
  put32(p + kOwner, owner);
  put32(p + kPrev, prev);
  put32(p + kNext, next);
  put32(p + kTail, tail);
  std::size_t used = 0;
  for (const PageEntry& e : entries) {
    const ByteString& key = e.entry->key;
    const std::size_t n = key.size() + (leaf ? kLeafTail : kNodeTail);
    if (kEntries + used + n > size) damaged(number, kWhat, "las entradas no caben en la página");
    std::uint8_t* at = p + kEntries + used;
    if (!key.empty()) std::memcpy(at, key.data(), key.size());
    putBe32(at + key.size(), e.entry->pointer);
    if (!leaf) putBe32(at + key.size() + 4, e.child);
    used += n;
    p[kBitmap + used / 8] = static_cast<std::uint8_t>(p[kBitmap + used / 8] | 1u << (used % 8));
  }
  put16(p + kFreeSpace, size - kEntries - used);
}

// The key a row whose key columns are all null has: a unique index may hold it many times.
ByteString nullKey(const Format& f, const TableDef& table, const RealIndex& index) {
  ByteString key;
  for (const IndexColumn& ic : index.columns) {
    const auto col = std::find_if(table.columns.begin(), table.columns.end(),
                                  [&](const Column& c) { return c.number == ic.number; });
    if (col != table.columns.end() && col->kind() != ColumnType::Boolean)
      appendColumnKey(key, f, *col, Cell{}, ic.ascending, KeyForm{});
  }
  return key;
}

[[noreturn]] void duplicate() {
  refuse(kJetIntegrity,
         "Los cambios que solicitó en la tabla no se realizaron correctamente porque "
         "crearían valores duplicados en el índice, clave principal o relación.");
}

}  // namespace

void requireUnique(const Format& f, const TableDef& table, const RealIndex& index,
                   const std::vector<IndexEntry>& entries) {
  if (!(index.flags & idxflag::kUnique)) return;
  const ByteString null = nullKey(f, table, index);
  for (std::size_t i = 1; i < entries.size(); ++i)
    if (entries[i].key == entries[i - 1].key && entries[i].key != null) duplicate();
}

namespace {

const RealIndex& realIndex(const TableDef& table, std::size_t index) {
  if (index >= table.realIndexes.size())
    damaged(table.page, "definición de tabla", "no tiene el índice " + std::to_string(index));
  return table.realIndexes[index];
}

// writeIndexTree, given the pages of the tree it replaces.
void writeTree(PageSpace& space, std::uint32_t owner, const RealIndex& index,
               const std::vector<IndexEntry>& entries, const std::vector<std::uint32_t>& old) {
  const std::size_t room = space.format().pageSize - indexpage::kEntries;

  // Plan the levels from the leaves up; each level's last entries feed the level above.
  std::vector<std::vector<Planned>> levels;
  std::vector<std::size_t> sizes;
  sizes.reserve(entries.size());
  for (const IndexEntry& e : entries) sizes.push_back(e.key.size() + kLeafTail);
  levels.push_back(pack(sizes, room, false));
  if (levels.back().empty()) levels.back().push_back({0, 0});
  // last[i]: the entry that ends page i of the level just planned.
  std::vector<std::size_t> last;
  for (const Planned& p : levels.back()) last.push_back(p.count ? p.first + p.count - 1 : 0);
  while (levels.back().size() > 1) {
    sizes.clear();
    for (const std::size_t e : last) sizes.push_back(entries[e].key.size() + kNodeTail);
    levels.push_back(pack(sizes, room, true));
    std::vector<std::size_t> above;
    for (const Planned& p : levels.back()) above.push_back(last[p.first + p.count - 1]);
    last = std::move(above);
  }

  // Page numbers: the root keeps the first page; the old tree's other pages are used again,
  // then new ones.
  std::vector<std::uint32_t> spare;
  for (const std::uint32_t p : old)
    if (p != index.firstPage) spare.push_back(p);
  std::sort(spare.begin(), spare.end(), std::greater<>());
  std::vector<std::vector<std::uint32_t>> numbers(levels.size());
  std::vector<std::uint32_t> added;
  for (std::size_t l = 0; l < levels.size(); ++l)
    for (std::size_t i = 0; i < levels[l].size(); ++i) {
      if (l + 1 == levels.size()) {
        numbers[l].push_back(index.firstPage);
      } else if (!spare.empty()) {
        numbers[l].push_back(spare.back());
        spare.pop_back();
      } else {
        numbers[l].push_back(space.allocate());
        added.push_back(numbers[l].back());
      }
    }

  // Write every level; an intermediate entry repeats the last leaf entry under its child.
  std::vector<std::size_t> lastOfPage;  // of the level below
  for (std::size_t l = 0; l < levels.size(); ++l) {
    const bool leaf = l == 0;
    const auto& level = levels[l];
    std::vector<std::size_t> lastHere;
    for (std::size_t i = 0; i < level.size(); ++i) {
      const Planned& p = level[i];
      std::vector<PageEntry> onPage;
      std::uint32_t tail = 0;
      if (leaf) {
        for (std::size_t k = p.first; k < p.first + p.count; ++k) onPage.push_back({&entries[k], 0});
        lastHere.push_back(p.count ? p.first + p.count - 1 : 0);
      } else {
        for (std::size_t k = p.first; k + 1 < p.first + p.count; ++k)
          onPage.push_back({&entries[lastOfPage[k]], numbers[l - 1][k]});
        tail = numbers[l - 1][p.first + p.count - 1];
        lastHere.push_back(lastOfPage[p.first + p.count - 1]);
      }
      const std::uint32_t prev = i > 0 ? numbers[l][i - 1] : 0;
      const std::uint32_t next = i + 1 < level.size() ? numbers[l][i + 1] : 0;
      writePage(space, numbers[l][i], leaf, owner, prev, next, tail, onPage);
    }
    lastOfPage = std::move(lastHere);
  }

  // The index's usage map follows the tree; pages it no longer needs go back to the file.
  for (const std::uint32_t p : spare) {
    if (index.usageMap != 0) removeFromUsageMap(space, index.usageMap, p);
    space.release(p);
  }
  if (index.usageMap != 0)
    for (const std::uint32_t p : added) addToUsageMap(space, index.usageMap, p);
}

}  // namespace

std::uint32_t newIndexRoot(PageSpace& space, std::uint32_t owner, std::uint32_t usageMap) {
  const std::uint32_t root = space.allocate();
  writePage(space, root, true, owner, 0, 0, 0, {});
  addToUsageMap(space, usageMap, root);
  return root;
}

void writeIndexTree(PageSpace& space, std::uint32_t owner, const RealIndex& index,
                    const std::vector<IndexEntry>& entries) {
  writeTree(space, owner, index, entries,
            readIndexTree(space.pager(), index.firstPage, owner, false).pages);
}

IndexCounts rebuildIndex(PageSpace& space, const TableDef& table, std::size_t index,
                         const KeyForm& form) {
  const RealIndex& real = realIndex(table, index);
  const std::vector<IndexEntry> entries = indexEntries(space, table, real, form);
  requireUnique(space.format(), table, real, entries);
  writeIndexTree(space, table.page, real, entries);
  IndexCounts counts{entries.size(), 0};
  for (std::size_t i = 0; i < entries.size(); ++i)
    counts.distinct += i == 0 || entries[i].key != entries[i - 1].key;
  return counts;
}

namespace {

bool holds(const RealIndex& index, std::uint16_t column) {
  return std::any_of(index.columns.begin(), index.columns.end(),
                     [&](const IndexColumn& c) { return c.number == column; });
}

}  // namespace

std::vector<KeyForm> keyFormsOf(PageSpace& space, const TableDef& table, std::uint16_t column) {
  std::vector<KeyForm> out(table.realIndexes.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const RealIndex& index = table.realIndexes[i];
    if (!holds(index, column)) continue;
    out[i] = keyFormOf(space.pager(), table, index);
  }
  return out;
}

void rebuildIndexesOf(PageSpace& space, const TableDef& table, std::uint16_t column,
                      const std::vector<KeyForm>& forms) {
  for (std::size_t i = 0; i < table.realIndexes.size(); ++i)
    if (holds(table.realIndexes[i], column)) rebuildIndex(space, table, i, forms.at(i));
}

namespace {

// The leaf where `entry` belongs, found from the root down, decoded.
std::pair<std::uint32_t, IndexPage> leafFor(Pager& pager, const RealIndex& index,
                                            std::uint32_t owner, const IndexEntry& entry) {
  std::uint32_t number = index.firstPage;
  for (std::size_t depth = 0; depth < 16; ++depth) {
    IndexPage page = decodeIndexPage(pager.page(number, kWhat).bytes);
    if (page.owner != owner)
      damaged(number, kWhat, "pertenece a la tabla de la página " + std::to_string(page.owner));
    if (page.leaf()) return {number, std::move(page)};
    const auto at = std::lower_bound(page.entries.begin(), page.entries.end(), entry);
    number = at == page.entries.end()
                 ? page.tail
                 : page.children[static_cast<std::size_t>(at - page.entries.begin())];
  }
  damaged(index.firstPage, kWhat, "demasiados niveles");
}

std::size_t entryBytesSize(const std::vector<IndexEntry>& entries) {
  std::size_t used = 0;
  for (const IndexEntry& e : entries) used += e.key.size() + kLeafTail;
  return used;
}

// Writes a leaf again in place, when its last entry (which the pages above repeat) stays.
void rewriteLeaf(PageSpace& space, std::uint32_t number, const IndexPage& leaf) {
  std::vector<PageEntry> onPage;
  onPage.reserve(leaf.entries.size());
  for (const IndexEntry& e : leaf.entries) onPage.push_back({&e, 0});
  writePage(space, number, true, leaf.owner, leaf.prev, leaf.next, 0, onPage);
}

}  // namespace

// Most changes touch one leaf; one that would change a leaf's last entry, split a full leaf or
// empty one writes the tree again.
void insertIndexEntry(PageSpace& space, const TableDef& table, std::size_t index,
                      const IndexEntry& entry) {
  const RealIndex& real = realIndex(table, index);
  auto [number, leaf] = leafFor(space.pager(), real, table.page, entry);
  const auto at = std::lower_bound(leaf.entries.begin(), leaf.entries.end(), entry);
  if (at != leaf.entries.end() && *at == entry) damaged(number, kWhat, "la entrada ya está");
  const std::size_t room = space.format().pageSize - indexpage::kEntries;
  const bool first = at == leaf.entries.begin(), last = at == leaf.entries.end();
  // A leaf's last entry is repeated on the pages above, but for the tree's last leaf: a new
  // first entry keeps the leaf's last, and the last leaf's last is repeated nowhere (rows added
  // with growing keys land there).
  if ((!last || leaf.next == 0) && entryBytesSize(leaf.entries) + entry.key.size() + kLeafTail <= room) {
    if ((real.flags & idxflag::kUnique) && entry.key != nullKey(space.format(), table, real)) {
      // The entry before it may end the leaf before.
      std::optional<ByteString> before;
      if (!first)
        before = (at - 1)->key;
      else if (leaf.prev != 0)
        if (const IndexPage p = decodeIndexPage(space.pager().page(leaf.prev, kWhat).bytes); !p.entries.empty())
          before = p.entries.back().key;
      if ((!last && at->key == entry.key) || before == entry.key) duplicate();
    }
    leaf.entries.insert(at, entry);
    rewriteLeaf(space, number, leaf);
    return;
  }
  IndexTree tree = readIndexTree(space.pager(), real.firstPage, table.page);
  tree.entries.insert(std::lower_bound(tree.entries.begin(), tree.entries.end(), entry), entry);
  requireUnique(space.format(), table, real, tree.entries);
  writeTree(space, table.page, real, tree.entries, tree.pages);
}

void removeIndexEntry(PageSpace& space, const TableDef& table, std::size_t index,
                      const IndexEntry& entry) {
  const RealIndex& real = realIndex(table, index);
  auto [number, leaf] = leafFor(space.pager(), real, table.page, entry);
  const auto at = std::lower_bound(leaf.entries.begin(), leaf.entries.end(), entry);
  if (at == leaf.entries.end() || !(*at == entry)) damaged(number, kWhat, "falta una entrada");
  // Leaves are written without the prefix compression Access uses: one Access filled may not
  // hold its entries less one written so, and the tree is then written again.
  const std::size_t room = space.format().pageSize - indexpage::kEntries;
  // The leaf's last entry may go only from the tree's last leaf, which keeps another.
  const bool keepsLast = at + 1 != leaf.entries.end() || (leaf.next == 0 && leaf.entries.size() > 1);
  if (keepsLast && entryBytesSize(leaf.entries) - at->key.size() - kLeafTail <= room) {
    leaf.entries.erase(at);
    rewriteLeaf(space, number, leaf);
    return;
  }
  IndexTree tree = readIndexTree(space.pager(), real.firstPage, table.page);
  tree.entries.erase(std::lower_bound(tree.entries.begin(), tree.entries.end(), entry));
  writeTree(space, table.page, real, tree.entries, tree.pages);
}

}  // namespace brenik::jet
