#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

}  // namespace brenik::jet
