// Relations made and taken out on files made by Access: what the writer keeps (the rows of
// MSysRelationships, the indexes on both tables and the numbers that tie them) is what Access
// kept for the same relations, every reader reads the file, and a refusal changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FileCopy.h"
#include "Fixtures.h"
#include "ReadersAgree.h"
#include "Refusals.h"
#include "platform/access/changes/IndexChanges.h"
#include "platform/access/changes/RelationChanges.h"
#include "platform/access/file/Database.h"

namespace brenik::jet {
namespace {

using test::Copy;
using test::joined;

// Every index of the user tables as the definitions hold them, physical and logical, with the
// numbers and pages that tie a relation's two indexes; and the rows of MSysRelationships.
std::string indexLayout(Database& db) {
  std::ostringstream out;
  for (const CatalogObject& o : db.objects()) {
    if (!o.isTable() || o.isSystem()) continue;
    const TableDef def = db.tableDef(o.tablePage());
    out << o.name << "\n";
    for (const RealIndex& r : def.realIndexes) {
      out << "  real flags " << int(r.flags) << ":";
      for (const IndexColumn& c : r.columns) out << " " << c.name << (c.ascending ? "" : " desc");
      out << "\n";
    }
    for (const Index& x : def.indexes)
      out << "  " << x.name << " #" << x.number << " real " << x.realIndex << " kind " << int(x.kind)
          << " side " << int(x.relatedTableType) << " -> " << x.relatedIndex << "@"
          << x.relatedTablePage << (x.foreignKey() && x.cascadeUpdates ? " cu" : "")
          << (x.foreignKey() && x.cascadeDeletes ? " cd" : "") << "\n";
  }
  std::multiset<std::string> rows;
  for (const Relationship& r : db.relationships())
    rows.insert(r.name + ": " + r.table + "." + r.column + " -> " + r.referencedTable + "." +
                r.referencedColumn + " " + std::to_string(r.columnIndex) + "/" +
                std::to_string(r.columnCount) + " grbit " + std::to_string(r.grbit));
  for (const std::string& r : rows) out << r << "\n";
  return out.str();
}

// The relations between user tables, as specs, in the order Access made them (catalog Ids).
std::vector<RelationSpec> userRelations(Database& db) {
  std::vector<RelationSpec> out;
  for (const CatalogObject& o : db.objects()) {
    if (o.type != objtype::kRelationship) continue;
    RelationSpec spec;
    for (const Relationship& r : db.relationships())
      if (r.name == o.name) {
        spec.name = r.name;
        spec.table = r.table;
        spec.referencedTable = r.referencedTable;
        spec.cascadeUpdates = r.cascadeUpdates();
        spec.cascadeDeletes = r.cascadeDeletes();
        spec.columns.push_back({r.column, r.referencedColumn});
      }
    if (!spec.name.empty() && spec.table.rfind("MSys", 0) != 0) out.push_back(spec);
  }
  return out;
}

// Every relation Access made, taken out (each time the others' numbers move) and made again in
// Access's order: the indexes, their numbers and the relation rows come out as Access left them.
TEST(JetRelationChanges, RelationsMadeAgainAreThoseAccessMade) {
  SKIP_WITHOUT_FIXTURES();
  for (const char* file : {"indexTestV2000.mdb", "northwind.mdb"}) {
    SCOPED_TRACE(file);
    Copy c(file);
    std::string before;
    std::vector<RelationSpec> relations;
    {
      Database db = Database::open(c.path);
      before = indexLayout(db);
      relations = userRelations(db);
      ASSERT_GE(relations.size(), 2u);
      for (const RelationSpec& r : relations) deleteRelation(db, r.table, r.name);
      EXPECT_TRUE(userRelations(db).empty());
      EXPECT_EQ(joined(checkDatabase(db).findings), "");
    }
    test::expectReadersAgree(c.path);
    {
      Database db = Database::open(c.path);
      for (const RelationSpec& r : relations) createRelation(db, r);
      EXPECT_EQ(indexLayout(db), before);
      EXPECT_EQ(joined(checkDatabase(db).findings), "");
    }
    test::expectReadersAgree(c.path);
  }
}

// Each relation index names the other table's index of the relation, which names it back.
void expectRelationIndexesPairUp(Database& db) {
  for (const CatalogObject& o : db.objects()) {
    if (!o.isTable()) continue;
    for (const Index& x : db.tableDef(o.tablePage()).indexes) {
      if (!x.foreignKey()) continue;
      const TableDef other = db.tableDef(x.relatedTablePage);
      const auto partner = std::find_if(other.indexes.begin(), other.indexes.end(), [&](const Index& y) {
        return y.number == static_cast<std::uint32_t>(x.relatedIndex);
      });
      ASSERT_NE(partner, other.indexes.end()) << o.name << "." << x.name;
      EXPECT_TRUE(partner->foreignKey()) << o.name << "." << x.name;
      EXPECT_EQ(partner->relatedTablePage, o.tablePage()) << o.name << "." << x.name;
      EXPECT_EQ(partner->relatedIndex, static_cast<std::int32_t>(x.number)) << o.name << "." << x.name;
    }
  }
}

// Indexes made and dropped on tables in relations (on either side): the relations' indexes move
// up and down with their numbers, each still naming its partner, and the plain indexes keep the
// numbers of their physical ones.
TEST(JetRelationChanges, IndexesOfTablesInRelationsMoveTheRelationsWithThem) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("northwind.mdb");
  {
    Database db = Database::open(c.path);
    createIndex(db, "Orders", {"PorFlete", {{"Freight", true}}});
    createIndex(db, "Customers", {"PorPaís", {{"Country"}, {"City"}}});
    dropIndex(db, "Orders", "OrderDate");
    dropIndex(db, "Employees", "LastName");
    createRelation(db, {"PaísDeEnvío", "Orders", "Customers", {{"CustomerID", "CustomerID"}}});
    createIndex(db, "Orders", {"PorEnvío", {{"ShipCountry"}}});
    expectRelationIndexesPairUp(db);
    for (const char* table : {"Orders", "Customers", "Employees"}) {
      const TableDef def = db.tableDef(table);
      for (const Index& x : def.indexes) {
        if (!x.foreignKey()) {
          EXPECT_EQ(x.number, x.realIndex) << table << "." << x.name;
        }
      }
    }
    EXPECT_EQ(joined(checkDatabase(db).findings), "");
  }
  test::expectReadersAgree(c.path);
}

TEST(JetRelationChanges, RefusalsLeaveTheFileAsItWas) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    RelationSpec spec;
    const char* says;
  } cases[] = {
      {{"Nueva", "Orders", "Nada", {{"EmployeeID", "EmployeeID"}}}, "No se encontró la tabla 'Nada'."},
      {{"Nueva", "Orders", "Employees", {{"Nada", "EmployeeID"}}}, "No se encontró el campo 'Nada'"},
      {{"Nueva", "Orders", "Employees", {{"OrderDate", "EmployeeID"}}}, "no tienen el mismo tipo"},
      {{"Nueva", "Orders", "Employees", {{"EmployeeID", "ReportsTo"}}},
       "No se encontró un índice único para los campos de la tabla 'Employees'"},
      {{"CustomersOrders", "Orders", "Employees", {{"EmployeeID", "EmployeeID"}}},
       "Ya existe la relación 'CustomersOrders'."},
      {{"Con.punto", "Orders", "Employees", {{"EmployeeID", "EmployeeID"}}}, "no es válido"},
      // Orders holds employees 4 to 9, which Shippers (1 to 3) has not.
      {{"Nueva", "Orders", "Shippers", {{"EmployeeID", "ShipperID"}}},
       "la tabla 'Orders' tiene un registro con EmployeeID = '"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.says);
    Copy c("northwind.mdb");
    test::expectRefusedUntouched(c.path, [&](Database& db) { createRelation(db, k.spec); }, k.says);
  }
  Copy c("northwind.mdb");
  test::expectRefusedUntouched(
      c.path, [](Database& db) { deleteRelation(db, "Customers", "CustomersOrders"); },
      "No existe la relación 'CustomersOrders' en la tabla 'Customers'.");
}

}  // namespace
}  // namespace brenik::jet
