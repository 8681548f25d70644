// Field changes on copies of files Access made, read back by this reader and by mdbtools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Fixtures.h"
#include "ReadersAgree.h"
#include "platform/access/Database.h"
#include "platform/access/SchemaChanges.h"
#include "ui/TempDir.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

namespace fs = std::filesystem;
using test::fixture;

struct Copy {
  brenik::test::TempDir dir;
  std::string path;
  explicit Copy(const std::string& name) : path((dir.path() / name).string()) {
    fs::copy_file(fixture(name), path);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  }
};

// A required text column with a default is filled in on the existing rows; a memo column reads
// null on them. mdbtools reads the new definition, rows and properties.
TEST(JetChanges, AddedColumnsReadBackEverywhere) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("testV2000.mdb");
  {
    Database db = Database::open(c.path);
    addColumn(db, "Table1", "Nuevo", ColumnSpec{ColumnType::Text, 40, false, false},
              ColumnProperties{true, std::string("\"x\"")});
    addColumn(db, "Table1", "Notas", ColumnSpec{ColumnType::Memo, 0, false, false}, {});
  }
  Database db = Database::open(c.path);
  const TableDef def = db.tableDef("Table1");
  ASSERT_EQ(def.columns.size(), 11u);
  EXPECT_EQ(def.columns[9].name, "Nuevo");
  EXPECT_EQ(def.columns[10].kind(), ColumnType::Memo);
  for (const Row& r : db.rows(def)) {
    EXPECT_EQ(r[9], Value("x"));
    EXPECT_TRUE(r[10].isNull());
  }
  const auto schema = test::mdbSchema(c.path);
  ASSERT_EQ(schema.at("Table1").columns.size(), 11u);
  EXPECT_EQ(schema.at("Table1").columns[9].type, "Text");
  EXPECT_TRUE(schema.at("Table1").columns[9].notNull);
  EXPECT_EQ(test::mdbProp(c.path, "Table1").at("Nuevo").at("DefaultValue"), "\"x\"");
  const auto rows = test::mdbExport(c.path, "Table1");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][9], "x");
  test::expectReadersAgree(c.path);
}

}  // namespace
}  // namespace brenik::jet
