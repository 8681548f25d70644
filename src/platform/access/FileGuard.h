#pragma once

#include <string>

namespace brenik::jet {

// Refuses (with a Failure that says why) to change a database that Access has open: a lock
// file beside it ("Ventas.ldb" for "Ventas.mdb") that holds entries.
void requireNotInUse(const std::string& path);

// Copies the database beside itself as "<name>.<yyyymmdd-hhmmss>.bak.mdb" (the extension kept)
// and returns the copy's path. A copy that cannot be made whole (a full disk) is removed and
// the failure says so.
std::string backUp(const std::string& path);

}  // namespace brenik::jet
