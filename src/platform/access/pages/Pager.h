#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Format.h"
#include "platform/access/pages/Source.h"
#include "util/Arena.h"
#include "util/Notice.h"

namespace brenik::jet {

// One page, kept alive while a caller looks at it.
struct Page {
  std::shared_ptr<const void> owner;
  Bytes bytes;
  std::uint8_t type() const { return bytes.u8(0); }
};

// Reads pages by number with a small cache, so a catalog load touches each page about once.
class Pager {
 public:
  Pager(std::unique_ptr<Source> source, const Format& format);

  const Format& format() const { return *format_; }
  std::uint32_t pageCount() const { return pageCount_; }
  std::uint64_t pagesRead() const { return pagesRead_; }

  // `what` names the structure expected there, for the failure description.
  Page page(std::uint32_t number, const char* what);

  // Pages changed but not yet written; page() shows them. commit() writes them all or none,
  // discard() forgets them.
  std::uint8_t* stage(std::uint32_t number);
  std::uint32_t stageNew();  // a zero page after the last one
  bool staging() const { return !staged_.empty(); }
  bool isStaged(std::uint32_t number) const { return staged_.count(number) != 0; }
  void setNotice(NoticeSink notice) { source_->setNotice(std::move(notice)); }
  void beginChanges() { source_->beginChanges(); }
  void endChanges() { source_->endChanges(); }
  void commit();
  void discard();

 private:
  std::unique_ptr<Source> source_;
  const Format* format_;
  std::uint32_t pageCount_;
  std::uint64_t pagesRead_ = 0;
  struct Slot {
    std::uint32_t number = 0;
    std::shared_ptr<std::vector<std::uint8_t>> data;
  };
  std::array<Slot, 64> cache_{};
  std::uint8_t* newStaged(std::uint32_t number);
  // Looked up on every page read while a change is made; sorted only when written.
  std::unordered_map<std::uint32_t, std::shared_ptr<std::uint8_t>> staged_;
  // Where a change's pages are kept: a large change costs a few faults of huge pages rather
  // than one fault for each of its pages. Pages still looked at keep it alive.
  std::shared_ptr<Arena> stagedMemory_;
  std::uint32_t committedPages_ = 0;
};

}  // namespace brenik::jet
