#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/access/format/Bytes.h"
#include "platform/access/format/Format.h"
#include "platform/access/pages/Journal.h"
#include "util/Notice.h"

namespace brenik::jet {

// Where the bytes of a database come from: a file read page by page, or a memory buffer.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t size() const = 0;
  // Copies [offset, offset + length) into out; the range lies inside size().
  virtual void read(std::uint64_t offset, std::uint8_t* out, std::size_t length) = 0;
  // The bytes in place when the source holds them all (memory), else null.
  virtual const std::uint8_t* direct() const { return nullptr; }
  // Before the first change: fails (with why) when the source must not be changed now, so that
  // nothing is read for a change that could not be written.
  virtual void beginChanges() {}
  // No change is coming after all: when none was written, others may change the source again.
  virtual void endChanges() {}
  // Writes the pages so that either all of them reach the source or none does; the source
  // grows to newSize when that is larger.
  virtual void write(const std::vector<PageWrite>& pages, std::uint64_t newSize) = 0;
  // Where to say things the user should know of, such as the backup a first change makes.
  virtual void setNotice(NoticeSink) {}
};

// Opens a file for page reads (writing opens it again when the first change comes), sharing it
// with other readers and waiting a little for a writer elsewhere (see FileLock). A change that
// a crash left half made is undone first, and said to `notice`. Failures describe the path in
// Spanish.
std::unique_ptr<Source> fileSource(const std::string& path, NoticeSink notice = {});
std::unique_ptr<Source> memorySource(std::vector<std::uint8_t> bytes);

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
  std::map<std::uint32_t, std::shared_ptr<std::vector<std::uint8_t>>> staged_;
  std::uint32_t committedPages_ = 0;
};

}  // namespace brenik::jet
