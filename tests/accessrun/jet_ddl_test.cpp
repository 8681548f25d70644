// Field statements of Jet's data-definition language, parsed and run against a file, as the
// console and the repairs send them.
#include <gtest/gtest.h>

#include <filesystem>

#include "FileCopy.h"
#include "platform/Connection.h"
#include "platform/access/file/Database.h"
#include "platform/access/session/JetDdl.h"
#include "platform/access/session/JetSession.h"
#include "util/Failure.h"

namespace brenik::access {
namespace {

using jet::ColumnType;
using Kind = FieldStatement::Kind;

TEST(JetDdl, FieldStatementsAreReadWithTheirNamesWhole) {
  struct Case {
    const char* sql;
    Kind kind;
    const char* table;
    const char* column;
    ColumnType type;
    int size;
    bool notNull;
  } cases[] = {
      {"ALTER TABLE Clientes DROP COLUMN Viejo", Kind::DropColumn, "Clientes", "Viejo",
       ColumnType::Text, 0, false},
      {"alter table [Mis Clientes] drop [Campo]]X; DROP TABLE y]", Kind::DropColumn,
       "Mis Clientes", "Campo]X; DROP TABLE y", ColumnType::Text, 0, false},
      {"ALTER TABLE [Clientes] ALTER COLUMN [Nombre] text(40) NOT NULL", Kind::AlterColumn,
       "Clientes", "Nombre", ColumnType::Text, 40, true},
      {"ALTER TABLE t ALTER c DOUBLE;", Kind::AlterColumn, "t", "c", ColumnType::Double, 0, false},
      {"ALTER TABLE [Don't] ALTER COLUMN [a\"b] currency", Kind::AlterColumn, "Don't", "a\"b",
       ColumnType::Money, 0, false},
      {"ALTER TABLE t ADD COLUMN [Año] datetime NOT NULL", Kind::AddColumn, "t", "Año",
       ColumnType::DateTime, 0, true},
      {"ALTER TABLE t ADD n COUNTER", Kind::AddColumn, "t", "n", ColumnType::Long, 0, false},
      {"ALTER TABLE t ADD m memo", Kind::AddColumn, "t", "m", ColumnType::Memo, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sql);
    const auto s = parseFieldStatement(k.sql);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, k.kind);
    EXPECT_EQ(s->table, k.table);
    EXPECT_EQ(s->column, k.column);
    EXPECT_EQ(s->notNull, k.notNull);
    if (k.kind != Kind::DropColumn) {
      EXPECT_EQ(s->spec.type, k.type);
      if (k.size) {
        EXPECT_EQ(s->spec.size, k.size);
      }
    }
  }
  EXPECT_TRUE(parseFieldStatement("ALTER TABLE t ADD n COUNTER")->spec.autoNumber);
}

// The property forms a dry run writes, so that its script can be run as it is.
TEST(JetDdl, PropertyFormsOfADryRunsScript) {
  struct Case {
    const char* sql;
    const char* property;
    Value value;
  } cases[] = {
      {"ALTER TABLE [t] ALTER COLUMN [c] SET DEFAULT \"a; b\";", "DefaultValue",
       Value("\"a; b\"")},
      {"ALTER TABLE t ALTER c DROP DEFAULT", "DefaultValue", Value::null()},
      {"ALTER TABLE t ALTER COLUMN c SET ALLOW ZERO LENGTH", "AllowZeroLength", Value(true)},
      {"alter table t alter column c drop allow zero length", "AllowZeroLength", Value(false)},
      {"ALTER TABLE t ALTER COLUMN c SET NOT NULL", "Required", Value(true)},
      {"ALTER TABLE t ALTER COLUMN c DROP NOT NULL", "Required", Value(false)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sql);
    const auto s = parseFieldStatement(k.sql);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, Kind::SetProperty);
    EXPECT_EQ(s->column, "c");
    EXPECT_EQ(s->property, k.property);
    EXPECT_EQ(s->value.isNull(), k.value.isNull());
    if (!k.value.isNull()) {
      EXPECT_EQ(s->value.text(), k.value.text());
    }
  }
  for (const char* bad : {"ALTER TABLE t ALTER COLUMN c SET DEFAULT",
                          "ALTER TABLE t ALTER COLUMN c SET ALLOW ZERO",
                          "ALTER TABLE t ALTER COLUMN c DROP NOT NULL x",
                          "ALTER TABLE t ALTER COLUMN c SET NULL"})
    EXPECT_THROW(parseFieldStatement(bad), Failure) << bad;
}

TEST(JetDdl, OtherStatementsAreNotFieldStatementsAndBadOnesFail) {
  for (const char* other :
       {"SELECT * FROM t", "CREATE TABLE t (a long)", "ALTER TABLE t ADD CONSTRAINT pk PRIMARY KEY (a)",
        "ALTER TABLE t ADD PRIMARY KEY (a)", "ALTER TABLE t DROP CONSTRAINT pk",
        "ALTER TABLE t ADD UNIQUE (a)"})
    EXPECT_FALSE(parseFieldStatement(other)) << other;
  struct Bad {
    const char* sql;
    const char* says;
  } bad[] = {
      {"ALTER TABLE", "sintaxis"},
      {"ALTER TABLE t DROP COLUMN c; DROP TABLE y", "sintaxis"},
      {"ALTER TABLE [t DROP COLUMN c", "sintaxis"},
      {"ALTER TABLE t ALTER COLUMN c text(4x)", "sintaxis"},
      {"ALTER TABLE t ALTER COLUMN c text(40) NULL", "sintaxis"},
      {"ALTER TABLE t ALTER COLUMN c entero", "'entero' no es válido"},
      {"ALTER TABLE t ALTER COLUMN c decimal(10)", "Decimal"},
  };
  for (const Bad& b : bad) {
    try {
      parseFieldStatement(b.sql);
      ADD_FAILURE() << "aceptada: " << b.sql;
    } catch (const Failure& f) {
      EXPECT_NE(f.description().find(b.says), std::string::npos) << b.sql << ": " << f.description();
    }
  }
}

// The console's statements change the file; the rest fail, saying so, and change nothing.
TEST(JetDdl, TheConsoleChangesFieldsOfAnAccessFile) {
  SKIP_WITHOUT_FIXTURES();
  jet::test::Copy c("testV2000.mdb");
  platform::Providers providers;
  registerJetProvider(providers);
  {
    platform::Connection cn(providers);
    cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + c.path);
    cn.Execute("ALTER TABLE [Table1] ADD COLUMN [Nueva; x] TEXT(20)");
    cn.Execute("ALTER TABLE Table1 ALTER COLUMN D LONG");
    cn.Execute("ALTER TABLE Table1 DROP COLUMN E");
    cn.Execute("ALTER TABLE [Table1] ALTER COLUMN [Nueva; x] SET DEFAULT \"sí\"");
    cn.Execute("ALTER TABLE [Table1] ALTER COLUMN [Nueva; x] SET ALLOW ZERO LENGTH");
    for (const auto& [sql, says] :
         {std::pair<const char*, const char*>{"CREATE TABLE Otra (a LONG)",
                                              "Esta instrucción CREATE todavía no se admite"},
          {"insert into Table1 (A) values ('x')", "Esta instrucción INSERT todavía no se admite"},
          {"VACIAR Table1", "Instrucción SQL no válida"}}) {
      try {
        cn.Execute(sql);
        ADD_FAILURE() << "se ejecutó: " << sql;
      } catch (const Failure& f) {
        EXPECT_NE(f.description().find(says), std::string::npos) << f.description();
      }
    }
    cn.Close();
  }
  jet::Database db = jet::Database::open(c.path);
  const jet::TableDef def = db.tableDef("Table1");
  EXPECT_GE(def.findColumn("Nueva; x"), 0);
  EXPECT_EQ(def.columns[static_cast<std::size_t>(def.findColumn("D"))].kind(), ColumnType::Long);
  EXPECT_LT(def.findColumn("E"), 0);
  const auto* table = db.findObject("Table1");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->properties.value("Nueva; x", "DefaultValue").text(), "\"sí\"");
  EXPECT_TRUE(table->properties.value("Nueva; x", "AllowZeroLength").boolean());
}

}  // namespace
}  // namespace brenik::access
