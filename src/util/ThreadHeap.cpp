#include "util/ThreadHeap.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace brenik {

void reserveThreadHeap(std::size_t bytes) {
  // Blocks below glibc's first mmap threshold (128 KiB) come from the heap itself; freed, they
  // join its free top, and the room stays writable for what comes next.
  constexpr std::size_t kBlock = 120 * 1024;
  constexpr std::size_t kMost = 32u << 20;  // within one heap (64 MiB)
  std::vector<void*> blocks;
  blocks.reserve(std::min(bytes, kMost) / kBlock);
  while (blocks.size() < blocks.capacity()) blocks.push_back(std::malloc(kBlock));
  for (void* b : blocks) std::free(b);
}

}  // namespace brenik
