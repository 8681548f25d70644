#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/Failure.h"

namespace brenik::jet {

// New bytes for one place of the file.
struct PageWrite {
  std::uint64_t offset = 0;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// The journal beside a database: the old contents of the pages a change overwrites, kept until
// the change has fully reached the disk, with what identifies the file it was made for.
std::string journalPath(const std::string& databasePath);

// A change that could not be written. The description says what happened and in what state the
// file is; `untouched` is true when the file is exactly as it was before the change.
class WriteFailure : public Failure {
 public:
  WriteFailure(std::string description, bool untouched);
  bool untouched() const { return untouched_; }

 private:
  bool untouched_;
};

// Writes `pages` into the database file `fd` (open for reading and writing, `size` bytes long)
// so that, whatever point a crash stops it at, the file is afterwards either exactly as it was
// or exactly as it is meant to be once recoverJournal has run. The file grows to `newSize` when
// that is larger. `backup` (may be empty) is the copy made before the run's first change, named
// in the journal so that a recovery can point the user to it. Throws WriteFailure when the
// change cannot be made. Returns what the user should know of a change that was made (empty
// when nothing).
std::string writeJournaled(int fd, const std::string& path, std::uint64_t size,
                           const std::vector<PageWrite>& pages, std::uint64_t newSize,
                           const std::string& backup);

// What opening found beside the file.
struct Recovery {
  std::string notice;          // what to tell the user; empty when there was no journal
  bool refuseChanges = false;  // a journal that does not belong to the file was set aside
};

// When a journal beside the file says a change did not finish, puts the old pages back and
// removes the journal; the caller holds the file's exclusive lock. A journal applies only to
// the file state it was made from: every place it would put back must hold either its old or
// its new bytes. One that does not match (a backup restored over the file since) is never
// applied: it is renamed to say so, and the file is not to be changed in this opening. A journal
// cut short belonged to a change that had not touched the file yet: it is only removed. Fails
// (with a description) when the journal cannot be read or the file cannot be put back, so that
// nothing reads a half-changed file.
Recovery recoverJournal(const std::string& databasePath);

}  // namespace brenik::jet
