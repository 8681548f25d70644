/*
 * Checks how one table's fields are compared and repaired. Each test starts from an Access
 * Clientes table with a non-null Id, builds a model and a target from it, and runs them through
 * the shared fixture. FieldLines drives a table of cases, each editing both builders and setting
 * check boxes, and checks the exact report text. The tests that repair then inspect the report,
 * the SQL statements the target received, the target's column definitions and the error log, and
 * some end with a second run that must find nothing. SqlServerDefaults moves both sides to SQL
 * Server with defaults compared.
 */
#include <gtest/gtest.h>

#include "support/RunFixture.h"

namespace brenik::test {
namespace {

using platform::prop::AllowZeroLength;
using platform::prop::Default;

class FieldComparison : public RunFixture {
 protected:
  // Keeps only the lines reported for Clientes, which is why identical databases show the
  // bracketed message instead of a table heading.
  std::string lines(Builder model, Builder target) {
    return tableLines("Clientes", std::move(model), std::move(target));
  }
  static Builder clientes(Dialect d = Dialect::Access) {
    return std::move(Builder(d).table("Clientes").column("Id", adType::Integer).notNull());
  }
  // Reads the column from the target after the run, so it shows the state the repairs left.
  const platform::Column& targetColumn(const std::string& name) {
    return targetDb->find("Clientes")->def->Columns().Item(name);
  }
};

// A case's check box values are set before the run, and its builder edits are applied after
// clientes(). The what label is printed only when the check fails.
struct LineCase {
  const char* what;
  std::function<void(Builder&)> model, target;
  std::vector<std::pair<const char*, int>> options;
  const char* expected;
};

class FieldLines : public FieldComparison, public ::testing::WithParamInterface<LineCase> {};

// Options from earlier cases are not reset here, so each case sets every box it depends on.
TEST_P(FieldLines, GivesTheExactLine) {
  const LineCase& c = GetParam();
  for (const auto& [name, value] : c.options) frm.checkBox(name)->Value = value;
  Builder m = clientes(), t = clientes();
  c.model(m);
  c.target(t);
  EXPECT_EQ(lines(std::move(m), std::move(t)), c.expected) << c.what;
}

// Leaves a side as the bare Clientes table.
auto none = [](Builder&) {};

// Traced cases: Texto(50) against Texto(100) reports the model's size. Names that differ only in
// case count as one field, and "!0" appears where the model field is notNull. With chkDef set, a
// field equal in all but its default reports only the part from its name to "Defaul:". A boolean's
// default and zero-length attribute are never compared.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldLines,
    ::testing::Values(
        LineCase{"new field, creation off", [](Builder& b) { b.text("Email", 50); }, none, {},
                 "   Campo Nuevo: 'Email' Texto(50)  0   \r\n"},
        LineCase{"text sizes differ", [](Builder& b) { b.text("Nombre", 50); },
                 [](Builder& b) { b.text("Nombre", 100); }, {},
                 "   Campo Modif: 'Nombre' Texto(50)  0   \r\n"},
        LineCase{"names differ only in case", [](Builder& b) { b.text("Nombre", 50).notNull(); },
                 [](Builder& b) { b.text("NOMBRE", 60); }, {},
                 "   Campo Modif: 'Nombre' Texto(50)  !0   \r\n"},
        LineCase{"type differs", [](Builder& b) { b.column("Total", adType::Double); },
                 [](Builder& b) { b.column("Total", adType::Single); }, {},
                 "   Campo Modif: 'Total' Doub   \r\n"},
        LineCase{"timestamp counts as date", [](Builder& b) { b.column("Alta", adType::Date); },
                 [](Builder& b) { b.column("Alta", adType::DBTimeStamp); }, {}, "<Las bases de datos son idénticas.>"},
        LineCase{"memo never by size",
                 [](Builder& b) { b.column("Notas", adType::LongVarWChar).attributes(2); },
                 [](Builder& b) { b.column("Notas", adType::LongVarWChar, 9).attributes(2); }, {},
                 "<Las bases de datos son idénticas.>"},
        LineCase{"removed field, drop off", none, [](Builder& b) { b.column("Viejo", 3); }, {},
                 "   Campo Elim: 'Viejo'   \r\n"},
        LineCase{"default differs",
                 [](Builder& b) { b.text("Pais", 20).defaultValue("\"ES\""); },
                 [](Builder& b) { b.text("Pais", 20).defaultValue("\"FR\""); }, {{"chkDef", 1}},
                 "'Pais' Texto(20)  0     Defaul: \"ES\"\r\n"},
        LineCase{"defaults not compared when off",
                 [](Builder& b) { b.text("Pais", 20).defaultValue("\"ES\""); },
                 [](Builder& b) { b.text("Pais", 20); }, {}, "<Las bases de datos son idénticas.>"},
        LineCase{"booleans skip defaults",
                 [](Builder& b) { b.column("Activo", adType::Boolean).defaultValue("Yes"); },
                 [](Builder& b) { b.column("Activo", adType::Boolean); }, {{"chkDef", 1}},
                 "<Las bases de datos son idénticas.>"},
        LineCase{"modified and default differs",
                 [](Builder& b) { b.text("Pais", 20).defaultValue("\"ES\""); },
                 [](Builder& b) { b.text("Pais", 30); }, {{"chkDef", 1}},
                 "   Campo Modif: 'Pais' Texto(20)  0     Defaul: \"ES\"\r\n"},
        LineCase{"zero-length attribute hidden by default",
                 [](Builder& b) { b.text("Cod", 5).zeroLength(); }, [](Builder& b) { b.text("Cod", 5); },
                 {}, "<Las bases de datos son idénticas.>"},
        LineCase{"zero-length attribute compared",
                 [](Builder& b) { b.text("Cod", 5).zeroLength(); }, [](Builder& b) { b.text("Cod", 5); },
                 {{"chkMCeroSN", 0}}, "   Campo Modif: 'Cod' Texto(5)  0   \r\n"},
        LineCase{"zero-length attribute of booleans ignored",
                 [](Builder& b) { b.column("Si", adType::Boolean).zeroLength(); },
                 [](Builder& b) { b.column("Si", adType::Boolean); }, {{"chkMCeroSN", 0}},
                 "<Las bases de datos son idénticas.>"}));

// Nombre goes from 100 to 40 through an ALTER statement, and Viejo is dropped by statement.
// Email's creation sends no SQL text, yet the column appears with size 50. The final run then
// finds no difference.
TEST_F(FieldComparison, EachRepairChangesTheTarget) {
  set({{"chkRepFldNew", 1}, {"chkRepFldModif", 1}, {"chkRepFldElim", 1}});
  EXPECT_EQ(lines(clientes().text("Email", 50).text("Nombre", 40).notNull(),
                  clientes().text("Nombre", 100).column("Viejo", 3)),
            "   Campo Nuevo: 'Email' Texto(50)  0   Crear: Ok.\r\n"
            "   Campo Modif: 'Nombre' Texto(40)  !0   Modificar: Ok.\r\n"
            "   Campo Elim: 'Viejo'   Eliminar: Ok.\r\n");
  EXPECT_EQ(targetDb->statements(),
            (std::vector<std::string>{"ALTER TABLE [Clientes] ALTER COLUMN [Nombre] text(40) NOT NULL",
                                      "ALTER TABLE [Clientes] DROP COLUMN [Viejo]"}));
  EXPECT_EQ(targetColumn("Nombre").DefinedSize, 40);
  EXPECT_EQ(targetColumn("Email").DefinedSize, 50);
  EXPECT_EQ(targetDb->find("Clientes")->def->Columns().Find("Viejo"), nullptr);
  EXPECT_EQ(frm.txtErr.Text, "");
  // The target now matches.
  EXPECT_EQ(run(modelDb, targetDb), "Las bases de datos son idénticas.");
}

// Creation copies type, the non-null flag and the default "0". The type number 203 is copied
// unchanged.
TEST_F(FieldComparison, CreatedFieldCopiesTypeSizeAndProperties) {
  set({{"chkRepFldNew", 1}});
  lines(clientes().column("Num", adType::Integer).notNull().defaultValue("0").column("Memo", 203),
        clientes());
  const auto& num = targetColumn("Num");
  EXPECT_EQ(num.Type, adType::Integer);
  EXPECT_FALSE(num.Property(platform::prop::Nullable).boolean());
  EXPECT_EQ(num.Property(Default), Value("0"));
  EXPECT_EQ(targetColumn("Memo").Type, 203);
}

// The report shows only the default, and the repairs copy "\"ES\"" with its quotes and set the
// zero-length flag to true.
TEST_F(FieldComparison, DefaultAndZeroLengthRepairsCopyTheStoredValue) {
  set({{"chkDef", 1}, {"chkRepDef", 1}, {"chkMCeroSN", 0}, {"chkRepCeroSN", 1}});
  EXPECT_EQ(lines(clientes().text("Pais", 20).defaultValue("\"ES\"").zeroLength(),
                  clientes().text("Pais", 20)),
            "   Campo Modif: 'Pais' Texto(20)  0     Defaul: \"ES\"\r\n");
  EXPECT_EQ(targetColumn("Pais").Property(Default), Value("\"ES\""));
  EXPECT_EQ(targetColumn("Pais").Property(AllowZeroLength), Value(true));
}

// A yes/no target field's zero-length attribute is not compared; once the repair has given the
// field the model's type it is, so the same run copies it and the next one finds nothing.
TEST_F(FieldComparison, AFieldThatStopsBeingYesNoTakesTheZeroLengthAttributeInTheSameRun) {
  set({{"chkMCeroSN", 0}, {"chkRepFldModif", 1}});
  auto model = clientes().column("Activo", adType::Single).zeroLength(true).build();
  // At comparison time the target field is yes/no, so only the type change is reported. Yet the
  // zero-length attribute is copied after the modification, as the next check shows.
  EXPECT_EQ(run(model, clientes().column("Activo", adType::Boolean).build()),
            "Tabla: Clientes\r\n   Campo Modif: 'Activo' Sing   Modificar: Ok.\r\n\r\n");
  EXPECT_EQ(targetColumn("Activo").Property(AllowZeroLength), Value(true));
  EXPECT_EQ(run(model, targetDb), "Las bases de datos son idénticas.");
  EXPECT_EQ(frm.txtErr.Text, "");
}

TEST_F(FieldComparison, RefusedRepairsAreLoggedAndTheRunGoesOn) {
  set({{"chkRepFldNew", 1}, {"chkRepFldModif", 1}, {"chkRepFldElim", 1}});
  auto target = clientes().text("Nombre", 100).column("Viejo", 3).index("IdxViejo", {"Viejo"});
  auto targetDbBuilt = target.build();
  // The first change made to the target, Email's creation, is refused with this failure. Nombre's
  // modification still succeeds.
  targetDbBuilt->refuseChange(1, Failure(-1, "Sin espacio."));
  const std::string report = run(clientes().text("Email", 50).text("Nombre", 40).build(), targetDbBuilt);
  // Viejo cannot be dropped because IdxViejo uses it, and the target's own message is logged.
  // IdxViejo is reported without an outcome, since no index repair is ticked here.
  EXPECT_EQ(report,
            "Tabla: Clientes\r\n"
            "   Campo Nuevo: 'Email' Texto(50)  0   Crear: ¡¡Error!!\r\n"
            "   Campo Modif: 'Nombre' Texto(40)  0   Modificar: Ok.\r\n"
            "   Campo Elim: 'Viejo'   Eliminar: ¡¡Error!!\r\n"
            "   Idx. Elim: 'IdxViejo'.   \r\n"
            "\r\n");
  EXPECT_EQ(frm.txtErr.Text,
            "Error creando campo 'Email' en tabla 'Clientes'\r\nSin espacio.\r\n\r\n"
            "Error eliminando campo 'Viejo' en tabla 'Clientes'\r\n"
            "No se puede eliminar el campo 'Viejo'; forma parte de uno o más índices o "
            "relaciones.\r\n\r\n");
}

TEST_F(FieldComparison, RefusedAlterIsLogged) {
  // Only the target becomes SQL Server. The alter is written as nvarchar(40), and the server
  // refuses it because index IX covers Nombre.
  frm.cmbTipoBDAct.Text = "SQL Server";
  set({{"chkRepFldModif", 1}});
  auto target = Builder(Dialect::SqlServer).table("Clientes").column("Id", 3).notNull()
                    .text("Nombre", 100).index("IX", {"Nombre"}).build();
  run(clientes().text("Nombre", 40).build(), target);
  EXPECT_EQ(targetDb->statements().back(),
            "ALTER TABLE [Clientes] ALTER COLUMN [Nombre] nvarchar(40)");
  EXPECT_EQ(frm.txtErr.Text,
            "Error modificando campo 'Nombre' en tabla 'Clientes'\r\n"
            "Uno o más objetos tienen acceso a la columna 'Nombre'. No se puede modificar.\r\n\r\n");
}

// Names go inside brackets as they are, a space and an apostrophe included. A closing bracket
// inside a name is doubled, so "Campo]X; DROP TABLE y" stays one identifier and the table is left
// with only Don't.
TEST_F(FieldComparison, NamesWithBracketsAndQuotesAreQuotedInStatements) {
  set({{"chkRepFldElim", 1}, {"chkRepFldModif", 1}});
  auto model = Builder(Dialect::Access).table("Mis Clientes").text("Don't", 10).build();
  auto target = Builder(Dialect::Access).table("Mis Clientes").text("Don't", 20)
                    .column("Campo]X; DROP TABLE y", 3).build();
  run(model, target);
  EXPECT_EQ(targetDb->statements(),
            (std::vector<std::string>{
                "ALTER TABLE [Mis Clientes] ALTER COLUMN [Don't] text(10)",
                "ALTER TABLE [Mis Clientes] DROP COLUMN [Campo]]X; DROP TABLE y]"}));
  EXPECT_EQ(targetDb->find("Mis Clientes")->def->Columns().Count(), 1);
  EXPECT_EQ(frm.txtErr.Text, "");
}

class SqlServerDefaults : public FieldComparison {
 protected:
  SqlServerDefaults() {
    frm.cmbTipoBDMod.Text = "SQL Server";
    frm.cmbTipoBDAct.Text = "SQL Server";
    frm.cmbServerMod.Text = frm.cmbServerAct.Text = "SRV1";
    set({{"chkDef", 1}});
  }
  // Builds a SQL Server table with Pais text(20). A default is set only when the given Value is
  // not empty.
  static Builder table(const char* name, const Value& def) {
    Builder b(Dialect::SqlServer);
    b.table(name).text("Pais", 20);
    if (!def.isEmpty()) b.defaultValue(def);
    return b;
  }
};

// A model default of '' compares equal to a target with no default at all.
TEST_F(SqlServerDefaults, QuotedEmptyDefaultEqualsNoDefault) {
  EXPECT_EQ(run(table("Clientes", "''").build(), table("Clientes", Value()).build()),
            "Las bases de datos son idénticas.");
}

TEST_F(SqlServerDefaults, DefaultLosesItsOuterParentheses) {
  EXPECT_EQ(lines(table("Clientes", "'ES'"), table("Clientes", "'FR'")),
            "'Pais' Texto(20)  0     Defaul: 'ES'\r\n");
  // The model's column details come from this INFORMATION_SCHEMA query, with table and column
  // passed as ? parameters.
  EXPECT_EQ(modelDb->statements().back(),
            "SELECT COLUMN_NAME , DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE From "
            "INFORMATION_SCHEMA.COLUMNS Where TABLE_SCHEMA = SCHEMA_NAME() And TABLE_NAME = ? "
            "And COLUMN_NAME=?");
}

TEST_F(SqlServerDefaults, TableNameWithQuoteIsBoundNotPasted) {
  set({{"chkOculta", 0}});
  // The apostrophe in O'Brien reaches the query as a bound value, so the run logs no error, and
  // the differing (0) and (1) defaults are reported.
  EXPECT_EQ(run(table("O'Brien", "(0)").build(), table("O'Brien", "(1)").build()),
            "Tabla: O'Brien\r\n'Pais' Texto(20)  0     Defaul: (0)\r\n\r\n");
  EXPECT_EQ(frm.txtErr.Text, "");
}

}  // namespace
}  // namespace brenik::test
