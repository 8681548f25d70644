// The exact T-SQL of the changes a repair sends, held against what SQL Server documents: an
// IDENTITY or PRIMARY KEY column is NOT NULL, a constraint name is unique in its schema, every
// object is named with its schema, a view is dropped with DROP VIEW, a column's default
// constraint goes before the column is dropped or altered, and an index that backs a
// constraint is dropped through it.
#include <gtest/gtest.h>

#include "platform/sqlserver/RepairStatements.h"
#include "platform/sqlserver/TSql.h"

namespace brenik {
namespace {

namespace tsql = sqlserver::tsql;
using platform::Column;
using platform::Index;
namespace adType = platform::adType;

std::shared_ptr<Column> column(const std::string& name, int type, long size, bool nullable,
                               bool identity = false) {
  auto c = std::make_shared<Column>();
  c->Name = name;
  c->Type = type;
  c->DefinedSize = size;
  c->storeProperty(platform::prop::AutoIncrement, Value(identity));
  c->storeProperty(platform::prop::Nullable, Value(nullable));
  return c;
}

TEST(RepairStatements, NewTableFromAnAccessModel) {
  platform::Table t;
  t.Name = "Líneas";
  // Access marks neither an AutoNumber nor a key field as required.
  t.columns().add(column("Id", adType::Integer, 4, true, true));
  t.columns().add(column("Linea", adType::SmallInt, 2, true));
  t.columns().add(column("Fecha", adType::Date, 8, true));
  t.columns().add(column("Nota", adType::LongVarWChar, 0, true));
  auto pk = std::make_shared<Index>();
  pk->Name = "PrimaryKey";  // as every Access table names it
  pk->PrimaryKey = pk->Unique = true;
  pk->AppendColumn("Id");
  pk->AppendColumn("Linea");
  auto byDate = std::make_shared<Index>();
  byDate->Name = "Fecha";
  byDate->AppendColumn("Fecha");
  t.indexes().add(pk);
  t.indexes().add(byDate);
  tsql::Notes notes;
  EXPECT_EQ(tsql::createTable("ventas", t, notes),
            (std::vector<std::string>{
                "CREATE TABLE [ventas].[Líneas] ([Id] int IDENTITY(1,1) NOT NULL, [Linea] smallint "
                "NOT NULL, [Fecha] datetime NULL, [Nota] nvarchar(max) NULL, CONSTRAINT "
                "[PK_Líneas] PRIMARY KEY ([Id], [Linea]))",
                "CREATE INDEX [Fecha] ON [ventas].[Líneas] ([Fecha])"}));
}

TEST(RepairStatements, CompletedAsTheServerNeeds) {
  sqlserver::TableDetail pedidos{"ventas", false, {}, {"PK_Pedidos", "UQ_Numero"}};
  pedidos.columns = {{"Estado", "nchar(1)", "DF__Pedidos__Estad__1A2B3C", "('A')", false},
                     {"Nota", "nvarchar(20)", "", "", false}};
  sqlserver::TableDetail resumen{"ventas", true, {}, {}};
  sqlserver::TableDetail odd{"o'k", false, {}, {}};
  const auto detail = [&](const std::string& t) -> const sqlserver::TableDetail* {
    if (equalsIgnoreCase(t, "Pedidos")) return &pedidos;
    if (t == "Resumen") return &resumen;
    if (t == "a]b") return &odd;
    return nullptr;
  };
  struct Case {
    const char* sql;
    std::vector<std::string> expected;
  } cases[] = {
      {"DROP TABLE [Pedidos]", {"DROP TABLE [ventas].[Pedidos]"}},
      {"DROP TABLE [Resumen]", {"DROP VIEW [ventas].[Resumen]"}},
      {"DROP TABLE [a]]b]", {"DROP TABLE [o'k].[a]]b]"}},
      {"ALTER TABLE [Pedidos] DROP COLUMN [Estado]",
       {"ALTER TABLE [ventas].[Pedidos] DROP CONSTRAINT [DF__Pedidos__Estad__1A2B3C]",
        "ALTER TABLE [ventas].[Pedidos] DROP COLUMN [Estado]"}},
      {"ALTER TABLE [Pedidos] DROP COLUMN [Nota]",
       {"ALTER TABLE [ventas].[Pedidos] DROP COLUMN [Nota]"}},
      {"ALTER TABLE [pedidos] ALTER COLUMN [estado] nvarchar(5) NOT NULL",
       {"ALTER TABLE [ventas].[pedidos] DROP CONSTRAINT [DF__Pedidos__Estad__1A2B3C]",
        "ALTER TABLE [ventas].[pedidos] ALTER COLUMN [estado] nvarchar(5) NOT NULL",
        "ALTER TABLE [ventas].[pedidos] ADD CONSTRAINT [DF__Pedidos__Estad__1A2B3C] DEFAULT "
        "('A') FOR [Estado]"}},
      {"ALTER TABLE [Pedidos] ALTER COLUMN [Nota] nvarchar(max)",
       {"ALTER TABLE [ventas].[Pedidos] ALTER COLUMN [Nota] nvarchar(max)"}},
      {"Drop Index [Pedidos].[UQ_Numero]",
       {"ALTER TABLE [ventas].[Pedidos] DROP CONSTRAINT [UQ_Numero]"}},
      {"Drop Index [pk_pedidos] On [Pedidos]",
       {"ALTER TABLE [ventas].[Pedidos] DROP CONSTRAINT [pk_pedidos]"}},
      {"Drop Index [IDX_Fecha] On [Pedidos]", {"DROP INDEX [IDX_Fecha] ON [ventas].[Pedidos]"}},
      {"Drop Index [Pedidos].[IDX_Fecha]", {"DROP INDEX [IDX_Fecha] ON [ventas].[Pedidos]"}},
      {"ALTER TABLE [Pedidos] ADD CONSTRAINT [PK_Pedidos] PRIMARY KEY ([Id]);",
       {"ALTER TABLE [ventas].[Pedidos] ADD CONSTRAINT [PK_Pedidos] PRIMARY KEY ([Id]);"}},
      {"ALTER TABLE [Pedidos] DROP CONSTRAINT [PK_Pedidos]",
       {"ALTER TABLE [ventas].[Pedidos] DROP CONSTRAINT [PK_Pedidos]"}},
      {"CREATE UNIQUE INDEX [IDX_Cliente] ON [Pedidos]([Cliente],[Fecha])",
       {"CREATE UNIQUE INDEX [IDX_Cliente] ON [ventas].[Pedidos]([Cliente],[Fecha])"}},
      {"CREATE INDEX [IDX_Fecha] ON [Pedidos]([Fecha])",
       {"CREATE INDEX [IDX_Fecha] ON [ventas].[Pedidos]([Fecha])"}},
      // A table the catalog does not hold is named as given; the server answers for it.
      {"DROP TABLE [Otra]", {"DROP TABLE [Otra]"}},
      // Anything else is sent as it is.
      {"DROP TABLE [Pedidos]; DROP TABLE [Otra]", {"DROP TABLE [Pedidos]; DROP TABLE [Otra]"}},
      {"DROP TABLE [otro].[Pedidos]", {"DROP TABLE [otro].[Pedidos]"}},
      {"UPDATE Constantes SET Version = '2'", {"UPDATE Constantes SET Version = '2'"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sqlserver::repairStatements(c.sql, detail), c.expected) << c.sql;
}

}  // namespace
}  // namespace brenik
