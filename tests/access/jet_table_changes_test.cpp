// Tables dropped from files made by Access: every reader stops seeing them, the catalog's
// indexes stay whole, and a refusal leaves the file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "FileCopy.h"
#include "Fixtures.h"
#include "MdbTools.h"
#include "ReadersAgree.h"
#include "Refusals.h"
#include "platform/access/changes/IndexChanges.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/changes/TableChanges.h"
#include "platform/access/file/Database.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

using test::joined;
using test::Copy;

// One with rows and indexes (Table2 of testV2000.mdb, 89 columns over two definition pages), one
// with a GUID column; then the file takes further changes as before.
TEST(JetTableChanges, DroppedTablesAreGoneForEveryReader) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("testV2000.mdb");
  {
    Database db = Database::open(c.path);
    dropTable(db, "Table2");
    dropTable(db, "table4");
    EXPECT_EQ(db.findObject("Table2"), nullptr);
    addColumn(db, "Table1", "Después", {ColumnType::Text, 10}, {});
    createIndex(db, "Table3", {"PorB", {{"b"}}});
    EXPECT_EQ(joined(checkDatabase(db).findings), "");
  }
  if (const std::string why = test::mdbtoolsMissing(); !why.empty()) GTEST_SKIP() << why;
  std::vector<std::string> tables;
  for (const std::string& t : test::mdbTables(c.path))
    if (t.rfind("MSys", 0) != 0) tables.push_back(t);
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables, (std::vector<std::string>{"Table1", "Table3"}));
  test::expectReadersAgree(c.path);
}

// A stored query goes with its rows in MSysQueries; the tables it reads stay.
TEST(JetTableChanges, ADroppedQueryIsGoneForEveryReader) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("northwind.mdb");
  {
    Database db = Database::open(c.path);
    ASSERT_NE(db.findObject("Current Product List", objtype::kQuery), nullptr);
    dropTable(db, "Current Product List");
    EXPECT_EQ(db.findObject("Current Product List", objtype::kQuery), nullptr);
    EXPECT_NE(db.findObject("Products"), nullptr);
    EXPECT_EQ(joined(checkDatabase(db).findings), "");
  }
  if (const std::string why = test::mdbtoolsMissing(); !why.empty()) GTEST_SKIP() << why;
  test::expectReadersAgree(c.path);
}

TEST(JetTableChanges, RefusalsLeaveTheFileAsItWas) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const char* file;
    const char* table;
    const char* says;
  } cases[] = {
      {"northwind.mdb", "Orders", "participa en una o más relaciones"},
      {"northwind.mdb", "Categories", "participa en una o más relaciones"},
      {"testV2000.mdb", "MSysObjects", "es del sistema"},
      {"testV2000.mdb", "Nada", "No se encontró la tabla o la consulta de entrada 'Nada'"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.file) + ": " + k.table);
    Copy c(k.file);
    test::expectRefusedUntouched(c.path, [&](Database& db) { dropTable(db, k.table); }, k.says);
  }
}

}  // namespace
}  // namespace brenik::jet
