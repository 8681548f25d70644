#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/Failure.h"
#include "util/Text.h"

namespace brenik::platform {

[[noreturn]] void throwItemNotFound();

// An ordered collection of named objects, looked up by name ignoring letter case.
// Items are shared so that a caller may keep one while the collection changes. The lookup keys
// are views of the items' own names: an item keeps its name while it is in a collection.
template <class T>
class Collection {
 public:
  using Ptr = std::shared_ptr<T>;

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
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : items_[it->second].get();
  }
  // The item, shared so that it outlives a reload of the collection; fails when absent.
  Ptr ItemPtr(std::string_view name) const {
    const auto it = byName_.find(name);
    if (it == byName_.end()) throwItemNotFound();
    return items_[it->second];
  }

  // A copy of the items: safe to walk while the database (and so this collection) changes.
  std::vector<Ptr> list() const { return items_; }
  typename std::vector<Ptr>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<Ptr>::const_iterator end() const { return items_.end(); }

  // Adds at the end; a second item of the same name is kept but lookups find the first.
  void add(Ptr item) {
    byName_.emplace(item->Name, items_.size());
    items_.push_back(std::move(item));
  }
  void replace(std::string_view name, Ptr item) {
    const auto it = byName_.find(name);
    if (it == byName_.end()) {
      add(std::move(item));
      return;
    }
    const std::size_t pos = it->second;
    byName_.erase(it);
    items_[pos] = std::move(item);
    byName_.emplace(items_[pos]->Name, pos);
  }
  void reserve(std::size_t n) {
    items_.reserve(n);
    byName_.reserve(n);
  }
  bool remove(std::string_view name) {
    const auto it = byName_.find(name);
    if (it == byName_.end()) return false;
    const std::size_t pos = it->second;
    byName_.erase(it);  // before the item, whose name the key views
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
    for (auto& entry : byName_)
      if (entry.second > pos) --entry.second;
    return true;
  }
  void clear() {
    items_.clear();
    byName_.clear();
  }

 private:
  std::vector<Ptr> items_;
  std::unordered_map<std::string_view, std::size_t, CaseInsensitiveHash, CaseInsensitiveEqual>
      byName_;
};

}  // namespace brenik::platform
