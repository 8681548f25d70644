// Changes through the connection and the catalog, run on the SQLite stand-in where its SQL
// allows; the schema model follows each change.
#include <gtest/gtest.h>

#include "SqlServerSide.h"
#include "platform/sqlserver/OdbcSession.h"

namespace brenik::test {
namespace {

using platform::Column;
using platform::Recordset;
using platform::Table;
namespace adType = platform::adType;

const std::vector<std::string> kBase = {
    "CREATE TABLE [Clientes] ([Id] int NOT NULL, [Nombre] nvarchar(50) NULL, "
    "CONSTRAINT [PK_Clientes] PRIMARY KEY ([Id]))",
    "CREATE TABLE [Pedidos] ([Numero] int NOT NULL, [Nota] nvarchar(20) NULL DEFAULT ('x'))",
    // SQLite reads no "]]" inside brackets: the "]" of a name is checked as T-SQL text.
    "CREATE TABLE [O'Brien [1] ([Nota] nvarchar(10) NULL DEFAULT ('it''s'))",
    "INSERT INTO [Clientes] VALUES (1, 'Ana'), (2, NULL)",
};

class Changes : public SqlServerSide {
 protected:
  void SetUp() override {
    REQUIRE_SQLITE_ODBC();
    ASSERT_TRUE(open(OdbcSandbox::get().newDatabase(kBase)));
    catalog.SetActiveConnection(cn);
    catalog.Tables();
  }
  long roundTrips() { return dynamic_cast<sqlserver::OdbcSession&>(*cn.session()).roundTrips(); }
  std::shared_ptr<Column> newColumn(const std::string& name, int type, long size, bool nullable,
                                    Value dflt, bool identity = false) {
    auto c = std::make_shared<Column>();
    c->Name = name;
    c->Type = type;
    c->DefinedSize = size;
    c->SetParentCatalog(catalog);
    c->SetProperty(platform::prop::AutoIncrement, Value(identity));
    c->SetProperty(platform::prop::Nullable, Value(nullable));
    c->SetProperty(platform::prop::Default, std::move(dflt));
    return c;
  }
};

TEST_F(Changes, StatementsPassAsTheyAreAndReloadOnlyTheirTable) {
  long before = roundTrips();
  cn.Execute("CREATE UNIQUE INDEX [IDX_Nombre] ON [Clientes]([Nombre])");
  EXPECT_EQ(roundTrips() - before, 1 + 4);
  EXPECT_TRUE(table("Clientes").Indexes().Item("IDX_Nombre").Unique);

  before = roundTrips();
  cn.Execute("DROP TABLE [Pedidos]");
  EXPECT_EQ(roundTrips() - before, 1 + 4);
  EXPECT_EQ(catalog.Tables().Find("Pedidos"), nullptr);

  // A statement that may change anything: the next lookup reads the whole catalog again.
  cn.Execute("CREATE VIEW [Nombres] AS SELECT [Nombre] FROM [Clientes]");
  EXPECT_EQ(table("Nombres").Type, "VIEW");
}

TEST_F(Changes, RefusedStatementCarriesTheDriversNumberAndText) {
  try {
    cn.Execute("DROP TABLE [NoExiste]");
    FAIL();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), 1);  // SQLITE_ERROR, the driver's native number
    EXPECT_NE(f.description().find("no such table: NoExiste"), std::string::npos)
        << f.description();
  }
  EXPECT_NE(catalog.Tables().Find("Clientes"), nullptr);
}

TEST_F(Changes, NewTableWithColumnsAndPrimaryKey) {
  auto t = std::make_shared<Table>();
  t->Name = "Líneas [2";
  t->AppendColumn(newColumn("Id", adType::Integer, 4, false, {}, true));
  t->AppendColumn(newColumn("Texto", adType::VarWChar, 20, true, Value("'a;b'")));
  auto pk = std::make_shared<platform::Index>();
  pk->Name = "PK_Líneas [2";
  pk->PrimaryKey = true;
  pk->AppendColumn("Id");
  t->AppendIndex(pk);
  auto unique = std::make_shared<platform::Index>();
  unique->Name = "IDX_Texto";
  unique->Unique = true;
  unique->AppendColumn("Texto");
  t->AppendIndex(unique);
  catalog.AppendTable(t);

  const Table& made = table("Líneas [2");
  ASSERT_EQ(made.Columns().Count(), 2);
  EXPECT_TRUE(made.Columns().Item("Id").Property(platform::prop::AutoIncrement).boolean());
  EXPECT_EQ(made.Columns().Item("Texto").DefinedSize, 20);
  EXPECT_EQ(made.Columns().Item("Texto").Property(platform::prop::Default).text(), "('a;b')");
  EXPECT_TRUE(made.Indexes().Item("PK_Líneas [2").PrimaryKey);
  EXPECT_TRUE(made.Indexes().Item("IDX_Texto").Unique);
}

TEST_F(Changes, NewTableIsCreatedWholeOrNotAtAll) {
  auto t = std::make_shared<Table>();
  t->Name = "Mitad";
  t->AppendColumn(newColumn("Id", adType::Integer, 4, false, {}));
  auto bad = std::make_shared<platform::Index>();
  bad->Name = "IDX_Falta";
  bad->AppendColumn("NoExiste");
  t->AppendIndex(bad);
  EXPECT_THROW(catalog.AppendTable(t), Failure);
  EXPECT_EQ(catalog.Tables().Find("Mitad"), nullptr);
  // The database agrees: the table can be created again.
  t->indexes().clear();
  catalog.AppendTable(t);
  EXPECT_NE(table("Mitad").Columns().Find("Id"), nullptr);
}

TEST_F(Changes, NewColumnWithDefaultAndNullability) {
  // Held as the engine holds it: the change replaces the table in the catalog.
  const auto clientes = catalog.Tables().ItemPtr("Clientes");
  clientes->AppendColumn(newColumn("Pais", adType::VarWChar, 30, false, Value("'ES'")));
  const Column& pais = table("Clientes").Columns().Item("Pais");
  EXPECT_EQ(pais.Type, adType::VarWChar);
  EXPECT_EQ(pais.DefinedSize, 30);
  EXPECT_FALSE(pais.Property(platform::prop::Nullable).boolean());
  EXPECT_EQ(pais.Property(platform::prop::Default).text(), "('ES')");
}

TEST_F(Changes, RefusedDefaultCopyKeepsTheOldDefault) {
  // SQLite cannot drop a constraint: the failure is the driver's, and nothing changed.
  const auto pedidos = catalog.Tables().ItemPtr("Pedidos");
  Column& nota = pedidos->columns().Item("Nota");
  EXPECT_THROW(nota.SetProperty(platform::prop::Default, Value("'y'")), Failure);
  EXPECT_EQ(table("Pedidos").Columns().Item("Nota").Property(platform::prop::Default).text(),
            "('x')");
}

TEST_F(Changes, QueriesBindTheirParameters) {
  Recordset rs;
  rs.Open(
      "SELECT COLUMN_NAME , DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE From "
      "INFORMATION_SCHEMA.COLUMNS Where TABLE_SCHEMA = SCHEMA_NAME() And TABLE_NAME = ? "
      "And COLUMN_NAME=?",
      cn, platform::adOpenStatic, platform::adLockReadOnly, -1,
      {Value("O'Brien [1"), Value("Nota")});
  ASSERT_FALSE(rs.Eof());
  EXPECT_EQ(rs.Fields("COLUMN_DEFAULT").text(), "('it''s')");
  EXPECT_EQ(rs.Fields("IS_NULLABLE").text(), "YES");
}

TEST_F(Changes, TableOpenedByName) {
  Recordset rs;
  rs.Open("Clientes", cn, platform::adOpenDynamic, platform::adLockOptimistic,
          platform::adCmdTableDirect);
  ASSERT_EQ(rs.FieldCount(), 2);
  EXPECT_EQ(rs.FieldName(1), "Nombre");
  EXPECT_EQ(rs.Fields("Nombre").text(), "Ana");
  // Another statement while rows are left: they are kept for the open result.
  cn.Execute("INSERT INTO [Clientes] VALUES (3, 'Eva')");
  rs.MoveNext();
  EXPECT_TRUE(rs.Fields("Nombre").isNull());
  rs.MoveNext();
  EXPECT_TRUE(rs.Eof());
}

TEST_F(Changes, ClosingTheConnectionEndsAnOpenResult) {
  Recordset rs;
  rs.Open("Clientes", cn, platform::adOpenDynamic, platform::adLockOptimistic,
          platform::adCmdTableDirect);
  cn.Close();
  rs.MoveNext();
  EXPECT_TRUE(rs.Eof());
}

}  // namespace
}  // namespace brenik::test
