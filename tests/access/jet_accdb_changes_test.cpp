// Changes of files made by Access 2007 and later: the fields only they have (attachments,
// multi-valued, calculated, Date/Time Extended) keep their values through the changes of other
// fields and tables, and what would leave them wrong is refused with the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileCopy.h"
#include "Fixtures.h"
#include "ReadersAgree.h"
#include "Refusals.h"
#include "platform/access/changes/DataChanges.h"
#include "platform/access/changes/IndexChanges.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/changes/TableChanges.h"
#include "platform/access/file/Database.h"

namespace brenik::jet {
namespace {

using test::Copy;

// Every value of the table, each as text, row by row.
std::vector<std::string> valuesOf(Database& db, const std::string& table) {
  std::vector<std::string> out;
  const TableDef def = db.tableDef(table);
  for (const Row& r : db.rows(def)) {
    std::string line;
    for (std::size_t i = 0; i < def.columns.size(); ++i)
      line += def.columns[i].name + "=" + (r[i].isNull() ? "(nulo)" : r[i].text()) + "|";
    out.push_back(line);
  }
  return out;
}

// A field no expression names changes, and rows change in it, with every calculated value kept.
TEST(JetAccdbChanges, CalculatedValuesStayWhenAFieldTheyDoNotNameChanges) {
  SKIP_WITHOUT_ACCDB_FIXTURES();
  Copy c("calcFieldTestV2010.accdb");
  {
    Database db = Database::open(c.path);
    const auto calculatedOf = [&](Database& d) {
      std::vector<std::string> out;
      const TableDef now = d.tableDef("Table1");
      for (const Row& r : d.rows(now))
        for (std::size_t i = 0; i < now.columns.size(); ++i)
          if (now.columns[i].calculated) out.push_back(r[i].isNull() ? "(nulo)" : r[i].text());
      return out;
    };
    const std::vector<std::string> before = calculatedOf(db);
    ASSERT_FALSE(before.empty());
    alterColumn(db, "Table1", "City", {ColumnType::Text, 100}, false);
    EXPECT_GT(updateValues(db, "Table1", {{"City", Value("Cádiz")}}, [](const Row&) { return true; }), 0u);
    EXPECT_EQ(calculatedOf(db), before);
    dropColumn(db, "Table1", "City");
    EXPECT_EQ(calculatedOf(db), before);
    EXPECT_EQ(test::joined(checkDatabase(db).findings), "");
  }
  test::expectReadersAgree(c.path);
}

// Access left this table's count of rows one behind (3 for 4): removing every row leaves it at
// zero, not wrapped round to four thousand million, and an index is then made on the table.
TEST(JetAccdbChanges, ACountOfRowsLeftBehindByAccessStaysAtZero) {
  SKIP_WITHOUT_ACCDB_FIXTURES();
  Copy c("calcFieldTestV2010.accdb");
  {
    Database db = Database::open(c.path);
    const TableDef def = db.tableDef("Table1");
    ASSERT_LT(def.rowCount, db.rows(def).size()) << "el archivo ya no es el que se describe";
    EXPECT_EQ(deleteValues(db, "Table1", [](const Row&) { return true; }), 4u);
    EXPECT_EQ(db.tableDef("Table1").rowCount, 0u);
    createIndex(db, "Table1", {"PorCiudad", {{"City"}}});
  }
  test::expectReadersAgree(c.path);
}

TEST(JetAccdbChanges, NewKindsOfFieldKeepTheirValuesWhenOthersChange) {
  SKIP_WITHOUT_ACCDB_FIXTURES();
  struct Case {
    const char* file;
    const char* column;  // a plain field of Table1, indexed by the change
  } cases[] = {
      {"complexDataTestV2007.accdb", "id"},  // version history, multi-valued, attachments
      {"calcFieldTestV2010.accdb", "ID"},    // calculated fields
      {"extDateTestV2019.accdb", "ID"},      // Date/Time Extended
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    Copy c(k.file);
    {
      Database db = Database::open(c.path);
      std::vector<std::string> before = valuesOf(db, "Table1");
      addColumn(db, "Table1", "Nuevo", {ColumnType::Long}, {});
      createIndex(db, "Table1", {"PorCampo", {{k.column}}});
      std::vector<std::string> after = valuesOf(db, "Table1");
      ASSERT_EQ(after.size(), before.size());
      for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i] + "Nuevo=(nulo)|");
      EXPECT_EQ(test::joined(checkDatabase(db).findings), "");
    }
    // A backup of an .accdb keeps its extension.
    bool backup = false;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(c.path).parent_path()))
      backup = backup || e.path().filename().string().ends_with(".bak.accdb");
    EXPECT_TRUE(backup);
    test::expectReadersAgree(c.path);
  }
}

// Access 2010 and later key text in version 1 of the General order: the catalog's names, and the
// text fields they make, which a new field of such a file takes too.
TEST(JetAccdbChanges, TextOfAccess2010IsKeyedInItsOrder) {
  SKIP_WITHOUT_ACCDB_FIXTURES();
  Copy c("testV2010.accdb");
  {
    Database db = Database::open(c.path);
    createTable(db, "Campañas", {{"Id", {ColumnType::Long, 0, false, true}, {}},
                                 {"Nombre", {ColumnType::Text, 50}, {}}});
    createIndex(db, "Campañas", {"PorNombre", {{"Nombre"}}, true});
    for (const char* name : {"Ñandú", "ñu", "Über", "co-op", "Æsir", "straße", "Zoë"})
      insertValues(db, "Campañas", {{"Nombre", Value(name)}});
    createIndex(db, "Table1", {"PorA", {{"A", true}}});
    const TableDef def = db.tableDef("Campañas");
    EXPECT_EQ(def.columns[static_cast<std::size_t>(def.findColumn("Nombre"))].sortVersion, 1);
    EXPECT_EQ(test::joined(checkDatabase(db).findings), "");
    dropTable(db, "Campañas");
    EXPECT_EQ(test::joined(checkDatabase(db).findings), "");
  }
  test::expectReadersAgree(c.path);
}

TEST(JetAccdbChanges, WhatWouldLeaveThemWrongIsRefused) {
  SKIP_WITHOUT_ACCDB_FIXTURES();
  const auto all = [](const Row&) { return true; };
  constexpr const char* kHidden = "campos de datos adjuntos o multivalor";
  constexpr const char* kCalculated = "tiene campos calculados";
  struct Case {
    const char* file;
    const char* says;
    std::function<void(Database&)> change;
  } cases[] = {
      {"complexDataTestV2007.accdb", kHidden, [](Database& db) { dropTable(db, "Table1"); }},
      {"complexDataTestV2007.accdb", kHidden, [](Database& db) { dropColumn(db, "Table1", "attach-data"); }},
      {"complexDataTestV2007.accdb", kHidden,
       [](Database& db) { alterColumn(db, "Table1", "multi-value-data", {ColumnType::Long}, false); }},
      {"complexDataTestV2007.accdb", kHidden, [](Database& db) { insertValues(db, "Table1", {{"id", Value("x")}}); }},
      {"complexDataTestV2007.accdb", kHidden, [&](Database& db) { deleteValues(db, "Table1", all); }},
      {"calcFieldTestV2010.accdb", kCalculated, [](Database& db) { dropColumn(db, "Table1", "FirstName"); }},
      {"calcFieldTestV2010.accdb", kCalculated,
       [](Database& db) { alterColumn(db, "Table1", "Salary", {ColumnType::Double}, false); }},
      {"calcFieldTestV2010.accdb", kCalculated, [](Database& db) { insertValues(db, "Table1", {{"ID", Value(99)}}); }},
      {"calcFieldTestV2010.accdb", kCalculated,
       [&](Database& db) { updateValues(db, "Table1", {{"FirstName", Value("Ana")}}, all); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.file) + ": " + k.says);
    Copy c(k.file);
    test::expectRefusedUntouched(c.path, k.change, k.says);
  }
}

}  // namespace
}  // namespace brenik::jet
