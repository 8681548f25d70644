#pragma once

// Runs Debian's mdbtools command-line programs on a file and parses what they print, as an
// independent reading of the same database.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brenik::jet::test {

// Empty when the tools are installed, else why not (for GTEST_SKIP).
std::string mdbtoolsMissing();

// The fixture folder, or empty when it is absent.
std::string accessFixtures();
std::vector<std::string> fixtureFiles();  // full paths, sorted
// The Access 2007 and later files (.accdb) of their own folder, when it is there.
std::string accdbFixtures();
std::vector<std::string> accdbFixtureFiles();
// Both: what the reader must read as mdbtools does.
std::vector<std::string> allFixtureFiles();

// Standard output of a command; fails the test when it cannot run.
std::string run(const std::string& command);
std::string quote(const std::string& arg);

// mdb-tables -S -1: every table, system ones too, in catalog order.
std::vector<std::string> mdbTables(const std::string& file);

struct MdbColumn {
  std::string name;
  std::string type;  // as the access backend writes it: "Long Integer", "Text", "Unknown_0012"
  std::string size;  // "50", "18, 0" or ""
  bool notNull = false;
  std::optional<std::string> defaultValue;
};
struct MdbIndex {
  std::string name;                  // "" for the primary key
  std::vector<std::string> columns;  // "col" or "col DESC"
  bool primary = false;
  bool unique = false;
};
struct MdbTable {
  std::vector<MdbColumn> columns;
  std::vector<MdbIndex> indexes;
  bool indexesUnreadable = false;  // mdbtools printed an index without columns
};
// mdb-schema (access backend for columns, mysql backend for indexes), user tables only.
std::map<std::string, MdbTable> mdbSchema(const std::string& file);

// mdb-prop: target ("" for the object) -> property -> text as mdb-prop prints it.
std::map<std::string, std::map<std::string, std::string>> mdbProp(const std::string& file,
                                                                  const std::string& object);

// mdb-export: the header row, then the rows; nulls as "<NULL>", dates as
// "%Y-%m-%d %H:%M:%S", binary in upper-case hex, booleans 1/0.
std::vector<std::vector<std::string>> mdbExport(const std::string& file, const std::string& table);

}  // namespace brenik::jet::test
