// Field repairs as a user makes them, with brenik-compara, on copies of files made elsewhere:
// Access's own northwind.mdb, testRefGlobalV2000.mdb (its global map by reference) and
// guid_binario.mdb (the Java library for Jet files; GUID and binary indexes both ways). The
// model is a copy changed with the console's statements; one run with the five field repairs
// ticked mends the target, the next finds nothing, the checker finds no damage, every reader
// reads every row.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FileCopy.h"
#include "ReadersAgree.h"
#include "platform/Connection.h"
#include "platform/access/file/Database.h"
#include "platform/access/session/JetSession.h"
#include "support/RunProgram.h"

namespace brenik::test {
namespace {

const char kRepairs[] =
    "--set chkDef=1 --set chkMCeroSN=0 --set chkRepFldNew=1 --set chkRepFldElim=1 "
    "--set chkRepFldModif=1 --set chkRepDef=1 --set chkRepCeroSN=1 ";

// The rows of each user table.
std::map<std::string, std::size_t> rowCounts(const std::string& path) {
  jet::Database db = jet::Database::open(path);
  std::map<std::string, std::size_t> out;
  for (const jet::CatalogObject& o : db.objects())
    if (o.isTable() && !o.isSystem()) out[o.name] = db.rows(db.tableDef(o.tablePage())).size();
  return out;
}

TEST(FieldRepairsFromTheCommandLine, OnFilesMadeElsewhere) {
  const struct {
    const char* file;
    std::vector<const char*> statements;
    const char* report;
  } cases[] = {
      {"northwind.mdb",
       {"ALTER TABLE Customers ADD COLUMN Correo TEXT(60)",
        "ALTER TABLE Employees DROP COLUMN Extension",
        "ALTER TABLE Products ALTER COLUMN QuantityPerUnit TEXT(30)",
        // Its index holds "NuNuCa Nuß-Nougat-Creme", keyed as Access keys a ß.
        "ALTER TABLE Products ALTER COLUMN ProductName CHAR(40) NOT NULL",
        "ALTER TABLE Shippers DROP COLUMN Phone",
        "ALTER TABLE Shippers ADD COLUMN Phone TEXT(24) DEFAULT \"(503) 555-0100\""},
       "Tabla: Customers\n"
       "   Campo Nuevo: 'Correo' Texto(60)  0   Crear: Ok.\n\n"
       "Tabla: Employees\n"
       "   Campo Elim: 'Extension'   Eliminar: Ok.\n\n"
       "Tabla: Products\n"
       "   Campo Modif: 'ProductName'    Modificar: Ok.\n"
       "   Campo Modif: 'QuantityPerUnit' Texto(30)  0   Modificar: Ok.\n\n"
       "Tabla: Shippers\n"
       "'Phone' Texto(24)  0     Defaul: \"(503) 555-0100\"\n\n"},
      {"testRefGlobalV2000.mdb",
       {"ALTER TABLE Table1 ADD COLUMN Sobra LONG", "ALTER TABLE Table1 DROP COLUMN E",
        "ALTER TABLE Table1 ALTER COLUMN A TEXT(20)", "ALTER TABLE Table1 ALTER COLUMN D TEXT(10)",
        "ALTER TABLE Table2 ADD COLUMN Nota MEMO", "ALTER TABLE Table1 DROP COLUMN C",
        "ALTER TABLE Table1 ADD COLUMN C BYTE DEFAULT 5"},
       "Tabla: Table1\n"
       "   Campo Modif: 'A' Texto(20)  0   Modificar: Ok.\n"
       "   Campo Modif: 'D' Texto(10)  0   Modificar: Ok.\n"
       "   Campo Nuevo: 'Sobra' Long   Crear: Ok.\n"
       "'C'      Defaul: 5\n"
       "   Campo Elim: 'E'   Eliminar: Ok.\n\n"
       "Tabla: Table2\n"
       "   Campo Nuevo: 'Nota' Memo  0   Crear: Ok.\n\n"},
      {"generated/guid_binario.mdb",
       {"ALTER TABLE Documentos ADD COLUMN Nota TEXT(30) DEFAULT \"sin nota\"",
        "ALTER TABLE Documentos ALTER COLUMN Corto VARBINARY(12)",
        // Both its indexes, ascending and descending, are written again.
        "ALTER TABLE Documentos ALTER COLUMN Huella BINARY(20)",
        "ALTER TABLE Documentos ALTER COLUMN OtroGuid TEXT(38)"},
       "Tabla: Documentos\n"
       "   Campo Modif: 'OtroGuid' Texto(38)  0   Modificar: Ok.\n"
       "   Campo Modif: 'Huella'    Modificar: Ok.\n"
       "   Campo Modif: 'Corto'    Modificar: Ok.\n"
       "   Campo Nuevo: 'Nota' Texto(30)  0   Crear: Ok.\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (!std::filesystem::exists(jet::test::anyFixture(c.file)))
      GTEST_SKIP() << "no está " << c.file;
    const jet::test::Copy model(c.file), target(c.file);
    {
      const auto console = access::openFile(model.path);
      for (const char* sql : c.statements) console->execute(sql);
      console->close();
    }
    const auto rowsBefore = rowCounts(target.path);
    const std::string files = shellQuoted(model.path) + " " + shellQuoted(target.path);
    const ProgramRun first = runProgram(BRENIK_COMPARA, kRepairs + files, target.dir.path());
    EXPECT_EQ(first.status, 1) << first.err;
    EXPECT_EQ(first.out, c.report) << first.err;
    const ProgramRun second = runProgram(BRENIK_COMPARA, kRepairs + files, target.dir.path());
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(second.out, "Las bases de datos son idénticas.\n");
    const ProgramRun check =
        runProgram(BRENIK_COMPARA, "--comprobar " + shellQuoted(target.path), target.dir.path());
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out.find("problema"), std::string::npos) << check.out;
    EXPECT_EQ(rowCounts(target.path), rowsBefore);
    jet::test::expectReadersAgree(target.path);

    // The same repairs as a dry run's script, read and then applied: the file ends as the
    // repaired one.
    const jet::test::Copy scripted(c.file);
    const std::string script = (scripted.dir.path() / "guion.sql").string();
    const std::string dry = "--guion=" + shellQuoted(script) + " " + kRepairs +
                            shellQuoted(model.path) + " " + shellQuoted(scripted.path);
    EXPECT_EQ(runProgram(BRENIK_COMPARA, dry, scripted.dir.path()).status, 1);
    const ProgramRun applied = runProgram(
        BRENIK_COMPARA, "--ejecutar=" + shellQuoted(script) + " " + shellQuoted(scripted.path),
        scripted.dir.path());
    EXPECT_EQ(applied.status, 0) << applied.err;
    const ProgramRun after = runProgram(
        BRENIK_COMPARA, kRepairs + shellQuoted(model.path) + " " + shellQuoted(scripted.path),
        scripted.dir.path());
    EXPECT_EQ(after.out, "Las bases de datos son idénticas.\n") << applied.out << after.err;
    EXPECT_EQ(rowCounts(scripted.path), rowsBefore);
  }
}

// An Access 2007 model's attachment and multi-valued fields cannot be made in an Access
// 2000-2003 target: each is refused with why, and the fields the target can take are made.
TEST(FieldRepairsFromTheCommandLine, FieldsAnOlderFileCannotHaveAreRefusedSayingWhy) {
  SKIP_WITHOUT_ACCDB_FIXTURES();
  const jet::test::Copy target("testV2000.mdb");
  const std::string model = jet::test::accdbFixture("complexDataTestV2007.accdb");
  const ProgramRun run = runProgram(
      BRENIK_COMPARA, "--set chkRepFldNew=1 " + shellQuoted(model) + " " + shellQuoted(target.path),
      target.dir.path());
  EXPECT_EQ(run.status, 4) << run.err;
  for (const char* field : {"attach-data", "multi-value-data"})
    EXPECT_NE(run.err.find("El campo '" + std::string(field) +
                           "' es de datos adjuntos o multivalor (Access 2007 o posterior)"),
              std::string::npos)
        << run.err;
  EXPECT_NE(run.out.find("   Campo Nuevo: 'memo-data' Memo  0   Crear: Ok."), std::string::npos)
      << run.out;
  const ProgramRun check =
      runProgram(BRENIK_COMPARA, "--comprobar " + shellQuoted(target.path), target.dir.path());
  EXPECT_EQ(check.status, 0) << check.out;
}

}  // namespace
}  // namespace brenik::test
