#pragma once

#include <string>
#include <vector>

#include "platform/access/Database.h"

namespace brenik::jet {

// Walks a Jet 4 database and checks its structure: the global usage map against the pages in
// use, each table's definition, usage maps, data pages, rows, overflow rows and long values,
// and every index against its table's rows. Returns what is wrong, one Spanish sentence each
// naming the table, page or row; empty when the file is sound. A damaged file gives findings,
// never a crash or a hang. Jet 3 and .accdb files are not checked: that is a failure.
std::vector<std::string> checkDatabase(Database& db);

}  // namespace brenik::jet
