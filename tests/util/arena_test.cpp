#include "util/Arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace brenik {
namespace {

// Requests of every alignment, small and large, past the first block and through blocks
// mapped on huge pages: each piece is aligned and none overlaps another.
TEST(Arena, PiecesAreAlignedAndApartAcrossBlocks) {
  struct Ask {
    std::size_t bytes, align;
  };
  const std::vector<Ask> asks = {{1, 1},     {3, 2},     {120, 8},       {7, 16},
                                 {4096, 64}, {70000, 8}, {3u << 20, 16}, {5, 4}};
  Arena arena(1024);
  std::vector<std::pair<unsigned char*, std::size_t>> pieces;
  for (int round = 0; round < 2; ++round) {  // the second after a huge block
    for (const Ask& a : asks) {
      auto* p = static_cast<unsigned char*>(arena.allocate(a.bytes, a.align));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % a.align, 0u) << a.bytes << " " << a.align;
      std::memset(p, static_cast<int>(pieces.size() % 251), a.bytes);
      pieces.emplace_back(p, a.bytes);
    }
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto [p, n] = pieces[i];
    for (std::size_t k = 0; k < n; k += 997) ASSERT_EQ(p[k], i % 251) << i;
    ASSERT_EQ(p[n - 1], i % 251) << i;
  }
}

// A catalog's objects outlive whoever made them: each keeps the arena.
TEST(Arena, ObjectsKeepTheirArena) {
  std::shared_ptr<std::string> kept;
  {
    auto arena = std::make_shared<Arena>(0);
    kept = std::allocate_shared<std::string>(ArenaAllocator<std::string>(arena),
                                             "un nombre de campo más largo que dieciséis");
    auto other = std::allocate_shared<std::string>(ArenaAllocator<std::string>(arena), "corto");
  }
  EXPECT_EQ(*kept, "un nombre de campo más largo que dieciséis");
}

}  // namespace
}  // namespace brenik
