#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "util/Failure.h"
#include "util/Text.h"

namespace brenik::platform {

[[noreturn]] void throwItemNotFound();

// An ordered collection of named objects, looked up by name ignoring letter case.
// Items are shared so that a caller may keep one while the collection changes. A catalog holds
// tens of thousands of these collections, most of a handful of items, so a small one is
// searched in order and a larger one keeps an open-addressing table of positions (one
// allocation, no per-item node). The table reads the items' own names: an item keeps its name
// while it is in a collection. A loaded catalog keeps its lists in the memory it loads into.
template <class T>
class Collection {
 public:
  using Ptr = std::shared_ptr<T>;

  Collection() = default;
  explicit Collection(std::pmr::memory_resource* memory) : items_(memory), slots_(memory) {}

  int Count() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }

  T& Item(int index) const {
    if (index < 0 || index >= Count()) throwItemNotFound();
    return *items_[static_cast<std::size_t>(index)];
  }
  T& Item(std::string_view name) const {
    T* found = Find(name);
    if (!found) throwItemNotFound();
    return *found;
  }
  T* Find(std::string_view name) const {
    const std::size_t at = position(name);
    return at == kNone ? nullptr : items_[at].get();
  }
  // The item, shared so that it outlives a reload of the collection; fails when absent.
  Ptr ItemPtr(std::string_view name) const {
    Ptr found = FindPtr(name);
    if (!found) throwItemNotFound();
    return found;
  }
  // The same, or nullptr when absent.
  Ptr FindPtr(std::string_view name) const {
    const std::size_t at = position(name);
    return at == kNone ? nullptr : items_[at];
  }

  // A copy of the items: safe to walk while the database (and so this collection) changes.
  std::vector<Ptr> list() const { return {items_.begin(), items_.end()}; }
  typename std::pmr::vector<Ptr>::const_iterator begin() const { return items_.begin(); }
  typename std::pmr::vector<Ptr>::const_iterator end() const { return items_.end(); }

  // Adds at the end; a second item of the same name is kept but lookups find the first.
  void add(Ptr item) {
    items_.push_back(std::move(item));
    if (items_.size() > kLinear || !slots_.empty()) index(items_.size() - 1);
  }
  // Adds `count` objects of one block from position `first`, each shared with the block: a
  // table's columns cost one allocation, not one each.
  void adopt(const std::shared_ptr<T[]>& block, std::size_t first, std::size_t count) {
    reserve(items_.size() + count);
    for (std::size_t i = first; i < first + count; ++i) add(Ptr(block, &block[i]));
  }
  void replace(std::string_view name, Ptr item) {
    const std::size_t at = position(name);
    if (at == kNone) {
      add(std::move(item));
      return;
    }
    const bool sameName = equalsIgnoreCase(items_[at]->Name, item->Name);
    items_[at] = std::move(item);
    if (!sameName) rebuild();
  }
  void reserve(std::size_t n) {
    items_.reserve(n);
    n = std::max(n, items_.size());
    if (n > kLinear && slots_.size() < 2 * n) {
      std::size_t size = 16;
      for (shift_ = 60; size < 2 * n; --shift_) size *= 2;
      slots_.assign(size, 0);
      for (std::size_t i = 0; i < items_.size(); ++i) index(i);
    }
  }
  bool remove(std::string_view name) {
    const std::size_t at = position(name);
    if (at == kNone) return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
    rebuild();
    return true;
  }
  void clear() {
    items_.clear();
    slots_.clear();
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  static constexpr std::size_t kLinear = 16;  // up to this many items, no table

  std::size_t position(std::string_view name) const {
    if (slots_.empty()) {
      for (std::size_t i = 0; i < items_.size(); ++i)
        if (equalsIgnoreCase(items_[i]->Name, name)) return i;
      return kNone;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = home(name);; s = (s + 1) & mask) {
      const std::uint32_t slot = slots_[s];
      if (slot == 0) return kNone;
      if (equalsIgnoreCase(items_[slot - 1]->Name, name)) return slot - 1;
    }
  }
  // The first slot to try: the top bits of the mixed hash, since names that share a prefix
  // (Campo01, Campo02, ...) can share the low bits of the hash itself.
  std::size_t home(std::string_view name) const {
    return static_cast<std::size_t>(
        (static_cast<std::uint64_t>(CaseInsensitiveHash{}(name)) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  // Enters item `i` in the table, growing it to keep it at most half full; a name already
  // there keeps its first item.
  void index(std::size_t i) {
    if (2 * items_.size() > slots_.size()) {
      reserve(items_.size() < 16 ? 16 : items_.size() * 2);
      return;  // reserve entered every item, this one included
    }
    const std::size_t mask = slots_.size() - 1;
    const std::string_view name = items_[i]->Name;
    for (std::size_t s = home(name);; s = (s + 1) & mask) {
      const std::uint32_t slot = slots_[s];
      if (slot == 0) {
        slots_[s] = static_cast<std::uint32_t>(i + 1);
        return;
      }
      if (equalsIgnoreCase(items_[slot - 1]->Name, name)) return;
    }
  }
  void rebuild() {
    slots_.clear();
    if (items_.size() > kLinear) reserve(items_.size());
  }

  std::pmr::vector<Ptr> items_;
  std::pmr::vector<std::uint32_t> slots_;  // item position + 1; 0 is an empty slot
  unsigned shift_ = 60;               // 64 less the bits of a slot number
};

}  // namespace brenik::platform
