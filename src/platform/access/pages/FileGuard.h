#pragma once

#include <string>
#include <vector>

namespace brenik::jet {

// Refuses (with a Failure that says why) to change a database that Access has open: a lock
// file beside it ("Ventas.ldb" for "Ventas.mdb", in any letter case) that holds entries.
void requireNotInUse(const std::string& path);

// The entry Access writes in the lock file while a program has the database open, so that
// Access (on a shared folder, say) sees the file in use while we change it. Removed when this
// goes; the lock file too when we made it and nobody else is in it.
class AccessLockEntry {
 public:
  explicit AccessLockEntry(const std::string& databasePath);
  ~AccessLockEntry();
  AccessLockEntry(const AccessLockEntry&) = delete;
  AccessLockEntry& operator=(const AccessLockEntry&) = delete;

 private:
  std::string lockPath_;
  bool created_ = false;
  std::size_t slot_ = 0;
};

// Copies the database beside itself as "<name>.<yyyymmdd-hhmmss>.bak.mdb" (the extension kept)
// and returns the copy's path. The copy is written under a temporary name, flushed and only
// then given its name, so a backup cut short never carries a backup's name; a copy that cannot
// be made whole (a full disk) is removed and the failure says so. Copies cut short by an earlier
// run that was interrupted are removed first, and said in `removed`.
std::string backUp(const std::string& path, std::vector<std::string>& removed);

}  // namespace brenik::jet
