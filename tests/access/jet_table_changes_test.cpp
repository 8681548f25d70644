// Tables created in and dropped from files made by Access: every reader sees them as made or
// stops seeing them, the catalog's indexes stay whole, and a refusal leaves the file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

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

// The access-control rows (SID, rights, inheritable) of the catalog object `id`.
std::multiset<std::string> accessRows(Database& db, std::int32_t id) {
  const TableDef aces = db.tableDef("MSysACEs");
  const int object = aces.findColumn("ObjectId"), sid = aces.findColumn("SID"),
            acm = aces.findColumn("ACM"), inheritable = aces.findColumn("FInheritable");
  std::multiset<std::string> out;
  for (const Row& r : db.rows(aces))
    if (r[static_cast<std::size_t>(object)].number() == id)
      out.insert(r[static_cast<std::size_t>(sid)].text() + " " +
                 r[static_cast<std::size_t>(acm)].text() + " " +
                 r[static_cast<std::size_t>(inheritable)].text());
  return out;
}

// Every kind of field the writer makes, with properties, under Spanish names.
const std::vector<NewColumn> kCampañas = {
    {"Id", {ColumnType::Long, 0, false, true}, {}},
    {"Título", {ColumnType::Text, 50}, {true, "\"sin título\"", true}},
    {"Código", {ColumnType::Text, 4, true}, {}},
    {"Notas", {ColumnType::Memo}, {}},
    {"Importe", {ColumnType::Money}, {std::nullopt, "0", false}},
    {"Ratio", {ColumnType::Double}, {}},
    {"Cuándo", {ColumnType::DateTime}, {}},
    {"Activa", {ColumnType::Boolean}, {}},
    {"Clave", {ColumnType::Guid}, {}},
    {"Huella", {ColumnType::Binary, 16}, {}},
    {"Foto", {ColumnType::Ole}, {}},
    {"Pocos", {ColumnType::Byte}, {}},
    {"Medio", {ColumnType::Integer}, {}},
    {"Simple", {ColumnType::Single}, {}},
};

// On a file Access made and on an empty one: the table, its fields, their properties and its
// access rights read as Access would have made them, by every reader; it takes indexes and
// fields as any table, and it can be dropped and made again.
TEST(JetTableChanges, NewTablesReadAsMadeForEveryReader) {
  SKIP_WITHOUT_FIXTURES();
  for (const char* file : {"northwind.mdb", "emptyV2000.mdb"}) {
    SCOPED_TRACE(file);
    Copy c(file);
    {
      Database db = Database::open(c.path);
      createTable(db, "Campañas", kCampañas);
      createTable(db, "Países", {{"País", {ColumnType::Text, 30}, {true, {}, false}}});
      createIndex(db, "Campañas", {"PrimaryKey", {{"Id"}}, true});
      createIndex(db, "Países", {"PorPaís", {{"País", true}}, false, true});
      addColumn(db, "Países", "Capital", {ColumnType::Text, 40}, {});

      const CatalogObject* o = db.findObject("campañas");
      ASSERT_NE(o, nullptr);
      const TableDef def = db.tableDef(o->tablePage());
      ASSERT_EQ(def.columns.size(), kCampañas.size());
      for (std::size_t i = 0; i < kCampañas.size(); ++i) {
        EXPECT_EQ(def.columns[i].name, kCampañas[i].name);
        EXPECT_EQ(def.columns[i].kind(), kCampañas[i].spec.type);
      }
      EXPECT_TRUE(def.columns[0].autoNumber());
      EXPECT_EQ(def.columns[1].length, 100);
      EXPECT_TRUE(def.columns[2].fixed());
      EXPECT_EQ(o->properties.value("Título", "DefaultValue").text(), "\"sin título\"");
      EXPECT_TRUE(o->properties.value("Título", "Required").boolean());
      EXPECT_TRUE(o->properties.value("Título", "AllowZeroLength").boolean());
      EXPECT_EQ(o->properties.value("Importe", "DefaultValue").text(), "0");
      EXPECT_EQ(joined(checkDatabase(db).findings), "");

      // The rights every table Access made in the file has (none in an empty file: those its
      // Tables container passes on, with the creator's given to the owner).
      if (const CatalogObject* made = db.findObject("Customers"))
        EXPECT_EQ(accessRows(db, o->id), accessRows(db, made->id));
      else
        EXPECT_EQ(accessRows(db, o->id).size(), 3u);
    }
    test::expectReadersAgree(c.path);
    {
      Database db = Database::open(c.path);
      dropTable(db, "Campañas");
      createTable(db, "Campañas", kCampañas);
      EXPECT_EQ(joined(checkDatabase(db).findings), "");
    }
  }
}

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

// A stored query goes with its rows in MSysQueries, a link to another database's table alone;
// the tables the query reads, and the one linked to, stay.
TEST(JetTableChanges, ADroppedQueryOrLinkIsGoneForEveryReader) {
  SKIP_WITHOUT_FIXTURES();
  const struct {
    const char* file;
    const char* dropped;
    int kind;
    const char* kept;
  } cases[] = {{"northwind.mdb", "Current Product List", objtype::kQuery, "Products"},
               {"odbcLinkerTestV2007.accdb", "Ordrar", objtype::kLinkedOdbc, "Lokal"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.dropped);
    if (std::string(k.file).ends_with(".accdb")) SKIP_WITHOUT_ACCDB_FIXTURES();
    Copy c(k.file);
    {
      Database db = Database::open(c.path);
      ASSERT_NE(db.findObject(k.dropped, k.kind), nullptr);
      dropTable(db, k.dropped);
      EXPECT_EQ(db.findObject(k.dropped, k.kind), nullptr);
      EXPECT_NE(db.findObject(k.kept), nullptr);
      EXPECT_EQ(joined(checkDatabase(db).findings), "");
    }
    if (const std::string why = test::mdbtoolsMissing(); !why.empty()) GTEST_SKIP() << why;
    test::expectReadersAgree(c.path);
  }
}

TEST(JetTableChanges, RefusedNewTablesLeaveTheFileAsItWas) {
  SKIP_WITHOUT_FIXTURES();
  const NewColumn id{"Id", {ColumnType::Long}, {}};
  struct Case {
    const char* table;
    std::vector<NewColumn> columns;
    const char* says;
  } cases[] = {
      {"customers", {id}, "La tabla 'Customers' ya existe."},
      {"Invoices", {id}, "La tabla 'Invoices' ya existe."},  // a query
      {"MSysObjects", {id}, "ya existe"},
      {"Con.punto", {id}, "El nombre de tabla 'Con.punto' no es válido."},
      {"Vacía", {}, "La tabla 'Vacía' no tiene campos."},
      {"Doble", {id, {"ID", {ColumnType::Text, 5}, {}}}, "El campo 'ID' ya existe en la tabla 'Doble'."},
      {"Grande", {{"T", {ColumnType::Text, 300}, {}}}, "no es válido para un campo de texto"},
      {"Dos", {{"A", {ColumnType::Long, 0, false, true}, {}}, {"B", {ColumnType::Long, 0, false, true}, {}}},
       "ya tiene el campo autonumérico 'A'"},
      {"Decimal", {{"D", {ColumnType::Numeric, 0, false, false, 0, 0}, {}}},
       "no son válidas para un campo Decimal"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.table);
    Copy c("northwind.mdb");
    test::expectRefusedUntouched(c.path, [&](Database& db) { createTable(db, k.table, k.columns); }, k.says);
  }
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
