#include "platform/access/pages/Pager.h"

#include <algorithm>
#include <cstring>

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
      return Page{it->second, Bytes(it->second.get(), size, number, what)};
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

std::uint8_t* Pager::newStaged(std::uint32_t number) {
  if (!stagedMemory_) stagedMemory_ = std::make_shared<Arena>(std::size_t{64} << 10);
  auto* bytes = static_cast<std::uint8_t*>(stagedMemory_->allocate(format_->pageSize, 64));
  staged_.emplace(number, std::shared_ptr<std::uint8_t>(stagedMemory_, bytes));
  return bytes;
}

std::uint8_t* Pager::stage(std::uint32_t number) {
  if (const auto it = staged_.find(number); it != staged_.end()) return it->second.get();
  const Page current = page(number, "página");
  std::uint8_t* out = newStaged(number);
  std::memcpy(out, current.bytes.data(), current.bytes.size());
  return out;
}

std::uint32_t Pager::stageNew() {
  if (pageCount_ >= 0xFFFFFFu) fail("La base de datos no puede crecer más: tiene el máximo de páginas");
  const std::uint32_t number = pageCount_++;
  std::memset(newStaged(number), 0, format_->pageSize);
  return number;
}

void Pager::commit() {
  if (staged_.empty()) return;
  std::vector<PageWrite> writes;
  writes.reserve(staged_.size());
  const std::uint64_t size = format_->pageSize;
  for (const auto& [number, data] : staged_) writes.push_back({number * size, data.get(), size});
  // In the file's order: the journal and the file are then written front to back.
  std::sort(writes.begin(), writes.end(),
            [](const PageWrite& a, const PageWrite& b) { return a.offset < b.offset; });
  source_->write(writes, std::uint64_t{pageCount_} * size);
  committedPages_ = pageCount_;
  // The cache may hold the old bytes of the pages just written.
  for (Slot& slot : cache_)
    if (slot.data && staged_.count(slot.number)) slot = Slot{};
  staged_.clear();
  stagedMemory_.reset();
}

void Pager::discard() {
  staged_.clear();
  stagedMemory_.reset();
  pageCount_ = committedPages_;
}

}  // namespace brenik::jet
