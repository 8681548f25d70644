#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <cstring>
#include <algorithm>
#include <thread>

#include "AccessRunFixture.h"
#include "connect/Conexion.h"
#include "engine/Engine.h"
#include "platform/access/session/JetSession.h"
#include "support/ScriptedDialogs.h"
#include "ui/TempDir.h"

namespace brenik::test {
namespace {

namespace fs = std::filesystem;


std::string fixture(const char* name) { return (kFolder / name).string(); }
std::string accdb(const char* name) { return (kAccdbFolder / name).string(); }

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* kFixtures[] = {"adox_jet4.mdb",          "compIndexTestV2000.mdb",
                           "delColTestV2000.mdb",    "emptyV2000.mdb",
                           "fixedNumericTestV2000.mdb", "fixedTextTestV2000.mdb",
                           "indexTestV1997.mdb",     "indexTestV2000.mdb",
                           "indexTestV2003.mdb",     "overflowTestV2000.mdb",
                           "queryTestV2000.mdb",     "testIndexPropertiesV2000.mdb",
                           "testV1997.mdb",          "testV2000.mdb",
                           "testV2003.mdb"};

TEST_F(AccessRun, TwoVersionsOfOneDatabaseAreIdentical) {
  EXPECT_EQ(run(fixture("testV2000.mdb"), fixture("testV2003.mdb")),
            "Las bases de datos son idénticas.");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(AccessRun, EveryFixtureEqualsItselfUnderEveryOption) {
  const char* options[] = {"chkOculta", "chkMSys",      "chkMCeroSN", "chkCambioNombre", "chkIdxSN",
                           "chkIdxCeroSN", "chkDef",    "chkIdxElim", "chkRelElim"};
  for (const char* name : kFixtures) {
    for (int value : {0, 1}) {
      for (const char* o : options) frm.checkBox(o)->Value = value;
      frm.chkOculta.Value = 1;
      EXPECT_EQ(run(fixture(name), fixture(name)), "Las bases de datos son idénticas.")
          << name << " options " << value;
      EXPECT_EQ(frm.txtErr.Text, "") << name;
    }
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

// Every repair ticked on an empty target: the new tables are made with their fields and
// indexes; the next run finds them there and makes their relations; the third finds nothing.
TEST_F(AccessRun, EveryRepairOnAnEmptyAccessTargetConvergesInTwoRuns) {
  const TempDir dir;
  const fs::path copy = dir.path() / "destino.mdb";
  fs::copy_file(fixture("emptyV2000.mdb"), copy);
  fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
  for (const char* name : {"chkRepTableNew", "chkRepTableElim", "chkRepFldNew", "chkRepFldElim",
                           "chkRepFldModif", "chkRepIdxNuevos", "chkRepIdxElim",
                           "chkRepIdxModif", "chkRepRelNuevas", "chkRepRelElim",
                           "chkRepRelModif", "chkRepDef", "chkRepCeroSN"})
    frm.checkBox(name)->Value = 1;
  frm.chkMCeroSN.Value = 0;
  const std::string first = run(fixture("indexTestV2000.mdb"), copy.string());
  for (const char* made : {"TABLA NUEVA: Table1   Crear: Ok.\r\n", "TABLA NUEVA: Table2   Crear: Ok.\r\n",
                           "   Indice: 'Table3Table1'   Crear: Ok.\r\n"})
    EXPECT_NE(first.find(made), std::string::npos) << made << first;
  EXPECT_EQ(first.find("Error"), std::string::npos) << first << frm.txtErr.Text;
  const std::string second = run(fixture("indexTestV2000.mdb"), copy.string());
  for (const char* gone : {"NUEVA: Table", "Indice", "\n   Campo"})
    EXPECT_EQ(second.find(gone), std::string::npos) << gone << second;
  for (const char* made : {"   Relación. Nueva: 'Table2Table1'   Crear: Ok.\r\n",
                           "   Relación. Nueva: 'Table3Table1'   Crear: Ok.\r\n"})
    EXPECT_NE(second.find(made), std::string::npos) << made << second << frm.txtErr.Text;
  EXPECT_EQ(run(fixture("indexTestV2000.mdb"), copy.string()), "Las bases de datos son idénticas.");
}

TEST_F(AccessRun, ADatabaseThatDoesNotOpenIsSaid) {
  const fs::path text = fs::temp_directory_path() / "brenik_no_es_mdb.mdb";
  std::ofstream(text) << "esto no es una base de datos";
  const fs::path fifo = fs::temp_directory_path() / "brenik_tuberia.mdb";
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Should the opening wait for a writer, a writer comes after a while and the test fails.
  std::promise<void> finished;
  std::thread unblock([&, done = finished.get_future()] {
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return;
    ADD_FAILURE() << "la apertura de una tubería se quedó esperando";
    ::close(::open(fifo.c_str(), O_WRONLY));
  });
  struct Case {
    std::string path;
    std::string says;
  } cases[] = {{"", "No se ha indicado el archivo"},
               {fixture("no_existe.mdb"), "no existe"},
               {kFolder.string(), "es una carpeta"},
               {text.string(), "no es una base de datos de Access"},
               {fifo.string(), "no es un archivo normal, sino una tubería (FIFO)"},
               {"/dev/zero", "no es un archivo normal, sino un dispositivo"}};
  for (const auto& c : cases) {
    dialogs.messages.clear();
    frm.txtDif.Text = "anterior";
    run(fixture("testV2000.mdb"), c.path);
    ASSERT_EQ(dialogs.messages.size(), 2u) << c.path;
    EXPECT_EQ(dialogs.messages[0].rfind("Error al abrir BD Access, ", 0), 0u) << dialogs.messages[0];
    EXPECT_NE(dialogs.messages[0].find(c.says), std::string::npos) << dialogs.messages[0];
    EXPECT_EQ(dialogs.messages[1], "Error abriendo la base de datos.");
    EXPECT_EQ(frm.txtDif.Text, "anterior");
  }
  finished.set_value();
  unblock.join();
  fs::remove(text);
  fs::remove(fifo);
}

// A damaged or cut-short file stops the run with what is wrong, before anything is reported
// or repaired: its tables are not listed as new or deleted.
TEST_F(AccessRun, ADamagedCatalogStopsTheRunBeforeAnyReport) {
  const std::string whole = bytesOf(fixture("indexTestV2000.mdb"));
  std::string zeroed = whole;  // the first data page of MSysObjects zeroed
  for (std::size_t p = 3; (p + 1) * 4096 <= zeroed.size(); ++p)
    if (zeroed[p * 4096] == 1 && zeroed.compare(p * 4096 + 4, 4, std::string("\2\0\0\0", 4)) == 0) {
      std::fill_n(zeroed.begin() + static_cast<long>(p * 4096), 4096, '\0');
      break;
    }
  ASSERT_NE(zeroed, whole);
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {{"página del catálogo a ceros", zeroed, "página de datos dañada"},
               {"archivo cortado", whole.substr(0, whole.size() / 2), "fuera del archivo"}};
  for (const char* name : {"chkRepTableNew", "chkRepTableElim"}) frm.checkBox(name)->Value = 1;
  const fs::path copy = fs::temp_directory_path() / "brenik_dañado.mdb";
  for (const Case& c : cases) {
    for (const bool target : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (target ? ", destino" : ", modelo"));
      std::ofstream(copy, std::ios::binary) << c.bytes;
      dialogs.messages.clear();
      frm.txtDif.Text = "anterior";
      if (target)
        run(fixture("indexTestV2000.mdb"), copy.string());
      else
        run(copy.string(), fixture("emptyV2000.mdb"));
      ASSERT_EQ(dialogs.messages.size(), 1u);
      const std::string head = std::string("Error leyendo el catálogo de la base de datos ") +
                               (target ? "a actualizar" : "modelo") + ": ";
      EXPECT_EQ(dialogs.messages[0].rfind(head, 0), 0u) << dialogs.messages[0];
      EXPECT_NE(dialogs.messages[0].find(c.says), std::string::npos) << dialogs.messages[0];
      EXPECT_EQ(frm.txtDif.Text, "anterior");
      EXPECT_EQ(frm.txtErr.Text, "");
      EXPECT_EQ(bytesOf(copy.string()), c.bytes);
    }
  }
  fs::remove(copy);
}

// A file name goes into the connection text quoted as its grammar quotes a value, so the file
// opened is the one named: never the file named by the text before a ";", nor one without the
// name's blanks.
TEST_F(AccessRun, FileNamesWithConnectionTextCharactersOpenThatFile) {
  const fs::path dir = fs::temp_directory_path() / "brenik_nombres";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // What a wrongly cut name would open: another database.
  for (const char* decoy : {"a", "blanco.mdb", "x"})
    fs::copy_file(fixture("emptyV2000.mdb"), dir / decoy);
  for (const std::string name : {"a;b.mdb", "{llaves}.mdb", "x}y.mdb", "comillas\".mdb",
                                 "blanco.mdb ", "blanco.mdb\t", "x;Provider=Otro;Data Source=x"}) {
    SCOPED_TRACE(name);
    fs::copy_file(fixture("testV2000.mdb"), dir / name);
    const std::string path = (dir / name).string();
    EXPECT_EQ(run(fixture("testV2003.mdb"), path), "Las bases de datos son idénticas.");
    EXPECT_EQ(run(path, fixture("testV2003.mdb")), "Las bases de datos son idénticas.");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
  }
  // The quoted name reads back whole, and is unchanged when plain.
  for (const std::string name : {"a;b.mdb", "{x}", " pad ", "'q'", "\"q\"", "c:\\proy\\a.mdb"})
    EXPECT_EQ(platform::ConnectionText(getConStringAccess(name)).get("Data Source"), name);
  EXPECT_EQ(getConStringAccess("/datos/a.mdb"),
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/datos/a.mdb");
  // Access 2007 and later files name their own provider; the extension in any letter case.
  EXPECT_EQ(getConStringAccess("/datos/a.accdb"),
            "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/datos/a.accdb");
  EXPECT_EQ(getConStringAccess("C:\\Datos\\A.ACCDB"),
            "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\\Datos\\A.ACCDB");
  EXPECT_EQ(getConStringAccess("accdb"), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=accdb");
  fs::remove_all(dir);
}

// Access 2007 and later files (.accdb) are read as the .mdb ones.
class AccdbRun : public AccessRun {
 protected:
  void SetUp() override {
    AccessRun::SetUp();
    if (!fs::is_directory(kAccdbFolder)) GTEST_SKIP() << "no fixture folder at " << kAccdbFolder;
  }
};

TEST_F(AccdbRun, EachFileIsIdenticalToItself) {
  frm.chkMSys.Value = 0;  // system tables too
  for (const auto& e : fs::directory_iterator(kAccdbFolder)) {
    if (e.path().extension() != ".accdb") continue;
    SCOPED_TRACE(e.path().filename().string());
    EXPECT_EQ(run(e.path().string(), e.path().string()), "Las bases de datos son idénticas.");
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

// The same databases saved by Access 2000 and by Access 2007 have the same user tables. Only
// the system tables differ, which the window hides by default ("Ocultar tablas del Sistema").
TEST_F(AccdbRun, AnMdbAndItsAccdbDifferOnlyInSystemTables) {
  // Why each system table is on one side only, or differs:
  const char* explained[] = {
      "MSysAccessObjects",  // Access 2000-2003 keep forms and reports here,
      "MSysAccessStorage",  // Access 2007 here,
      "MSysNameMap",        // and its names of objects here
      "MSysNavPane",        // the navigation pane of Access 2007
      "MSysComplex",        // the catalog of attachments and multi-valued fields
      "f_",                 // the hidden rows of one complex column
      "MSysResources",      // themes and images of Access 2007
      "MSysCompactError",   // left by compacting the file
  };
  const std::pair<const char*, const char*> pairs[] = {
      {"testV2000.mdb", "testV2007.accdb"},
      {"indexTestV2000.mdb", "indexTestV2007.accdb"},
      {"compIndexTestV2000.mdb", "compIndexTestV2007.accdb"},
      {"delColTestV2000.mdb", "delColTestV2007.accdb"},
  };
  for (const auto& [mdb, accdbName] : pairs) {
    SCOPED_TRACE(accdbName);
    frm.chkMSys.Value = 1;
    EXPECT_EQ(run(fixture(mdb), accdb(accdbName)), "Las bases de datos son idénticas.");
    EXPECT_EQ(run(accdb(accdbName), fixture(mdb)), "Las bases de datos son idénticas.");
    frm.chkMSys.Value = 0;
    std::istringstream report(run(fixture(mdb), accdb(accdbName)));
    int tables = 0;
    for (std::string line; std::getline(report, line);) {
      std::string name;
      for (const char* head : {"TABLA NUEVA: ", "TABLA Eliminada: ", "Tabla: "})
        if (line.rfind(head, 0) == 0) name = line.substr(std::strlen(head));
      if (name.empty()) continue;
      ++tables;
      EXPECT_TRUE(std::any_of(std::begin(explained), std::end(explained),
                              [&](const char* p) { return name.rfind(p, 0) == 0; }))
          << name;
    }
    EXPECT_GT(tables, 0);
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(AccessRun, CatalogAsTheProviderShowsIt) {
  auto session = access::openFile(fixture("testV2000.mdb"));
  const auto& tables = session->tables();
  ASSERT_NE(tables.Find("MSysObjects"), nullptr);
  EXPECT_EQ(tables.Item("MSysObjects").Type, "SYSTEM TABLE");
  std::size_t views = 0;
  const auto queries = access::openFile(fixture("queryTestV2000.mdb"));
  for (const auto& t : queries->tables()) views += t->Type == "VIEW";
  EXPECT_GT(views, 0u) << "the stored select queries";
  // A table opened by name gives its fields in definition order.
  for (const auto& t : tables) {
    if (t->Type != "TABLE") continue;
    auto cursor = session->open(t->Name, platform::Source::Table);
    std::vector<std::string> catalogOrder;
    for (const auto& c : t->Columns()) catalogOrder.push_back(c->Name);
    EXPECT_EQ(cursor->fieldNames(), catalogOrder) << t->Name;
  }
  EXPECT_THROW(session->execute("DROP TABLE [Table1]"), Failure);
}

TEST_F(AccessRun, AViewShowsTheColumnsOfItsTables) {
  const auto session = access::openFile(fixture("queryTestV2000.mdb"));
  const platform::Table& view = session->tables().Item("SelectQuery");
  // SELECT DISTINCT Table1.*, Table2.col1, Table2.col2, Table3.col3 FROM ...: every name is
  // shown by two tables, so each is qualified.
  std::vector<std::string> names;
  for (const auto& c : view.Columns()) names.push_back(c->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Table1.col1", "Table1.col2", "Table1.col3",
                                             "Table2.col1", "Table2.col2", "Table3.col3"}));
  EXPECT_EQ(view.Columns().Item("Table2.col2").Type,
            session->tables().Item("Table2").Columns().Item("col2").Type);
  EXPECT_EQ(session->open("selectquery", platform::Source::Table)->fieldNames(), names);

  // Only in the model, it is listed field by field.
  const std::string report = run(fixture("queryTestV2000.mdb"), fixture("emptyV2000.mdb"));
  EXPECT_NE(report.find("CONSULTA NUEVA: SelectQuery   \r\n   Table1.col1. "), std::string::npos)
      << report;
}

}  // namespace
}  // namespace brenik::test
