// Rows added, changed and removed as INSERT, UPDATE and DELETE do it on a file made by Access: the
// AutoNumber counts on, the indexes and relations hold (cascades included), every reader reads
// the rows; what Access refuses changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "FileCopy.h"
#include "Fixtures.h"
#include "ReadersAgree.h"
#include "Refusals.h"
#include "platform/access/changes/DataChanges.h"
#include "platform/access/changes/RelationChanges.h"
#include "platform/access/file/Database.h"

namespace brenik::jet {
namespace {

using test::Copy;
using test::joined;

// The value of `column` in the row of `table` whose `key` field holds `value`, as text.
std::string valueIn(Database& db, const std::string& table, const std::string& key,
                    const std::string& value, const std::string& column) {
  const TableDef def = db.tableDef(table);
  const auto k = static_cast<std::size_t>(def.findColumn(key));
  const auto c = static_cast<std::size_t>(def.findColumn(column));
  for (const Row& r : db.rows(def))
    if (!r[k].isNull() && r[k].text() == value) return r[c].isNull() ? "(nulo)" : r[c].text();
  return "(no está)";
}

TEST(JetDataChanges, RowsAddedKeepIndexesRelationsAndCounters) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("northwind.mdb");
  {
    Database db = Database::open(c.path);
    insertValues(db, "Shippers", {{"CompanyName", Value("Envíos Rápidos")}, {"Phone", Value("(91) 555 0101")}});
    EXPECT_EQ(valueIn(db, "Shippers", "CompanyName", "Envíos Rápidos", "ShipperID"), "4");
    insertValues(db, "Orders", {{"CustomerID", Value("alfki")}, {"EmployeeID", Value(1)},
                                {"ShipVia", Value(4)}, {"ShipName", Value("Cigüeña")}});
    const std::string order = valueIn(db, "Orders", "ShipName", "Cigüeña", "OrderID");
    EXPECT_NE(order, "(no está)");
    // A field left out takes its default.
    EXPECT_EQ(valueIn(db, "Orders", "OrderID", order, "Freight"), "0");
    EXPECT_EQ(joined(checkDatabase(db).findings), "");
  }
  test::expectReadersAgree(c.path);
}

// Rows of `table` whose `column` holds `value` (compared as text).
RowTest where(Database& db, const std::string& table, const std::string& column, const Value& value) {
  const auto at = static_cast<std::size_t>(db.tableDef(table).findColumn(column));
  return [at, text = value.text()](const Row& r) { return !r[at].isNull() && r[at].text() == text; };
}

std::size_t countOf(Database& db, const std::string& table, const std::string& column,
                    const Value& value) {
  std::size_t n = 0;
  const RowTest test = where(db, table, column, value);
  for (const Row& r : db.rows(db.tableDef(table))) n += test.accepts(r) ? 1 : 0;
  return n;
}

TEST(JetDataChanges, RowsChangedAndRemovedKeepIndexesAndFollowCascades) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("northwind.mdb");
  {
    Database db = Database::open(c.path);
    const std::size_t orders = countOf(db, "Orders", "CustomerID", Value("ALFKI"));
    ASSERT_GT(orders, 0u);
    // CustomersOrders cascades updates: the orders follow their customer's new key.
    EXPECT_EQ(updateValues(db, "Customers", {{"CustomerID", Value("ZALFK")}},
                           where(db, "Customers", "CustomerID", Value("ALFKI"))), 1u);
    EXPECT_EQ(countOf(db, "Orders", "CustomerID", Value("ZALFK")), orders);
    EXPECT_EQ(countOf(db, "Orders", "CustomerID", Value("ALFKI")), 0u);
    // A unique text index and a memo (a long value made again) in one row.
    const std::string text(3000, 'n');
    EXPECT_EQ(updateValues(db, "Categories", {{"CategoryName", Value("Bebidas")}, {"Description", Value(text)}},
                           where(db, "Categories", "CategoryID", Value(1))), 1u);
    EXPECT_EQ(valueIn(db, "Categories", "CategoryID", "1", "CategoryName"), "Bebidas");
    EXPECT_EQ(valueIn(db, "Categories", "CategoryID", "1", "Description"), text);
    // OrdersOrder Details cascades deletes: the order's lines go with it.
    ASSERT_GT(countOf(db, "Order Details", "OrderID", Value(10248)), 0u);
    EXPECT_EQ(deleteValues(db, "Orders", where(db, "Orders", "OrderID", Value(10248))), 1u);
    EXPECT_EQ(countOf(db, "Order Details", "OrderID", Value(10248)), 0u);
    // Rows nothing refers to; then none at all.
    EXPECT_EQ(deleteValues(db, "Order Details", where(db, "Order Details", "ProductID", Value(11))),
              countOf(db, "Order Details", "ProductID", Value(11)) + 0u);
    EXPECT_EQ(deleteValues(db, "Order Details", [](const Row&) { return false; }), 0u);
    EXPECT_EQ(joined(checkDatabase(db).findings), "");
  }
  test::expectReadersAgree(c.path);
}

TEST(JetDataChanges, RefusedChangesOfRowsLeaveTheFileAsItWas) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const char* says;
    std::function<void(Database&)> change;
  } cases[] = {
      {"la tabla 'Orders' incluye registros relacionados",
       [](Database& db) { deleteValues(db, "Customers", where(db, "Customers", "CustomerID", Value("ALFKI"))); }},
      {"se necesita un registro relacionado en la tabla 'Customers'",
       [](Database& db) {
         updateValues(db, "Orders", {{"CustomerID", Value("NADIE")}}, where(db, "Orders", "OrderID", Value(10248)));
       }},
      {"'ShipperID'; campo no actualizable",
       [](Database& db) { updateValues(db, "Shippers", {{"ShipperID", Value(9)}}, [](const Row&) { return true; }); }},
      {"valores duplicados",
       [](Database& db) {
         updateValues(db, "Categories", {{"CategoryName", Value("beverages")}},
                      where(db, "Categories", "CategoryID", Value(2)));
       }},
      {"'Customers.CompanyName' no puede contener un valor nulo",
       [](Database& db) { updateValues(db, "Customers", {{"CompanyName", Value::null()}}, [](const Row&) { return true; }); }},
      {"reglas de validación",
       [](Database& db) { updateValues(db, "Order Details", {{"Quantity", Value(1)}}, [](const Row&) { return true; }); }},
      {"El campo 'Phone' está dos veces",
       [](Database& db) {
         updateValues(db, "Shippers", {{"Phone", Value("1")}, {"phone", Value("2")}}, [](const Row&) { return true; });
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.says);
    Copy c("northwind.mdb");
    test::expectRefusedUntouched(c.path, k.change, k.says);
  }
}

// Without a cascading rule, a key other rows refer to stays as it is.
TEST(JetDataChanges, AReferencedKeyWithoutCascadeIsNotChanged) {
  SKIP_WITHOUT_FIXTURES();
  Copy c("northwind.mdb");
  {
    Database db = Database::open(c.path);
    deleteRelation(db, "Orders", "CustomersOrders");
    createRelation(db, RelationSpec{"CustomersOrders", "Orders", "Customers", {{"CustomerID", "CustomerID"}}});
  }
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(c.path).parent_path()))
    if (e.path() != c.path) std::filesystem::remove(e.path());  // the backup the set-up made
  test::expectRefusedUntouched(c.path, [](Database& db) {
    updateValues(db, "Customers", {{"CustomerID", Value("ZALFK")}}, where(db, "Customers", "CustomerID", Value("ALFKI")));
  }, "la tabla 'Orders' incluye registros relacionados");
}

TEST(JetDataChanges, RefusalsLeaveTheFileAsItWas) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const char* table;
    std::vector<std::pair<std::string, Value>> values;
    const char* says;
  } cases[] = {
      {"Orders", {{"CustomerID", Value("NADIE")}}, "se necesita un registro relacionado en la tabla 'Customers'"},
      {"Shippers", {{"ShipperID", Value(1)}, {"CompanyName", Value("Otra")}}, "valores duplicados"},
      {"Customers", {{"CustomerID", Value("ZZZZZ")}}, "Customers.CompanyName' no puede contener un valor nulo"},
      {"Customers", {{"CustomerID", Value("ZZZZZ")}, {"CompanyName", Value("")}}, "cadena de longitud cero"},
      {"Shippers", {{"Nada", Value(1)}}, "No se encontró el campo 'Nada'"},
      {"Shippers", {{"ShipperID", Value(1000000000000LL)}, {"CompanyName", Value("x")}}, "1000000000000"},
      // Its rules (Quantity > 0, ...) are expressions this program does not evaluate.
      {"Order Details", {{"OrderID", Value(10248)}, {"ProductID", Value(1)}}, "reglas de validación"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.says);
    Copy c("northwind.mdb");
    test::expectRefusedUntouched(c.path, [&](Database& db) { insertValues(db, k.table, k.values); }, k.says);
  }
}

}  // namespace
}  // namespace brenik::jet
