#include "util/Arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace brenik {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSmallest = 4 * 1024;

std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// `size` bytes aligned to a huge page, asked to be backed by huge pages; null on failure.
void* mapHuge(std::size_t size) {
  // Mapped a huge page longer, then trimmed to the aligned part.
  void* raw =
      mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const auto aligned = roundUp(start, kHugePage);
  if (aligned > start) munmap(raw, aligned - start);
  if (const std::size_t tail = start + kHugePage - aligned; tail > 0)
    munmap(reinterpret_cast<void*>(aligned + size), tail);
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

Arena::Arena(std::size_t expected) : nextSize_(std::max(expected, kSmallest)) {}

Arena::~Arena() {
  for (const Block& b : blocks_) {
    if (b.mapped)
      munmap(b.start, b.size);
    else
      ::operator delete(b.start);
  }
}

void* Arena::allocate(std::size_t bytes, std::size_t align) {
  auto at = reinterpret_cast<char*>(roundUp(reinterpret_cast<std::uintptr_t>(next_), align));
  if (!next_ || at > end_ || bytes > static_cast<std::size_t>(end_ - at)) {
    grow(bytes + align);
    at = reinterpret_cast<char*>(roundUp(reinterpret_cast<std::uintptr_t>(next_), align));
  }
  next_ = at + bytes;
  return at;
}

void Arena::trim() {
  if (blocks_.empty() || !blocks_.back().mapped) return;
  constexpr std::size_t kPage = 4096;
  const auto from = roundUp(reinterpret_cast<std::uintptr_t>(next_), kPage);
  const auto end = reinterpret_cast<std::uintptr_t>(end_);
  if (from < end) madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED);
  next_ = end_;
}

void Arena::grow(std::size_t atLeast) {
  std::size_t size = std::max(nextSize_, atLeast);
  Block b{nullptr, size, false};
  // A smaller block comes from the heap: it would not fill half a huge page.
  if (size >= kHugePage / 2) {
    b.size = roundUp(size, kHugePage);
    b.start = mapHuge(b.size);
    b.mapped = b.start != nullptr;
  }
  if (!b.start) {
    b.size = size;
    b.start = ::operator new(size);
  }
  blocks_.push_back(b);
  next_ = static_cast<char*>(b.start);
  end_ = next_ + b.size;
  nextSize_ = b.size * 2;
}

}  // namespace brenik
