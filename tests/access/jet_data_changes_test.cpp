// Rows added as INSERT adds them to a file made by Access: the AutoNumber counts on, the indexes
// and relations hold, every reader reads the rows; what Access refuses changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "FileCopy.h"
#include "Fixtures.h"
#include "ReadersAgree.h"
#include "Refusals.h"
#include "platform/access/changes/DataChanges.h"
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
