#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

namespace brenik {

// Memory for many objects that go together (a loaded catalog): handed out in order from a few
// large blocks and given back all at once when the arena goes. A large block is fresh memory
// on huge pages, so filling it costs a handful of page faults rather than one per 4 KiB. Not
// for use by two threads at once. As a memory resource it keeps containers' storage too; what
// they give back is not reused.
class Arena : public std::pmr::memory_resource {
 public:
  // `expected`: about how many bytes will be asked for; the first block is that size.
  explicit Arena(std::size_t expected);
  ~Arena() override;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  void* allocate(std::size_t bytes, std::size_t align);
  // Nothing more is coming: the untouched end of the last block goes back to the system (a huge
  // page partly used is split, its unused part freed). Later allocations take a new block.
  void trim();

 private:
  void* do_allocate(std::size_t bytes, std::size_t align) override {
    return allocate(bytes, align);
  }
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  struct Block {
    void* start;
    std::size_t size;
    bool mapped;
  };
  void grow(std::size_t atLeast);

  std::vector<Block> blocks_;
  std::size_t nextSize_;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

// An allocator over a shared arena, for std::allocate_shared: each object made with it keeps
// the arena alive, and freeing one gives nothing back until the arena goes.
template <class T>
struct ArenaAllocator {
  using value_type = T;
  std::shared_ptr<Arena> arena;

  explicit ArenaAllocator(std::shared_ptr<Arena> a) : arena(std::move(a)) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}

  T* allocate(std::size_t n) { return static_cast<T*>(arena->allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T*, std::size_t) noexcept {}
  template <class U>
  bool operator==(const ArenaAllocator<U>& other) const {
    return arena == other.arena;
  }
};

}  // namespace brenik
