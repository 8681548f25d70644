// The T-SQL that no driver here can run (SQLite has no ALTER TABLE ... CONSTRAINT), checked
// as text.
#include "platform/sqlserver/TSql.h"

#include <gtest/gtest.h>

#include "platform/TSqlDefault.h"
#include "platform/sqlserver/Touched.h"

namespace brenik {
namespace {

namespace tsql = sqlserver::tsql;
using platform::Column;
using platform::Index;
using platform::Key;
namespace adType = platform::adType;

Column column(const std::string& name, int type, long size, bool nullable, Value dflt = {},
              bool identity = false) {
  Column c;
  c.Name = name;
  c.Type = type;
  c.DefinedSize = size;
  c.storeProperty(platform::prop::AutoIncrement, Value(identity));
  c.storeProperty(platform::prop::Default, std::move(dflt));
  c.storeProperty(platform::prop::Nullable, Value(nullable));
  return c;
}

Column decimal(const std::string& name, int precision, int scale) {
  Column c = column(name, adType::Numeric, 19, true);
  c.Precision = static_cast<std::uint8_t>(precision);
  c.NumericScale = static_cast<std::uint8_t>(scale);
  return c;
}

TEST(TSql, NamesAreBracketedWithClosingBracketDoubled) {
  EXPECT_EQ(tsql::name("Pedidos"), "[Pedidos]");
  EXPECT_EQ(tsql::name("a]; DROP TABLE x; --"), "[a]]; DROP TABLE x; --]");
  EXPECT_EQ(tsql::object("dbo", "O'Brien [2]"), "[dbo].[O'Brien [2]]]");
  EXPECT_EQ(tsql::object("", "T"), "[T]");
}

TEST(TSql, ColumnDefinitions) {
  struct Case {
    Column c;
    const char* expected;
  } cases[] = {
      {column("Id", adType::Integer, 4, false, {}, true), "[Id] int IDENTITY(1,1) NOT NULL"},
      {column("Nombre", adType::VarWChar, 50, true, Value("'sin nombre'")),
       "[Nombre] nvarchar(50) NULL DEFAULT ('sin nombre')"},
      {column("Importe", adType::Currency, 8, false, Value("((0))")),
       "[Importe] money NOT NULL DEFAULT ((0))"},
      {column("Alta", adType::DBTimeStamp, 8, true, Value("getdate()")),
       "[Alta] datetime NULL DEFAULT (getdate())"},
      {column("Activo", adType::Boolean, 1, false, Value(true)),
       "[Activo] bit NOT NULL DEFAULT ((1))"},
      {column("Peso", adType::Double, 8, true, Value(2.5)), "[Peso] float NULL DEFAULT ((2.5))"},
      // An identity column is NOT NULL even when the model says it may be null.
      {column("Id", adType::Integer, 4, true, {}, true), "[Id] int IDENTITY(1,1) NOT NULL"},
      // Long types are the (max) ones: text, ntext and image are deprecated.
      {column("Notas", adType::LongVarWChar, 0, true), "[Notas] nvarchar(max) NULL"},
      {column("Texto", adType::LongVarChar, 0, true), "[Texto] varchar(max) NULL"},
      {column("Foto", adType::LongVarBinary, 0, true), "[Foto] varbinary(max) NULL"},
      {decimal("Precio", 12, 3), "[Precio] decimal(12,3) NULL"},
      {decimal("Cantidad", 0, 0), "[Cantidad] decimal(18,0) NULL"},
      {column("Código", adType::VarChar, 10, true), "[Código] varchar(10) NULL"},
  };
  for (const auto& c : cases) {
    tsql::Notes notes;
    EXPECT_EQ(tsql::columnDefinition(c.c, notes), c.expected);
    EXPECT_TRUE(notes.empty());
  }
}

TEST(TSql, ColumnWithoutSizeOrKnownTypeIsRefused) {
  tsql::Notes notes;
  EXPECT_THROW(tsql::columnDefinition(column("N", adType::VarWChar, 0, true), notes), Failure);
  EXPECT_THROW(tsql::columnDefinition(column("V", 12, 0, true), notes), Failure);
}

TEST(TSql, DefaultsInTheirTSqlForm) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      // Access's own forms.
      {"GenGUID()", "(newid())"},
      {"Date()", "(CONVERT(date, getdate()))"},
      {"Now ( )", "(getdate())"},
      {"\"texto\"", "(N'texto')"},
      {"\"O'Brien \"\"el\"\"\"", "(N'O''Brien \"el\"')"},
      {"Yes", "(1)"},
      {"no", "(0)"},
      {"-1", "(-1)"},
      {"0.5", "(0.5)"},
      // SQL Server's, as its catalog keeps them, read back the same.
      {"((0))", "((0))"},
      {"(getdate())", "(getdate())"},
      {"(N'ñ')", "(N'ñ')"},
      {"('it''s')", "('it''s')"},
      {"'a;b--c'", "('a;b--c')"},
      {"(1)+(2)", "((1)+(2))"},
      {"5--3", "(5- -3)"},
      {"(CONVERT([date],getdate()))", "(CONVERT([date],getdate()))"},
      {"(dateadd(day,(1),getdate()))", "(dateadd(day,(1),getdate()))"},
      {"  ", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tsql::defaultExpression(Value(c.text), "C"), c.expected) << c.text;
  EXPECT_EQ(tsql::defaultExpression(Value::null(), "C"), "");
  EXPECT_EQ(tsql::defaultExpression(Value::date(36526.5), "C"), "('20000101 12:00:00.000')");
}

TEST(TSql, DefaultsCompareAsTheServerKeepsThem) {
  struct Case {
    const char* sent;
    const char* kept;
    bool same;
  } cases[] = {
      {"0", "((0))", true},
      {"CONVERT(date, getdate())", "(CONVERT([date],getdate()))", true},
      {"getdate()", "(GETDATE())", true},
      {"N'A b'", "(N'A b')", true},
      {"(1)+(2)", "((1)+(2))", true},
      {"'a'", "('A')", false},
      {"1", "((10))", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::comparableDefault(c.sent) == platform::comparableDefault(c.kept), c.same)
        << c.sent << " " << c.kept;
}

TEST(TSql, DefaultsWithNoKnownFormAreNotSent) {
  for (const char* bad : {"0); DROP TABLE [Clientes]; --", "0) DROP TABLE x --", "'abc", "(0",
                          "0 -- comment", "0 /* comment */", "0; SELECT 1", "[x", "Nombre",
                          "#2020-01-31#", "[Forms]![F]![C]", "CONVERT([da te],1)"}) {
    try {
      tsql::defaultExpression(Value(bad), "Campo");
      ADD_FAILURE() << bad;
    } catch (const Failure& f) {
      EXPECT_EQ(f.description(), "El valor predeterminado '" + std::string(bad) +
                                     "' del campo 'Campo' no tiene equivalente en SQL Server: "
                                     "no se envía.");
    }
  }
  // A new column is created without it, and the note says why.
  tsql::Notes notes;
  EXPECT_EQ(
      tsql::columnDefinition(column("Alta", adType::Date, 8, true, Value("#1/2/2020#")), notes),
      "[Alta] datetime NULL");
  EXPECT_EQ(notes, (tsql::Notes{"El valor predeterminado '#1/2/2020#' del campo 'Alta' no tiene "
                                "equivalente en SQL Server: no se envía."}));
}

TEST(TSql, IndexesKeysAndDefaults) {
  Index pk;
  pk.Name = "PK_Pedidos";
  pk.PrimaryKey = true;
  pk.AppendColumn("Id");
  Index unique;
  unique.Name = "IDX_Cliente";
  unique.Unique = true;
  unique.AppendColumn("Cliente");
  unique.AppendColumn("Fecha");
  Index plain;
  plain.Name = "Fecha]x";
  plain.AppendColumn("Fecha");
  const std::string t = tsql::object("dbo", "Pedidos");
  // A primary key's constraint is named after its table, whatever the model called it.
  pk.Name = "PrimaryKey";
  EXPECT_EQ(tsql::createIndex(t, "Pedidos", pk),
            "ALTER TABLE [dbo].[Pedidos] ADD CONSTRAINT [PK_Pedidos] PRIMARY KEY ([Id])");
  EXPECT_EQ(tsql::createIndex(t, "Pedidos", unique),
            "CREATE UNIQUE INDEX [IDX_Cliente] ON [dbo].[Pedidos] ([Cliente], [Fecha])");
  EXPECT_EQ(tsql::createIndex(t, "Pedidos", plain),
            "CREATE INDEX [Fecha]]x] ON [dbo].[Pedidos] ([Fecha])");

  Key fk;
  fk.Name = "FK_Pedidos_Clientes";
  fk.Type = platform::adKeyForeign;
  fk.RelatedTable = "Clientes";
  fk.UpdateRule = platform::adRICascade;
  fk.DeleteRule = platform::adRISetNull;
  fk.AppendColumn("Cliente").SetRelatedColumn("Id");
  EXPECT_EQ(tsql::addKey(t, "Pedidos", fk, tsql::object("ventas", "Clientes")),
            "ALTER TABLE [dbo].[Pedidos] ADD CONSTRAINT [FK_Pedidos_Clientes] FOREIGN KEY "
            "([Cliente]) REFERENCES [ventas].[Clientes] ([Id]) ON DELETE SET NULL ON UPDATE "
            "CASCADE");
  Key uq;
  uq.Name = "UQ_Numero";
  uq.Type = platform::adKeyUnique;
  uq.AppendColumn("Numero");
  EXPECT_EQ(tsql::addKey(t, "Pedidos", uq, ""),
            "ALTER TABLE [dbo].[Pedidos] ADD CONSTRAINT [UQ_Numero] UNIQUE ([Numero])");
  EXPECT_EQ(tsql::dropConstraint(t, "FK_Pedidos_Clientes"),
            "ALTER TABLE [dbo].[Pedidos] DROP CONSTRAINT [FK_Pedidos_Clientes]");
  EXPECT_EQ(tsql::addDefault(t, "Estado", "('A')"),
            "ALTER TABLE [dbo].[Pedidos] ADD DEFAULT ('A') FOR [Estado]");
  EXPECT_EQ(tsql::alterNullability(t, "Estado", "nchar(1)", false),
            "ALTER TABLE [dbo].[Pedidos] ALTER COLUMN [Estado] nchar(1) NOT NULL");
}

TEST(Touched, StatementsOfOneTableReloadOnlyThatTable) {
  struct Case {
    const char* sql;
    const char* table;  // nullptr: the whole catalog
  } cases[] = {
      {"DROP TABLE [Clientes]", "Clientes"},
      {"DROP TABLE [dbo].[Mis ]]Datos]", "Mis ]Datos"},
      {"ALTER TABLE Pedidos DROP COLUMN Fecha", "Pedidos"},
      {"ALTER TABLE [Pedidos] ALTER COLUMN [Nota] nvarchar(20) NOT NULL", "Pedidos"},
      {"ALTER TABLE [Pedidos] ADD CONSTRAINT [PK_Id] PRIMARY KEY ([Id], [Linea]);", "Pedidos"},
      {"CREATE UNIQUE INDEX [IDX_Nombre] ON [Clientes]([Apellido],[Nombre])", "Clientes"},
      {"create nonclustered index ix on dbo.Clientes (a)", "Clientes"},
      {"Drop Index [Fecha] On [Pedidos]", "Pedidos"},
      {"Drop Index [Pedidos].[Fecha]", "Pedidos"},
      {"ALTER TABLE [T] ADD [C] nvarchar(5) DEFAULT ('a;b') -- x; DROP TABLE y", "T"},
      {"ALTER TABLE [P] ADD CONSTRAINT [FK] FOREIGN KEY ([c]) REFERENCES [C] ([id]) "
       "ON UPDATE CASCADE ON DELETE NO ACTION",
       "P"},
      {"DROP TABLE [A], [B]", nullptr},
      {"DROP TABLE IF EXISTS [A]", nullptr},
      // T-SQL needs no ";" between statements.
      {"ALTER TABLE [A] ADD [x] int DROP TABLE [B]", nullptr},
      {"CREATE INDEX [i] ON [A] ([x]) UPDATE [B] SET [y] = 1", nullptr},
      {"ALTER TABLE [A] ADD [x] int CREATE VIEW v AS SELECT 1 AS y", nullptr},
      {"DROP TABLE [A]; DROP TABLE [B]", nullptr},
      {"DROP INDEX i1 ON t1, i2 ON t2", nullptr},
      {"CREATE VIEW v AS SELECT 1 AS x", nullptr},
      {"EXEC sp_rename 'a', 'b'", nullptr},
      {"UPDATE Constantes SET Version = '2'", nullptr},
      {"DROP TABLE [sin cerrar", nullptr},
  };
  for (const auto& c : cases) {
    const auto change = sqlserver::touchedBy(c.sql);
    if (c.table) {
      EXPECT_FALSE(change.everything) << c.sql;
      EXPECT_EQ(change.tables, std::vector<std::string>{c.table}) << c.sql;
    } else {
      EXPECT_TRUE(change.everything) << c.sql;
    }
  }
}

}  // namespace
}  // namespace brenik
