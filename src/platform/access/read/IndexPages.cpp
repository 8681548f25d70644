#include "platform/access/read/IndexPages.h"

#include <algorithm>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/access/format/Errors.h"

namespace brenik::jet {

// Below this many entries a second thread costs more than it saves.
constexpr std::size_t kSortInTwo = 1 << 15;

void sortIndexEntries(std::vector<IndexEntry>& entries) {
  // A key's first sixteen bytes as two numbers, big endian, with its length and pointer beside
  // them: most comparisons are then of integers held in place, not of bytes behind two pointers.
  struct Sorted {
    std::uint64_t head[2];
    std::uint32_t size, pointer, at;
  };
  std::vector<Sorted> order(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ByteString& k = entries[i].key;
    Sorted& s = order[i];
    for (std::size_t w = 0; w < 2; ++w) {
      std::uint64_t v = 0;
      for (std::size_t b = 8 * w; b < 8 * w + 8; ++b) v = v << 8 | (b < k.size() ? k[b] : 0);
      s.head[w] = v;
    }
    s.size = static_cast<std::uint32_t>(k.size());
    s.pointer = entries[i].pointer;
    s.at = static_cast<std::uint32_t>(i);
  }
  const auto before = [&](const Sorted& a, const Sorted& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    if (a.size > 16 && b.size > 16) return entries[a.at] < entries[b.at];
    return a.size != b.size ? a.size < b.size : a.pointer < b.pointer;
  };
  // A large index (a whole table's rows) is sorted in two halves at once, then merged.
  const auto half = static_cast<std::ptrdiff_t>(order.size() / 2);
  if (order.size() >= kSortInTwo && std::thread::hardware_concurrency() > 1) {
    std::thread other([&] { std::sort(order.begin() + half, order.end(), before); });
    std::sort(order.begin(), order.begin() + half, before);
    other.join();
    std::inplace_merge(order.begin(), order.begin() + half, order.end(), before);
  } else {
    std::sort(order.begin(), order.end(), before);
  }
  std::vector<IndexEntry> out;
  out.reserve(entries.size());
  for (const Sorted& s : order) out.push_back({std::move(entries[s.at].key), s.pointer});
  entries = std::move(out);
}


namespace {

constexpr const char* kWhat = "estructura de índice";
// A tree of 4 KB pages deeper than this would hold more entries than a file can.
constexpr std::size_t kMaxDepth = 16;

std::uint32_t be24(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}
std::uint32_t be32(const std::uint8_t* p) { return be24(p) << 8 | p[3]; }

std::string entryText(std::size_t i) { return "la entrada " + std::to_string(i + 1); }

// An index page's header alone: type, owner and links.
IndexPage indexPageHeader(const Bytes& b) {
  using namespace indexpage;
  IndexPage out;
  out.type = b.u8(0);
  if (out.type != kNode && out.type != kLeaf)
    b.fail("la página no es de índice (tipo " + std::to_string(out.type) + ")");
  out.owner = b.u32(kOwner);
  out.prev = b.u32(kPrev);
  out.next = b.u32(kNext);
  out.tail = b.u32(kTail);
  return out;
}

}  // namespace

IndexPage decodeIndexPage(const Bytes& b) {
  using namespace indexpage;
  IndexPage out = indexPageHeader(b);
  const std::size_t prefix = b.u16(kPrefix);
  const std::size_t tailBytes = out.leaf() ? 4 : 8;
  const Bytes bitmap = b.sub(kBitmap, kEntries - kBitmap);
  const std::size_t room = b.size() - kEntries;
  Bytes first;
  std::size_t start = 0;
  for (std::size_t bit = 1; bit <= room && bit < bitmap.size() * 8; ++bit) {
    if (!(bitmap.u8(bit / 8) & (1u << (bit % 8)))) continue;
    const Bytes raw = b.sub(kEntries + start, bit - start);
    start = bit;
    ByteString full;
    if (out.entries.empty()) {
      if (raw.size() < prefix) b.fail("la primera entrada es más corta que el prefijo común");
      first = raw;
    } else {
      full.assign(first.data(), first.data() + prefix);
    }
    full.insert(full.end(), raw.data(), raw.data() + raw.size());
    if (full.size() < tailBytes + 1)
      b.fail(entryText(out.entries.size()) + " tiene " + std::to_string(full.size()) +
             " bytes, demasiado pocos");
    const std::uint8_t* ptr = full.data() + full.size() - tailBytes;
    IndexEntry e;
    e.pointer = be32(ptr);
    if (!out.leaf()) out.children.push_back(be32(ptr + 4));
    full.resize(full.size() - tailBytes);
    e.key = std::move(full);
    out.entries.push_back(std::move(e));
  }
  return out;
}

IndexTree readIndexTree(Pager& pager, std::uint32_t firstPage, std::uint32_t owner,
                        bool withEntries) {
  IndexTree tree;
  std::unordered_set<std::uint32_t> seen;
  std::unordered_map<std::uint32_t, std::size_t> lastOf;  // page -> its last entry under it
  // Intermediate pages, kept to check their entries once the level below is known.
  std::vector<std::vector<std::pair<std::uint32_t, IndexPage>>> nodes;
  std::vector<std::uint32_t> level{firstPage};
  for (;;) {
    if (nodes.size() == kMaxDepth)
      damaged(firstPage, kWhat, "más de " + std::to_string(kMaxDepth) + " niveles");
    std::vector<std::uint32_t> below;
    std::vector<std::pair<std::uint32_t, IndexPage>> levelNodes;
    bool leaves = false;
    for (const std::uint32_t number : level) {
      if (number == 0 || number >= pager.pageCount())
        damaged(firstPage, kWhat,
                "apunta a la página " + std::to_string(number) + ", que no existe");
      if (!seen.insert(number).second)
        damaged(number, kWhat, "el árbol llega dos veces a esta página");
    }
    for (std::size_t i = 0; i < level.size(); ++i) {
      const std::uint32_t number = level[i];
      const Page p = pager.page(number, kWhat);
      IndexPage ip = withEntries || p.bytes.u8(0) != indexpage::kLeaf ? decodeIndexPage(p.bytes)
                                                                      : indexPageHeader(p.bytes);
      if (owner != 0 && ip.owner != owner)
        damaged(number, kWhat, "pertenece a la tabla de la página " + std::to_string(ip.owner));
      if (i == 0) leaves = ip.leaf();
      if (ip.leaf() != leaves) damaged(number, kWhat, "las hojas no están todas al mismo nivel");
      const std::uint32_t prev = i > 0 ? level[i - 1] : 0;
      const std::uint32_t next = i + 1 < level.size() ? level[i + 1] : 0;
      if (ip.prev != prev || ip.next != next)
        damaged(number, kWhat,
                "enlaza con las páginas " + std::to_string(ip.prev) + " y " +
                    std::to_string(ip.next) + " en lugar de " + std::to_string(prev) + " y " +
                    std::to_string(next));
      tree.pages.push_back(number);
      if (leaves && !withEntries) {
        tree.leaves.push_back(number);
      } else if (leaves) {
        if (ip.entries.empty() && level.size() > 1) damaged(number, kWhat, "una hoja vacía");
        for (IndexEntry& e : ip.entries) {
          if (!tree.entries.empty() && !(tree.entries.back() < e))
            damaged(number, kWhat, entryText(tree.entries.size()) + " está fuera de orden");
          tree.entries.push_back(std::move(e));
        }
        tree.leaves.push_back(number);
        if (!tree.entries.empty()) lastOf[number] = tree.entries.size() - 1;
      } else {
        if (ip.tail == 0) damaged(number, kWhat, "una página intermedia sin última hija");
        below.insert(below.end(), ip.children.begin(), ip.children.end());
        below.push_back(ip.tail);
        levelNodes.emplace_back(number, std::move(ip));
      }
    }
    if (leaves) break;
    nodes.push_back(std::move(levelNodes));
    level = std::move(below);
  }

  // Each intermediate entry repeats the last leaf entry under its child.
  if (!withEntries) return tree;
  for (auto level = nodes.rbegin(); level != nodes.rend(); ++level) {
    for (const auto& [number, ip] : *level) {
      for (std::size_t i = 0; i < ip.entries.size(); ++i) {
        const auto last = lastOf.find(ip.children[i]);
        if (last == lastOf.end() || !(tree.entries[last->second] == ip.entries[i]))
          damaged(number, kWhat, entryText(i) + " no es la última de su página hija");
      }
      const auto last = lastOf.find(ip.tail);
      if (last != lastOf.end()) lastOf[number] = last->second;
    }
  }
  return tree;
}

}  // namespace brenik::jet
