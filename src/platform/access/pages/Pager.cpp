#include "platform/access/pages/Pager.h"

#include <algorithm>

#include "platform/access/format/Errors.h"

namespace brenik::jet {

Pager::Pager(std::unique_ptr<Source> source, const Format& format)
    : source_(std::move(source)), format_(&format) {
  const std::uint64_t pages = source_->size() / format.pageSize;
  pageCount_ = pages > 0xFFFFFFu ? 0xFFFFFFu : static_cast<std::uint32_t>(pages);
  committedPages_ = pageCount_;
}

Page Pager::page(std::uint32_t number, const char* what) {
  if (number >= pageCount_)
    damaged(
        number, what,
        std::string("la página está ") + kOutsideFile + ", que tiene " + std::to_string(pageCount_) +
            " páginas");
  const std::size_t size = format_->pageSize;
  if (!staged_.empty()) {
    if (const auto it = staged_.find(number); it != staged_.end())
      return Page{it->second, Bytes(it->second->data(), size, number, what)};
  }
  if (const std::uint8_t* all = source_->direct()) {
    ++pagesRead_;
    return Page{nullptr, Bytes(all + std::uint64_t{number} * size, size, number, what)};
  }
  Slot& slot = cache_[number % cache_.size()];
  if (!slot.data || slot.number != number) {
    // The slot's buffer is read into again unless a caller still holds the page it has.
    if (!slot.data || slot.data.use_count() > 1)
      slot.data = std::make_shared<std::vector<std::uint8_t>>(size);
    slot.number = number;
    try {
      source_->read(std::uint64_t{number} * size, slot.data->data(), size);
    } catch (...) {
      slot.data.reset();  // half read: not a page
      throw;
    }
    ++pagesRead_;
  }
  return Page{slot.data, Bytes(slot.data->data(), size, number, what)};
}

std::uint8_t* Pager::stage(std::uint32_t number) {
  if (const auto it = staged_.find(number); it != staged_.end()) return it->second->data();
  const Page current = page(number, "página");
  auto copy = std::make_shared<std::vector<std::uint8_t>>(current.bytes.data(),
                                                          current.bytes.data() + current.bytes.size());
  std::uint8_t* out = copy->data();
  staged_.emplace(number, std::move(copy));
  return out;
}

std::uint32_t Pager::stageNew() {
  if (pageCount_ >= 0xFFFFFFu) fail("La base de datos no puede crecer más: tiene el máximo de páginas");
  const std::uint32_t number = pageCount_++;
  staged_.emplace(number, std::make_shared<std::vector<std::uint8_t>>(format_->pageSize, 0));
  return number;
}

void Pager::commit() {
  if (staged_.empty()) return;
  std::vector<PageWrite> writes;
  writes.reserve(staged_.size());
  const std::uint64_t size = format_->pageSize;
  for (const auto& [number, data] : staged_) writes.push_back({number * size, data->data(), size});
  // In the file's order: the journal and the file are then written front to back.
  std::sort(writes.begin(), writes.end(),
            [](const PageWrite& a, const PageWrite& b) { return a.offset < b.offset; });
  source_->write(writes, std::uint64_t{pageCount_} * size);
  committedPages_ = pageCount_;
  // The cache may hold the old bytes of the pages just written.
  for (Slot& slot : cache_)
    if (slot.data && staged_.count(slot.number)) slot = Slot{};
  staged_.clear();
}

void Pager::discard() {
  staged_.clear();
  pageCount_ = committedPages_;
}

}  // namespace brenik::jet
