// The catalog queries run unchanged on a SQLite database whose views carry SQL Server's
// catalog names, through the driver manager and the SQLite ODBC driver.
#include <gtest/gtest.h>

#include "SqlServerSide.h"
#include "platform/sqlserver/CatalogRead.h"
#include "platform/sqlserver/OdbcSession.h"

namespace brenik::test {
namespace {

using platform::Table;
namespace adType = platform::adType;

const std::vector<std::string> kVentas = {
    "CREATE TABLE [Clientes] ([Id] int IDENTITY(1,1) NOT NULL, "
    "[Nombre] nvarchar(50) NULL DEFAULT ('sin nombre'), [Saldo] money NOT NULL DEFAULT ((0)), "
    "[Alta] datetime NULL, [Activo] bit NOT NULL, [Notas] ntext NULL, [Codigo] char(5) NULL, "
    "[Ref] uniqueidentifier NULL, [Peso] float NULL, [Importe] decimal(18,2) NULL, "
    "[Foto] image NULL, [Cantidad] smallint NULL, [Nivel] tinyint NULL, [Ratio] real NULL, "
    "[Texto] varchar(-1) NULL, [Clave] varbinary(16) NULL, "
    "CONSTRAINT [PK_Clientes] PRIMARY KEY ([Id]))",
    "CREATE UNIQUE INDEX [IDX_Nombre] ON [Clientes] ([Nombre], [Codigo])",
    "CREATE TABLE [Pedidos] ([Numero] int NOT NULL, [Cliente] int NULL, "
    "CONSTRAINT [PK_Pedidos] PRIMARY KEY ([Numero]), "
    "CONSTRAINT [FK_Pedidos_Clientes] FOREIGN KEY ([Cliente]) REFERENCES [Clientes] ([Id]) "
    "ON DELETE CASCADE)",
    "CREATE VIEW [Vista Clientes] AS SELECT [Id], [Nombre] FROM [Clientes]",
    "CREATE INDEX [IX_Alta] ON [Clientes] ([Alta] DESC, [Id]) WHERE [Activo] = 1",
};

class Catalog : public SqlServerSide {
 protected:
  void SetUp() override { REQUIRE_SQLITE_ODBC(); }

  long roundTrips() { return dynamic_cast<sqlserver::OdbcSession&>(*cn.session()).roundTrips(); }
};

TEST_F(Catalog, TablesAndViewsWithTheirTypeTexts) {
  ASSERT_TRUE(open(OdbcSandbox::get().newDatabase(kVentas))) << dialogs.messages.at(0);
  catalog.SetActiveConnection(cn);
  std::vector<std::pair<std::string, std::string>> user;
  for (const auto& t : catalog.Tables())
    if (t->Type.rfind("SYSTEM", 0) != 0) user.emplace_back(t->Name, t->Type);
  EXPECT_EQ(user, (std::vector<std::pair<std::string, std::string>>{
                      {"Clientes", "TABLE"}, {"Pedidos", "TABLE"}, {"Vista Clientes", "VIEW"}}));
  // The catalog views themselves are the system's, as sys.all_objects is in SQL Server.
  EXPECT_EQ(catalog.Tables().Item("ALL_OBJECTS").Type, "SYSTEM VIEW");
}

TEST_F(Catalog, ColumnsWithTypeNumbersSizesAndProperties) {
  ASSERT_TRUE(open(OdbcSandbox::get().newDatabase(kVentas)));
  const Table& t = table("clientes");
  struct Case {
    const char* name;
    int type;
    long size;
    int attributes;
    bool identity;
    const char* dflt;  // nullptr: no default
  } cases[] = {
      {"Id", adType::Integer, 4, 1, true, nullptr},
      {"Nombre", adType::VarWChar, 50, 2, false, "('sin nombre')"},
      {"Saldo", adType::Currency, 8, 1, false, "((0))"},
      {"Alta", adType::DBTimeStamp, 8, 3, false, nullptr},
      {"Activo", adType::Boolean, 1, 1, false, nullptr},
      {"Notas", adType::LongVarWChar, 0, 2, false, nullptr},
      {"Codigo", 129, 5, 3, false, nullptr},
      {"Ref", adType::Guid, 16, 3, false, nullptr},
      {"Peso", adType::Double, 8, 3, false, nullptr},
      {"Importe", adType::Numeric, 19, 3, false, nullptr},
      {"Foto", adType::LongVarBinary, 0, 2, false, nullptr},
      {"Cantidad", adType::SmallInt, 2, 3, false, nullptr},
      {"Nivel", adType::TinyInt, 1, 3, false, nullptr},
      {"Ratio", adType::Single, 4, 3, false, nullptr},
      {"Texto", adType::LongVarChar, 0, 2, false, nullptr},
      {"Clave", adType::VarBinary, 16, 2, false, nullptr},
  };
  ASSERT_EQ(t.Columns().Count(), static_cast<int>(std::size(cases)));
  int position = 0;
  for (const auto& c : cases) {
    const auto& col = t.Columns().Item(position++);
    EXPECT_EQ(col.Name, c.name);
    EXPECT_EQ(col.Type, c.type) << c.name;
    EXPECT_EQ(col.DefinedSize, c.size) << c.name;
    EXPECT_EQ(col.Attributes, c.attributes) << c.name;
    EXPECT_EQ(col.Property(platform::prop::Nullable).boolean(), (c.attributes & 2) != 0) << c.name;
    EXPECT_EQ(col.Property(platform::prop::AutoIncrement).boolean(), c.identity) << c.name;
    if (c.dflt)
      EXPECT_EQ(col.Property(platform::prop::Default).text(), c.dflt) << c.name;
    else
      EXPECT_TRUE(col.Property(platform::prop::Default).isEmpty()) << c.name;
  }
}

TEST_F(Catalog, IndexesAndKeys) {
  ASSERT_TRUE(open(OdbcSandbox::get().newDatabase(kVentas)));
  const Table& clientes = table("Clientes");
  const auto& nombre = clientes.Indexes().Item("IDX_Nombre");
  EXPECT_FALSE(nombre.PrimaryKey);
  EXPECT_TRUE(nombre.Unique);
  EXPECT_EQ(nombre.IndexNulls, platform::adIndexNullsAllow);
  ASSERT_EQ(nombre.Columns().Count(), 2);
  EXPECT_EQ(nombre.Columns().Item(0).Name, "Nombre");
  EXPECT_EQ(nombre.Columns().Item(1).Name, "Codigo");
  const auto& pk = clientes.Indexes().Item("PK_Clientes");
  EXPECT_TRUE(pk.PrimaryKey);
  EXPECT_TRUE(pk.Unique);
  EXPECT_EQ(pk.IndexNulls, platform::adIndexNullsDisallow);
  ASSERT_EQ(clientes.Keys().Count(), 1);
  EXPECT_EQ(clientes.Keys().Item(0).Type, platform::adKeyPrimary);
  EXPECT_EQ(clientes.Keys().Item(0).Columns().Item(0).Name, "Id");

  // A filtered index with a descending column.
  const auto& alta = clientes.Indexes().Item("IX_Alta");
  EXPECT_EQ(alta.Filter, "([Activo] = 1)");
  ASSERT_EQ(alta.Columns().Count(), 2);
  EXPECT_TRUE(alta.Columns().Item(0).Descending);
  EXPECT_FALSE(alta.Columns().Item(1).Descending);
  EXPECT_EQ(nombre.Filter, "");

  const Table& pedidos = table("Pedidos");
  const auto& fk = pedidos.Keys().Item("FK_Pedidos_Clientes");
  EXPECT_EQ(fk.Type, platform::adKeyForeign);
  EXPECT_EQ(fk.RelatedTable, "Clientes");
  EXPECT_EQ(fk.DeleteRule, platform::adRICascade);
  EXPECT_EQ(fk.UpdateRule, platform::adRINone);
  ASSERT_EQ(fk.Columns().Count(), 1);
  EXPECT_EQ(fk.Columns().Item(0).Name, "Cliente");
  EXPECT_EQ(fk.Columns().Item(0).RelatedColumn(), "Id");
}

TEST_F(Catalog, DecimalsKeepPrecisionAndScale) {
  ASSERT_TRUE(open(OdbcSandbox::get().newDatabase(kVentas)));
  const auto& importe = table("Clientes").Columns().Item("Importe");
  EXPECT_EQ(importe.Precision, 18);
  EXPECT_EQ(importe.NumericScale, 2);
}

// "otro$T" is table T of schema "otro" in the stand-in.
TEST_F(Catalog, OnlyTheTablesOfTheLoginsDefaultSchema) {
  std::vector<std::string> statements = kVentas;
  statements.push_back("CREATE TABLE [otro$Clientes] ([Otra] int NULL)");
  statements.push_back("CREATE TABLE [otro$Solo] ([x] int NULL)");
  ASSERT_TRUE(open(OdbcSandbox::get().newDatabase(statements)));
  catalog.SetActiveConnection(cn);
  std::vector<std::string> user;
  for (const auto& t : catalog.Tables())
    if (t->Type.rfind("SYSTEM", 0) != 0) user.push_back(t->Name);
  EXPECT_EQ(user, (std::vector<std::string>{"Clientes", "Pedidos", "Vista Clientes"}));
  EXPECT_EQ(table("Clientes").Columns().Item(0).Name, "Id");
  // Read again by name after a change, the other schema's table still does not stand in.
  cn.ExecuteRepair("ALTER TABLE [Clientes] ADD [Nueva] int NULL");
  EXPECT_EQ(table("CLIENTES").Columns().Item(0).Name, "Id");
  EXPECT_TRUE(table("Clientes").Columns().Find("Nueva"));
}

// A system view named like a table of the user's (sys.columns and a table Columns) does not
// hide it.
TEST(CatalogRead, SystemViewsDoNotShadowTheUsersTables) {
  const auto query = [](const std::string& sql, const std::vector<Value>&) {
    sqlserver::Rows r;
    if (sql.rfind("SELECT o.object_id, s.name", 0) == 0)
      r.rows = {{Value(1LL), Value("sys"), Value("columns"), Value("V"), Value(1LL)},
                {Value(2LL), Value("dbo"), Value("Columns"), Value("U"), Value(0LL)},
                {Value(3LL), Value("sys"), Value("objects"), Value("V"), Value(1LL)}};
    return r;
  };
  std::vector<std::pair<std::string, std::string>> read;
  for (const auto& t : sqlserver::readCatalog(query))
    read.emplace_back(t.table->Name, t.table->Type);
  EXPECT_EQ(read, (std::vector<std::pair<std::string, std::string>>{{"objects", "SYSTEM VIEW"},
                                                                    {"Columns", "TABLE"}}));
}

TEST_F(Catalog, LoadTakesFourRoundTripsWhateverTheNumberOfTables) {
  std::vector<std::string> many = kVentas;
  for (int i = 0; i < 40; ++i)
    many.push_back("CREATE TABLE [T" + std::to_string(i) +
                   "] ([Id] int NOT NULL, [Nombre] nvarchar(10) NULL DEFAULT ('x'), "
                   "CONSTRAINT [PK_T" +
                   std::to_string(i) + "] PRIMARY KEY ([Id]))");
  for (const auto& statements : {kVentas, many}) {
    ASSERT_TRUE(open(OdbcSandbox::get().newDatabase(statements)));
    const long before = roundTrips();
    catalog.SetActiveConnection(cn);
    const int count = catalog.Tables().Count();
    EXPECT_EQ(roundTrips() - before, 4) << count << " tables";
    // Lookups after the load go to the snapshot, not to the server.
    table("Clientes");
    table("Pedidos");
    EXPECT_EQ(roundTrips() - before, 4);
  }
}

}  // namespace
}  // namespace brenik::test
