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

// Repairs the stand-in can take converge: a second run reports nothing, and the index the
// first run created under the SQL route's name is neither created again nor dropped (SQLite
// takes no "Drop Index ... On", so a drop attempt would show as an error).
TEST_F(RunOnSqlServerTarget, RepairsConverge) {
  server.add("modelo", memory::Builder(memory::Dialect::Access)
                           .table("Clientes")
                           .column("Id", adType::Integer)
                           .notNull()
                           .text("Nombre", 50)
                           .text("Ciudad", 30)
                           .index("IdxCiudad", {"Ciudad"})
                           .index("IdxNombre", {"Nombre", "Id"})
                           .table("Nueva")
                           .column("Id", adType::Integer)
                           .build());
  const std::string target = OdbcSandbox::get().newDatabase(
      {"CREATE TABLE [Clientes] ([Id] int NOT NULL, [Ciudad] nvarchar(30) NULL, "
       "[Viejo] nvarchar(10) NULL)",
       "CREATE TABLE [Sobra] ([Id] int NULL)"});
  for (const char* name : {"chkRepFldNew", "chkRepFldElim", "chkRepIdxNuevos", "chkRepTableNew",
                           "chkRepTableElim", "chkIdxElim", "chkRepIdxElim"})
    frm.checkBox(name)->Value = 1;
  engine.comparaBBDD("modelo", target);
  const std::string first = frm.txtDif.Text;
  EXPECT_EQ(first.find("¡¡Error!!"), std::string::npos) << first << frm.txtErr.Text;
  EXPECT_NE(first.find("   Idx. Nuevo: 'IdxCiudad'   Crear: Ok.\r\n"), std::string::npos) << first;
  EXPECT_NE(first.find("   Idx. Nuevo: 'IdxNombre'   Crear: Ok.\r\n"), std::string::npos) << first;
  EXPECT_NE(first.find("TABLA Eliminada: Sobra   Eliminar: Ok."), std::string::npos) << first;

  engine.comparaBBDD("modelo", target);
  EXPECT_EQ(frm.txtDif.Text, "Las bases de datos son idénticas.") << first;
  EXPECT_EQ(frm.txtErr.Text, "");
  auto check = OdbcSandbox::get().link(target);
  const auto rows = check->query("SELECT name FROM sys.indexes ORDER BY name");
  std::vector<std::string> names;
  for (const auto& r : rows.rows) names.push_back(r[0].text());
  EXPECT_EQ(names, (std::vector<std::string>{"IDX_IdxCiudad", "IDX_IdxNombre"}));
}

// New tables from an Access model as SQL Server takes them: an AutoNumber, which Access does
// not mark as required, is created NOT NULL (the stand-in refuses IDENTITY on a nullable
// column, as the server does). The stand-in takes no ALTER TABLE ... ADD CONSTRAINT, so primary
// keys are checked as text (statements_test.cpp).
TEST_F(RunOnSqlServerTarget, NewTablesWithAutoNumbers) {
  memory::Builder model(memory::Dialect::Access);
  for (const char* name : {"Clientes", "Pedidos"})
    model.table(name)
        .column("Id", adType::Integer)
        .autoIncrement()
        .text("Nota", 20)
        .column("Cantidad", adType::SmallInt)
        .defaultValue(Value("0"))
        .index(std::string("Clave") + name, {"Id"})  // SQLite's index names are per schema
        .unique();
  server.add("modelo", model.build());
  const std::string target = OdbcSandbox::get().newDatabase();
  frm.chkRepTableNew.Value = 1;
  frm.chkDef.Value = 1;
  engine.comparaBBDD("modelo", target);
  const std::string first = frm.txtDif.Text;
  EXPECT_EQ(first.find("¡¡Error!!"), std::string::npos) << first << frm.txtErr.Text;
  EXPECT_EQ(frm.txtErr.Text, "");

  // The server keeps the default "0" as "((0))": the same default, not reported again.
  engine.comparaBBDD("modelo", target);
  EXPECT_EQ(frm.txtDif.Text, "Las bases de datos son idénticas.") << first;
  EXPECT_EQ(frm.txtErr.Text, "");
}

TEST(StandIn, RefusesWhatSqlServerRefuses) {
  REQUIRE_SQLITE_ODBC();
  auto link = OdbcSandbox::get().link(OdbcSandbox::get().newDatabase(
      {"CREATE TABLE [A] ([Id] int NOT NULL, CONSTRAINT [PK_PrimaryKey] PRIMARY KEY ([Id]))"}));
  for (const char* refused :
       {"CREATE TABLE [B] ([Id] int IDENTITY(1,1) NULL)",
        "CREATE TABLE [B] ([Id] int NULL, CONSTRAINT [PK_B] PRIMARY KEY ([Id]))",
        "CREATE TABLE [B] ([Id] int NOT NULL, CONSTRAINT [PK_PrimaryKey] PRIMARY KEY ([Id]))",
        "ALTER TABLE [A] ADD [N] int IDENTITY(1,1) NULL"}) {
    EXPECT_THROW(link->run(refused), Failure) << refused;
    EXPECT_TRUE(link->query("SELECT name FROM sqlite_master WHERE name = 'B'").rows.empty());
  }
  link->run(
      "CREATE TABLE [B] ([Id] int IDENTITY(1,1) NOT NULL, [x] int NULL, "
      "CONSTRAINT [PK_B] PRIMARY KEY ([Id]))");
  // The name is free again once its table is gone.
  link->run("DROP TABLE [A]");
  link->run("CREATE TABLE [C] ([Id] int NOT NULL, CONSTRAINT [PK_PrimaryKey] PRIMARY KEY ([Id]))");
}

}  // namespace
}  // namespace brenik::test
