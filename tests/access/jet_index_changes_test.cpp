// Indexes made and dropped on files made by Access: every reader sees them as they are meant,
// each tree holds the keys of its rows, and a refusal leaves the file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <tuple>

#include "FileCopy.h"
#include "Fixtures.h"
#include "MdbTools.h"
#include "ReadersAgree.h"
#include "Refusals.h"
#include "platform/access/changes/IndexChanges.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/file/Database.h"
#include "platform/access/format/Bytes.h"
#include "platform/access/write/TableDefImage.h"
#include "util/Text.h"
#include "util/Failure.h"

namespace brenik::jet {
namespace {

using test::joined;
namespace fs = std::filesystem;
using test::bytesOf;
using test::Copy;

// The indexes of `table` as mdb-schema lists them: "name: col, col DESC" with "unique" or
// "primary" in front where they are.
std::vector<std::string> mdbtoolsIndexes(const std::string& path, const std::string& table) {
  std::vector<std::string> out;
  auto schema = test::mdbSchema(path);
  for (const test::MdbIndex& x : schema[table].indexes) {
    std::string line = x.primary ? "primary " : x.unique ? "unique " : "";
    line += x.name + ":";
    for (const std::string& c : x.columns) line += " " + c;
    out.push_back(line);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(JetIndexChanges, MadeAndDroppedIndexesReadBackEverywhere) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("testV2000.mdb");
  {
    Database db = Database::open(c.path);
    createIndex(db, "Table1", {"PorD", {{"D"}}});
    createIndex(db, "Table1", {"Único", {{"A", true}, {"B"}}, false, true});
    createIndex(db, "Table1", {"Cliente ñ", {{"C"}}, false, false, false, true});
    dropIndex(db, "Table1", "PorD");
    // The file's own, made by Access: an index and the primary key.
    dropIndex(db, "Table1", "B");
    dropIndex(db, "Table1", "PrimaryKey");
    createIndex(db, "Table1", {"Clave", {{"E"}}, true});
    createIndex(db, "Table1", {"AAA", {{"F", true}}, false, false, true});
    // An index on a column changed later is rebuilt with it.
    alterColumn(db, "Table1", "F", {ColumnType::Text, 20}, false);
    EXPECT_EQ(joined(checkDatabase(db).findings), "");
    std::vector<std::string> ours;
    for (const Index& x : db.tableDef("Table1").indexes) {
      std::string line = x.name + ":";
      for (const IndexColumn& k : x.columns) line += " " + k.name + (k.ascending ? "" : " DESC");
      line += x.primaryKey() ? " (clave)" : x.unique() ? " (único)" : "";
      line += x.required() ? " (obligatorio)" : "";
      line += x.ignoreNulls() ? " (sin nulos)" : "";
      ours.push_back(line);
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"AAA: F DESC (obligatorio)", "Clave: E (clave) (obligatorio)",
                                              "Cliente ñ: C (sin nulos)", "Único: A DESC B (único)"}));
  }
  if (const std::string why = test::mdbtoolsMissing(); !why.empty()) GTEST_SKIP() << why;
  // mdb-schema names a primary key by no name.
  EXPECT_EQ(mdbtoolsIndexes(c.path, "Table1"),
            (std::vector<std::string>{"AAA: F DESC", "Cliente ñ: C", "primary : E",
                                      "unique Único: A DESC B"}))
      << "mdbtools";
  test::expectReadersAgree(c.path);
}

// The counts a new index keeps in the definition, as Access keeps them: every row of the table
// (those an index that ignores nulls leaves out included) and the distinct keys it holds.
TEST(JetIndexChanges, ANewIndexCountsTheRowsAndItsDistinctKeys) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("northwind.mdb");
  Database db = Database::open(c.path);
  createIndex(db, "Customers", {"PorPaís", {{"Country"}}});
  createIndex(db, "Customers", {"PorRegión", {{"Region"}}, false, false, false, true});
  const TableDef def = db.tableDef("Customers");
  const TableDefImage image = readTableDefImage(db.pager(), def.page);
  for (const auto& [index, column, ignoresNulls] :
       {std::tuple<const char*, const char*, bool>{"PorPaís", "Country", false},
        {"PorRegión", "Region", true}}) {
    SCOPED_TRACE(index);
    const auto x = std::find_if(def.indexes.begin(), def.indexes.end(),
                                [&](const Index& i) { return i.name == index; });
    ASSERT_NE(x, def.indexes.end());
    std::set<std::string> keys;
    bool nulls = false;
    const auto at = static_cast<std::size_t>(def.findColumn(column));
    const std::vector<Row> rows = db.rows(def);
    for (const Row& r : rows) {
      if (r[at].isNull()) nulls = true;
      else keys.insert(upper(r[at].text()));
    }
    const ByteString& counts = image.indexCounts[x->realIndex];
    EXPECT_EQ(le32(counts.data()), rows.size());
    EXPECT_EQ(le32(counts.data() + 4), keys.size() + (nulls && !ignoresNulls ? 1 : 0));
  }
}

TEST(JetIndexChanges, RefusalsLeaveTheFileAsItWas) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const char* file;
    std::function<void(Database&)> refused;
    const char* says;
  } cases[] = {
      {"testV2000.mdb", [](Database& db) { createIndex(db, "Table1", {"b", {{"C"}}}); },
       "Ya existe el índice 'B'"},
      {"testV2000.mdb", [](Database& db) { createIndex(db, "Table1", {"X", {{"Nada"}}}); },
       "No se encontró el campo 'Nada'"},
      {"testV2000.mdb", [](Database& db) { createIndex(db, "Table1", {"X", {}}); }, "de 1 a 10"},
      {"testV2000.mdb", [](Database& db) { createIndex(db, "Table1", {"X", {{"C"}, {"c"}}}); },
       "dos veces"},
      {"testV2000.mdb", [](Database& db) { dropIndex(db, "Table1", "Nada"); },
       "No existe el índice 'Nada'"},
      {"northwind.mdb",
       [](Database& db) { createIndex(db, "Categories", {"Nota", {{"Description"}}}); },
       "su tipo no admite índices"},
      // Access left its index numbers apart from its physical indexes' (an index dropped).
      {"delColTestV2000.mdb",
       [](Database& db) { createIndex(db, "Table1", {"Nuevo", {{"id"}}}); },
       "tiene índices numerados de un modo que este programa todavía no cambia"},
      {"delColTestV2000.mdb", [](Database& db) { dropIndex(db, "Table1", "id2"); },
       "tiene índices numerados de un modo que este programa todavía no cambia"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.file) + ": " + k.says);
    Copy c(k.file);
    test::expectRefusedUntouched(c.path, k.refused, k.says);
  }
}

// A primary key, or an index that disallows nulls, refuses rows that hold one; a second primary
// key is refused as such.
TEST(JetIndexChanges, NullsAndASecondPrimaryKeyAreRefused) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("testV2000.mdb");
  Database db = Database::open(c.path);
  dropIndex(db, "Table1", "PrimaryKey");
  addColumn(db, "Table1", "Vacía", {ColumnType::Long}, {});
  for (const IndexSpec& spec : {IndexSpec{"PK", {{"Vacía"}}, true},
                                IndexSpec{"X", {{"A"}, {"Vacía"}}, false, false, true}}) {
    SCOPED_TRACE(spec.name);
    try {
      createIndex(db, "Table1", spec);
      ADD_FAILURE() << "no se rechazó";
    } catch (const Failure& f) {
      EXPECT_NE(f.description().find("no puede contener un valor nulo"), std::string::npos)
          << f.description();
    }
  }
  // Every row gets 5: a unique index on it would hold the key twice.
  addColumn(db, "Table1", "Cinco", {ColumnType::Long}, ColumnProperties{true, "5"});
  const auto before = bytesOf(c.path);
  try {
    createIndex(db, "Table1", {"X", {{"Cinco"}}, false, true});
    ADD_FAILURE() << "no se rechazó";
  } catch (const Failure& f) {
    EXPECT_NE(f.description().find("valores duplicados"), std::string::npos) << f.description();
  }
  EXPECT_EQ(bytesOf(c.path), before);
  createIndex(db, "Table1", {"PK", {{"A"}}, true});
  try {
    createIndex(db, "Table1", {"Otra", {{"B"}}, true});
    ADD_FAILURE() << "no se rechazó";
  } catch (const Failure& f) {
    EXPECT_NE(f.description().find("Ya existe una clave principal"), std::string::npos);
  }
  EXPECT_EQ(joined(checkDatabase(db).findings), "");
}

}  // namespace
}  // namespace brenik::jet
