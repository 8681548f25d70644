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
struct CheckReport {
  std::vector<std::string> findings;  // past a thousand, a last line says how many more
  std::size_t problems = 0;           // all of them
  // What could not be checked, though nothing is known to be wrong with it (an index key this
  // program cannot compute).
  std::vector<std::string> notes;
};
CheckReport checkDatabase(Database& db);

}  // namespace brenik::jet
