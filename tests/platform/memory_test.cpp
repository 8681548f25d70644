/*
 * Drives an in-memory database server through the platform's Connection, Catalog and Recordset,
 * checking that the catalog follows changes, that each dialect refuses the statements it should,
 * and how closed, dry-run and failing databases behave. The fixture keeps one server, provider
 * list, connection and catalog, and open() registers a database under the name bd, serves it
 * through the providers, opens the connection and binds the catalog, in that order. Tests that
 * open several databases first reset the server and the providers and close the connection.
 * Connection-string parsing and an unknown provider are checked on their own at the end.
 */
#include <gtest/gtest.h>

#include "platform/Connection.h"
#include "platform/memory/Builder.h"
#include "platform/memory/Server.h"

namespace brenik {
namespace {

using namespace platform;
using memory::Builder;
using memory::Dialect;

class MemoryDatabase : public ::testing::Test {
 protected:
  // The provider name picks how the connection reaches the database; the Jet one is the default,
  // and the dialect tests pass SQLNCLI for SQL Server databases.
  void open(std::shared_ptr<memory::Database> database, const char* kind = "Microsoft.Jet.OLEDB.4.0") {
    db = std::move(database);
    server.add("bd", db);
    server.serve(providers);
    cn.Open(std::string("Provider=") + kind + ";Data Source=bd;Database=bd");
    catalog.SetActiveConnection(cn);
  }
  // Returns the number of the Failure the statement raised, or 0 when it ran; an exception of any
  // other type is not caught here.
  long failureOf(const std::string& sql) {
    try {
      cn.Execute(sql);
    } catch (const Failure& f) {
      return f.number();
    }
    return 0;
  }

  memory::Server server;
  // Declared before cn, so it is constructed before cn is built from it; the loops assign a new
  // value to this same member instead of replacing it.
  Providers providers;
  Connection cn{providers};
  Catalog catalog;
  std::shared_ptr<memory::Database> db;
};

// Two related tables: Clientes, whose Id is NOT NULL and forms the PrimaryKey index, and Pedidos,
// whose IdCliente refers to Clientes.Id through ClientesPedidos; several refusal cases depend on
// that relation and key.
Builder sample(Dialect d) {
  // The chained calls act on one temporary Builder, which std::move hands to the return value.
  return std::move(Builder(d)
                       .table("Clientes").column("Id", 3).notNull().text("Nombre", 50)
                       .index("PrimaryKey", {"Id"}).primaryKey()
                       .table("Pedidos").column("Id", 3).notNull().column("IdCliente", 3)
                       .foreignKey("ClientesPedidos", "Clientes", {{"IdCliente", "Id"}}));
}

TEST_F(MemoryDatabase, CatalogSeesChangesMadeThroughTheConnection) {
  open(sample(Dialect::Access).build());
  const auto before = catalog.Tables().ItemPtr("clientes");
  cn.Execute("ALTER TABLE [Clientes] DROP COLUMN [Nombre]");
  // Binding anew shows the change; the table object fetched before keeps its old view.
  catalog.SetActiveConnection(cn);
  // After the drop, Clientes keeps only Id, so 1 column; the table fetched earlier still lists Id
  // and Nombre.
  EXPECT_EQ(catalog.Tables().Item("Clientes").Columns().Count(), 1);
  EXPECT_EQ(before->Columns().Count(), 2);
  // Changes through an old table object still reach the database.
  auto c = std::make_shared<Column>();
  c->Name = "Email";
  c->DefinedSize = 40;
  // The new column is tied to the catalog before it is appended through the old table object.
  c->SetParentCatalog(catalog);
  before->AppendColumn(c);
  EXPECT_EQ(catalog.Tables().Item("Clientes").Columns().Item("EMAIL").DefinedSize, 40);
  // The database's own definition holds Id and the appended Email: Nombre was dropped earlier, so
  // the count is 2.
  EXPECT_EQ(db->find("Clientes")->def->Columns().Count(), 2);
}

// The table a lookup gives is the catalog's own until a change replaces it: refreshing it
// must keep what it reads, for the catalog and for the table, even when nothing is appended.
TEST_F(MemoryDatabase, RefreshingTheCatalogsOwnTableKeepsIt) {
  open(sample(Dialect::Access).build());
  const auto own = catalog.Tables().ItemPtr("Clientes");
  own->RefreshIndexes();
  own->RefreshColumns();
  for (const Table* t : {own.get(), &catalog.Tables().Item("Clientes")}) {
    EXPECT_EQ(t->Indexes().Count(), 1);
    EXPECT_EQ(t->Columns().Count(), 2);
  }
  // A refused change after the refresh leaves them too.
  auto second = std::make_shared<Index>();
  second->Name = "Otra";
  second->PrimaryKey = true;
  second->AppendColumn("Nombre");
  // Clientes already has PrimaryKey, so a second primary key is refused; the checks below show the
  // refresh and the refusal left the indexes and columns intact.
  EXPECT_THROW(own->AppendIndex(second), Failure);
  catalog.SetActiveConnection(cn);
  EXPECT_NE(catalog.Tables().Item("Clientes").Indexes().Find("PrimaryKey"), nullptr);
  EXPECT_EQ(catalog.Tables().Item("Clientes").Columns().Count(), 2);
}

TEST_F(MemoryDatabase, StatementsEachDialectRefuses) {
  struct Case {
    Dialect dialect;
    const char* sql;
    bool accepted;
  } cases[] = {
      {Dialect::Access, "DROP TABLE [No Existe]", false},
      {Dialect::Access, "DROP TABLE [Clientes]", false},  // Pedidos relates to it
      {Dialect::Access, "DROP TABLE Pedidos", false},  // it relates to Clientes: either side
      {Dialect::Access, "ALTER TABLE [Clientes] DROP COLUMN [Id]", false},  // in the key
      {Dialect::Access, "ALTER TABLE Clientes DROP COLUMN Falta", false},
      {Dialect::Access, "ALTER TABLE [Clientes] ALTER COLUMN [Nombre] text(80) NOT NULL", true},
      {Dialect::Access, "ALTER TABLE [Clientes] ALTER COLUMN [Nombre] nvarchar(80)", false},
      {Dialect::Access, "ALTER TABLE [Clientes] ALTER COLUMN [Nombre] ", false},
      {Dialect::Access, "CREATE UNIQUE INDEX [IDX_N] ON [Clientes]([Nombre])", true},
      {Dialect::Access, "CREATE INDEX [PrimaryKey] ON [Clientes]([Nombre])", false},
      {Dialect::Access, "CREATE INDEX [X] ON [Clientes]([Falta])", false},
      {Dialect::Access, "Drop Index [PrimaryKey] On [Clientes]", true},
      {Dialect::Access, "Drop Index [Clientes].[PrimaryKey]", false},
      {Dialect::Access, "ALTER TABLE [Clientes] ADD CONSTRAINT [PK_2] PRIMARY KEY ([Nombre]);", false},
      {Dialect::Access, "SELEC * FROM Clientes", false},
      {Dialect::SqlServer, "ALTER TABLE [Clientes] ALTER COLUMN [Nombre] nvarchar(80)", true},
      {Dialect::SqlServer, "ALTER TABLE [Clientes] ALTER COLUMN [Id] int", false},  // indexed
      {Dialect::SqlServer, "Drop Index [Clientes].[PrimaryKey]", false},  // a constraint
      {Dialect::SqlServer, "ALTER TABLE [Pedidos] ADD CONSTRAINT [PK_P] PRIMARY KEY ([IdCliente]);", false},  // nullable
      {Dialect::SqlServer, "ALTER TABLE [Pedidos] ADD CONSTRAINT [PK_P] PRIMARY KEY ([Id]);", true},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh database, so a statement accepted in one case cannot change
    // what a later case sees.
    server = {};
    providers = {};
    if (cn.State() == adStateOpen) cn.Close();
    open(sample(c.dialect).build(), c.dialect == Dialect::Access ? "Microsoft.Jet.OLEDB.4.0" : "SQLNCLI");
    const long failure = failureOf(c.sql);
    EXPECT_EQ(failure == 0, c.accepted) << c.sql;
  }
}

// Neither Access nor SQL Server leaves a table without fields.
TEST_F(MemoryDatabase, TheOnlyFieldOfATableIsNotDropped) {
  for (const Dialect d : {Dialect::Access, Dialect::SqlServer}) {
    server = {};
    providers = {};
    if (cn.State() == adStateOpen) cn.Close();
    open(Builder(d).table("Uno").text("Solo", 10).build(),
         d == Dialect::Access ? "Microsoft.Jet.OLEDB.4.0" : "SQLNCLI");
    EXPECT_NE(failureOf("ALTER TABLE [Uno] DROP COLUMN [Solo]"), 0);
    EXPECT_EQ(db->find("Uno")->def->Columns().Count(), 1);
  }
}

TEST_F(MemoryDatabase, RefusedChangeLeavesTheDatabaseAsItWas) {
  open(sample(Dialect::Access).build());
  // The second change is refused with number 7: index A is the first change and succeeds, B is the
  // second and fails with 7, C is the third and succeeds again.
  db->refuseChange(2, Failure(7, "lleno"));
  cn.Execute("CREATE INDEX [A] ON [Clientes]([Nombre])");
  EXPECT_EQ(failureOf("CREATE INDEX [B] ON [Clientes]([Nombre])"), 7);
  EXPECT_EQ(failureOf("CREATE INDEX [C] ON [Clientes]([Nombre])"), 0);
  catalog.SetActiveConnection(cn);
  // After rebinding, only the accepted change shows: B is absent and C is present.
  EXPECT_EQ(catalog.Tables().Item("Clientes").Indexes().Find("B"), nullptr);
  EXPECT_NE(catalog.Tables().Item("Clientes").Indexes().Find("C"), nullptr);
}

TEST_F(MemoryDatabase, RecordsetsReadRowsAndFailWithoutACurrentRow) {
  open(Builder(Dialect::Access).table("Constantes").column("Orden", 3).text("Version", 10)
           .row({1, "1.2"}).row({2, "1.3"}).build());
  Recordset rs;
  // The table is opened by a lowercase name, so the lookup ignores case; its fields come in the
  // table's column order.
  rs.Open("constantes", cn, adOpenDynamic, adLockOptimistic, adCmdTableDirect);
  EXPECT_EQ(rs.FieldName(0), "Orden");
  EXPECT_EQ(rs.FieldName(1), "Version");
  rs.Close();
  rs.Open("Select Version from Constantes", cn, adOpenStatic, adLockReadOnly, -1);
  EXPECT_EQ(rs.Fields("VERSION").text(), "1.2");
  // From the first row, two moves pass the second and last row and reach the end, where reading
  // any field fails.
  rs.MoveNext();
  rs.MoveNext();
  EXPECT_TRUE(rs.Eof());
  EXPECT_THROW(rs.Fields("Version"), Failure);
  EXPECT_THROW(rs.Fields("Falta"), Failure);
}

TEST_F(MemoryDatabase, ClosedConnectionRefusesEverything) {
  open(sample(Dialect::Access).build());
  // Once closed, running a statement, reading the catalog and closing again all fail.
  cn.Close();
  EXPECT_EQ(cn.State(), adStateClosed);
  EXPECT_THROW(cn.Execute("DROP TABLE Pedidos"), Failure);
  EXPECT_THROW(catalog.Tables(), Failure);
  EXPECT_THROW(cn.Close(), Failure);
}

// The database a dry run opens refuses every change, by statement or through the catalog, and
// still answers reads.
TEST_F(MemoryDatabase, DryRunDatabaseRefusesEveryChange) {
  for (const char* kind : {"Microsoft.Jet.OLEDB.4.0", "SQLNCLI"}) {
    SCOPED_TRACE(kind);
    // The hook hands back the same session it is given; with it set, the opened database still
    // refuses every change with 3027, and statements() stays empty because nothing reached it.
    cn.DryRun = [](std::shared_ptr<Session> s) { return s; };
    open(sample(Dialect::Access).build(), kind);
    EXPECT_EQ(failureOf("DROP TABLE Pedidos"), 3027);
    auto column = std::make_shared<Column>();
    column->Name = "Nueva";
    // Item gives a const table, so the cast is needed to try the changing calls on it.
    Table& pedidos = const_cast<Table&>(catalog.Tables().Item("Pedidos"));
    EXPECT_THROW(pedidos.AppendColumn(column), Failure);
    EXPECT_THROW(pedidos.DeleteKey("x"), Failure);
    EXPECT_EQ(db->statements(), std::vector<std::string>{});
    ASSERT_NE(db->find("Pedidos"), nullptr);
    EXPECT_EQ(db->find("Pedidos")->def->Columns().Find("Nueva"), nullptr);
    cn.Close();
  }
}

// Keys ignore case and spaces around keys and values are trimmed; a double-quoted value keeps its
// semicolons and turns a doubled quote into one, a braced value turns }} into }, and an empty or
// missing key both read as an empty string.
TEST(ConnectionText, AttributesIgnoreCaseAndQuotesHoldSemicolons) {
  ConnectionText t("Provider=SQLNCLI; server = SRV1 ;Password=\"a;b\"\"c\";X={p;q}}r};Empty=");
  EXPECT_EQ(t.get("PROVIDER"), "SQLNCLI");
  EXPECT_EQ(t.get("Server"), "SRV1");
  EXPECT_EQ(t.get("password"), "a;b\"c");
  EXPECT_EQ(t.get("x"), "p;q}r");
  EXPECT_EQ(t.get("Empty"), "");
  EXPECT_EQ(t.get("Missing"), "");
}

TEST(Providers, UnknownProviderFails) {
  Providers providers;
  Connection cn(providers);
  try {
    cn.Open("Provider=Nada;Data Source=x");
    FAIL();
  } catch (const Failure& f) {
    // An unknown provider fails with 3706, and the connection stays closed.
    EXPECT_EQ(f.number(), 3706);
  }
  EXPECT_EQ(cn.State(), adStateClosed);
}

}  // namespace
}  // namespace brenik
