// brenik-compara --comprobar, run as the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/access/file/Database.h"
#include "support/RunProgram.h"
#include "ui/TempDir.h"

namespace brenik::test {
namespace {

namespace fs = std::filesystem;

const fs::path kAccess = fs::path(BRENIK_FIXTURES) / "access";

class Comprobar : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kAccess)) GTEST_SKIP() << "no está la carpeta " << kAccess;
  }
  ProgramRun run(const std::string& args) { return runProgram(BRENIK_COMPARA, args, dir.path()); }
  std::string copy(const std::string& name) {
    const fs::path p = dir.path() / name;
    fs::copy_file(kAccess / name, p);
    fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
    return p.string();
  }
  TempDir dir;
};

TEST_F(Comprobar, ASoundFileExitsZero) {
  const std::string file = (kAccess / "testV2000.mdb").string();
  const ProgramRun o = run("--comprobar " + shellQuoted(file));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "'" + file + "': la estructura está bien.\n");
  EXPECT_EQ(o.err, "");
}

// Keys of characters outside the sort order this program knows are not checked: a note, not
// a problem.
TEST_F(Comprobar, WhatCannotBeCheckedIsANoteOnly) {
  const fs::path file = fs::path(BRENIK_FIXTURES) / "generated" / "cotejo_general.mdb";
  if (!fs::exists(file)) GTEST_SKIP() << "no está " << file;
  const ProgramRun o = run("--comprobar " + shellQuoted(file.string()));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.rfind("aviso: tabla 'CotejoOtros', índice 'IdxTexto': no se comprueban las claves", 0), 0u)
      << o.out;
  EXPECT_NE(o.out.find("': la estructura está bien.\n"), std::string::npos) << o.out;
}

// Data pages Access leaves behind, which no map lists, are said apart and are no damage.
TEST_F(Comprobar, WhatAccessLeavesBehindIsANoteOnly) {
  const std::string file = (kAccess / "northwind.mdb").string();
  const ProgramRun o = run("--comprobar " + shellQuoted(file));
  EXPECT_EQ(o.status, 0) << o.err;
  std::istringstream lines(o.out);
  std::size_t notes = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("aviso: ", 0) == 0)
      notes += line.find("de la tabla 'MSysNavPaneObjectIDs' que su mapa de páginas no lista") !=
               std::string::npos;
    else
      EXPECT_EQ(line, "'" + file + "': la estructura está bien.");
  EXPECT_EQ(notes, 4u) << o.out;
}

TEST_F(Comprobar, ADamagedFileListsWhatIsWrongAndExitsOne) {
  const std::string file = copy("testV2000.mdb");
  std::uint32_t tdef = 0;
  {
    jet::Database db = jet::Database::open(file);
    tdef = db.tableDef("Table1").page;
  }
  {
    // The definition counts one row more than the table has.
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    f.seekg(std::streamoff{tdef} * 4096 + 16);
    const char count = static_cast<char>(f.get() + 1);
    f.seekp(std::streamoff{tdef} * 4096 + 16);
    f.put(count);
  }
  const ProgramRun o = run("--comprobar=" + shellQuoted(file));
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.out, "tabla 'Table1': la definición cuenta 3 filas y la tabla tiene 2\n'" + file +
                       "': 1 problema de estructura.\n");
}

TEST_F(Comprobar, FilesThatCannotBeCheckedExitTwo) {
  const struct {
    std::string args;
    const char* says;
  } cases[] = {
      {"--comprobar " + shellQuoted((dir.path() / "no-existe.mdb").string()),
       "brenik-compara: no se puede abrir el fichero '"},
      {"--comprobar " + shellQuoted(dir.file("vacio.mdb")), "no se puede comprobar el fichero '"},
      {"--comprobar " + shellQuoted((kAccess / "testV1997.mdb").string()), "Access 97"},
      {"--comprobar", "La opción --comprobar necesita un fichero de Access."},
      {"--comprobar a.mdb b.mdb", "no se le dan MODELO ni ACTUALIZAR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ProgramRun o = run(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

}  // namespace
}  // namespace brenik::test
