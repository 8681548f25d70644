#pragma once

// Three independent readings of one file: our reader, Debian's mdbtools and the npm package
// mdb-reader. What the writer writes must read the same in all three.

#include <string>

#include "platform/access/file/Database.h"

namespace brenik::jet::test {

// Opens the file with our reader and expects the structure checker to find nothing, and
// mdbtools and mdb-reader to read the same tables, columns (names, types, sizes) and rows.
// A reader that cannot run here fails the test with its reason: both are dependencies.
void expectReadersAgree(const std::string& path);

// mdb-tables' tables, system ones too, in any order: mdbtools lists a catalog row moved to an
// overflow page where it now lives (complexDataTestV2007.accdb), our reader where it was first.
void expectTablesAsMdbtools(Database& db, const std::string& path);
// mdb-schema's columns (names, types, sizes, required, defaults) of every user table.
void expectColumnsAsMdbtools(Database& db, const std::string& path);
// mdb-export's rows of every table, in any order.
void expectRowsAsMdbtools(Database& db, const std::string& path);
// mdb-reader's columns and rows of every table.
void expectSameAsMdbReader(Database& db, const std::string& path);

// Empty when mdb-reader can run (it is installed into the build folder on first use), else why not.
std::string mdbReaderMissing();

}  // namespace brenik::jet::test
