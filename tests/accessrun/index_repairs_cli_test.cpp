// Index and table repairs as a user makes them, with brenik-compara, on a copy of a file made by Access:
// the model is another copy changed with the console's statements; one run with the three index
// repairs ticked mends the target, the next finds nothing, the checker finds no damage, every
// reader reads every row. The same repairs as a reviewed script end in the same file.
#include <gtest/gtest.h>

#include <string>

#include "FileCopy.h"
#include "ReadersAgree.h"
#include "platform/access/session/JetSession.h"
#include "support/RunProgram.h"

namespace brenik::test {
namespace {

const char kRepairs[] =
    "--set chkRepIdxNuevos=1 --set chkRepIdxElim=1 --set chkRepIdxModif=1 ";

TEST(IndexRepairsFromTheCommandLine, OnAFileMadeByAccess) {
  SKIP_WITHOUT_FIXTURES();
  const jet::test::Copy model("testV2000.mdb"), target("testV2000.mdb"), scripted("testV2000.mdb");
  {
    const auto console = access::openFile(model.path);
    for (const char* sql :
         {"CREATE INDEX [Por D] ON [Table1] ([D])", "DROP INDEX B ON Table1",
          "CREATE UNIQUE INDEX [B] ON [Table1] ([B] DESC, [C])",
          "CREATE INDEX [Dos] ON [Table2] ([column3], [column4] DESC)"})
      console->execute(sql);
    console->close();
  }
  const std::string files = shellQuoted(model.path) + " " + shellQuoted(target.path);
  const ProgramRun first = runProgram(BRENIK_COMPARA, kRepairs + files, target.dir.path());
  EXPECT_EQ(first.status, 1) << first.err;
  for (const char* line : {"   Idx. Modif: 'B'   Modificar: Ok.", "   Idx. Nuevo: 'Por D'   Crear: Ok.",
                           "   Idx. Nuevo: 'Dos'   Crear: Ok."})
    EXPECT_NE(first.out.find(line), std::string::npos) << first.out << first.err;
  const ProgramRun second = runProgram(BRENIK_COMPARA, kRepairs + files, target.dir.path());
  EXPECT_EQ(second.out, "Las bases de datos son idénticas.\n") << second.err;
  const ProgramRun check =
      runProgram(BRENIK_COMPARA, "--comprobar " + shellQuoted(target.path), target.dir.path());
  EXPECT_EQ(check.status, 0) << check.out;
  jet::test::expectReadersAgree(target.path);

  const std::string script = (scripted.dir.path() / "guion.sql").string();
  EXPECT_EQ(runProgram(BRENIK_COMPARA,
                       "--guion=" + shellQuoted(script) + " " + kRepairs + shellQuoted(model.path) +
                           " " + shellQuoted(scripted.path),
                       scripted.dir.path())
                .status,
            1);
  const ProgramRun applied = runProgram(
      BRENIK_COMPARA, "--ejecutar=" + shellQuoted(script) + " " + shellQuoted(scripted.path),
      scripted.dir.path());
  EXPECT_EQ(applied.status, 0) << applied.out << applied.err;
  const ProgramRun after = runProgram(
      BRENIK_COMPARA, kRepairs + shellQuoted(model.path) + " " + shellQuoted(scripted.path),
      scripted.dir.path());
  EXPECT_EQ(after.out, "Las bases de datos son idénticas.\n") << applied.out << after.err;
}

// A table only the target has is dropped by "Borrar Tablas Eliminadas", and the next run finds
// nothing left.
TEST(TableRepairsFromTheCommandLine, ATableOnlyTheTargetHasIsDropped) {
  SKIP_WITHOUT_FIXTURES();
  const jet::test::Copy model("testV2000.mdb"), target("testV2000.mdb");
  {
    const auto console = access::openFile(model.path);
    console->execute("DROP TABLE [Table4]");
    console->close();
  }
  const std::string args = "--set chkRepTableElim=1 " + shellQuoted(model.path) + " " +
                           shellQuoted(target.path);
  const ProgramRun first = runProgram(BRENIK_COMPARA, args, target.dir.path());
  EXPECT_EQ(first.out, "TABLA Eliminada: Table4   Eliminar: Ok.\n") << first.err;
  const ProgramRun second = runProgram(BRENIK_COMPARA, args, target.dir.path());
  EXPECT_EQ(second.out, "Las bases de datos son idénticas.\n") << second.err;
  const ProgramRun check =
      runProgram(BRENIK_COMPARA, "--comprobar " + shellQuoted(target.path), target.dir.path());
  EXPECT_EQ(check.status, 0) << check.out;
  jet::test::expectReadersAgree(target.path);
}

}  // namespace
}  // namespace brenik::test
