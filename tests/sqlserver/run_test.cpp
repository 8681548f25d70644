// A comparison run whose target is a SQL Server side: the engine's statements and catalog
// changes go through the driver manager to the SQLite stand-in.
#include <gtest/gtest.h>

#include "OdbcSandbox.h"
#include "platform/sqlserver/Provider.h"
#include "support/RunFixture.h"

namespace brenik::test {
namespace {

// An Access model in memory (served by the fixture) and a SQL Server target through ODBC.
class RunOnSqlServerTarget : public RunFixture {
 protected:
  RunOnSqlServerTarget() {
    sqlserver::addProvider(providers);
    frm.cmbTipoBDAct.Text = "SQL Server";
    frm.cmbServerAct.Text = "Pruebas";
  }
  void SetUp() override { REQUIRE_SQLITE_ODBC(); }
};

TEST_F(RunOnSqlServerTarget, NewFieldIsCreatedAndRemovedFieldDropped) {
  server.add("modelo", memory::Builder(memory::Dialect::Access)
                           .table("Clientes")
                           .column("Id", adType::Integer)
                           .notNull()
                           .text("Nombre", 50)
                           .text("Email", 50)
                           .build());
  const std::string target = OdbcSandbox::get().newDatabase(
      {"CREATE TABLE [Clientes] ([Id] int NOT NULL, [Nombre] nvarchar(50) NULL, "
       "[Viejo] nvarchar(10) NULL)"});
  frm.chkRepFldNew.Value = 1;
  frm.chkRepFldElim.Value = 1;
  engine.comparaBBDD("modelo", target);
  EXPECT_EQ(frm.txtDif.Text,
            "Tabla: Clientes\r\n"
            "   Campo Nuevo: 'Email' Texto(50)  0   Crear: Ok.\r\n"
            "   Campo Elim: 'Viejo'   Eliminar: Ok.\r\n"
            "\r\n");
  EXPECT_EQ(frm.txtErr.Text, "");
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.at(0);

  // The target now has the model's fields.
  auto check = OdbcSandbox::get().link(target);
  const auto rows = check->query(
      "SELECT c.name FROM sys.all_columns c JOIN sys.all_objects o "
      "ON o.object_id = c.object_id WHERE o.name = 'Clientes' "
      "ORDER BY c.column_id");
  std::vector<std::string> names;
  for (const auto& r : rows.rows) names.push_back(r[0].text());
  EXPECT_EQ(names, (std::vector<std::string>{"Id", "Nombre", "Email"}));
}

}  // namespace
}  // namespace brenik::test
