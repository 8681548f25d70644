#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brenik::jet {

// New bytes for one place of the file.
struct PageWrite {
  std::uint64_t offset = 0;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// The journal beside a database: the old contents of the pages a change overwrites, kept until
// the change has fully reached the disk.
std::string journalPath(const std::string& databasePath);

// Writes `pages` into the database file `fd` (open for reading and writing, `size` bytes long)
// so that, whatever point a crash stops it at, the file is afterwards either exactly as it was
// or exactly as it is meant to be once recoverJournal has run. The file grows to `newSize` when
// that is larger. A failure (a full disk, say) leaves the file as it was and throws a Failure.
void writeJournaled(int fd, const std::string& path, std::uint64_t size,
                    const std::vector<PageWrite>& pages, std::uint64_t newSize);

// When a journal beside the file says a change did not finish, puts the old pages back and
// removes the journal. A journal cut short belonged to a change that had not touched the file
// yet: it is only removed. Returns whether there was a journal. Fails (with a description)
// when the file cannot be put back, so that nothing reads a half-changed file.
bool recoverJournal(const std::string& databasePath);

// Test seam: called with the step's name before every step that reaches the disk, so that a
// test can stop the program at each of them, or make the step fail as the disk would (the hook
// returns an errno value; 0 lets the step run).
void setDiskStepHook(std::function<int(const char* step)> hook);

}  // namespace brenik::jet
