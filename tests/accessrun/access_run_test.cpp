#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/Engine.h"
#include "platform/access/JetSession.h"
#include "support/ScriptedDialogs.h"

namespace brenik::test {
namespace {

namespace fs = std::filesystem;

const fs::path kFolder = fs::path(BRENIK_FIXTURES) / "access";

std::string fixture(const char* name) { return (kFolder / name).string(); }

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Access files compared through the real provider, with the options a window shows once both
// kinds are Access.
class AccessRun : public ::testing::Test {
 protected:
  AccessRun() : frm(dialogs), db(providers), engine(frm, db) {
    dialogs.window = &frm;
    access::registerJetProvider(providers);
    frm.cmbTipoBDMod.Text = frm.cmbTipoBDAct.Text = "Access";
    frm.chkCambioNombre.Value = 0;
    frm.chkIdxSN.Value = 0;
    frm.chkIdxCeroSN.Value = 1;
    frm.chkIdxElim.Value = 1;
  }
  void SetUp() override {
    if (!fs::is_directory(kFolder)) GTEST_SKIP() << "no fixture folder at " << kFolder;
  }
  const std::string& run(const std::string& model, const std::string& target) {
    engine.comparaBBDD(model, target);
    return frm.txtDif.Text;
  }

  platform::Providers providers;
  ScriptedDialogs dialogs;
  ui::WindowState frm;
  Databases db;
  Engine engine;
};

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

TEST_F(AccessRun, RepairsOnAnAccessTargetFailAndLeaveTheFileUntouched) {
  const fs::path copy = fs::temp_directory_path() / "brenik_destino.mdb";
  fs::copy_file(fixture("emptyV2000.mdb"), copy, fs::copy_options::overwrite_existing);
  const std::string before = bytesOf(copy.string());
  for (const char* name : {"chkRepTableNew", "chkRepTableElim", "chkRepFldNew", "chkRepFldElim",
                           "chkRepFldModif", "chkRepIdxNuevos", "chkRepIdxElim",
                           "chkRepIdxModif", "chkRepRelNuevas", "chkRepRelElim",
                           "chkRepRelModif", "chkRepDef", "chkRepCeroSN"})
    frm.checkBox(name)->Value = 1;
  frm.chkMCeroSN.Value = 0;
  const std::string report = run(fixture("indexTestV2000.mdb"), copy.string());
  EXPECT_NE(report.find("TABLA NUEVA: Table1   Crear: ¡¡Error!!\r\n"), std::string::npos) << report;
  // Fields go into the new table object first; nothing reaches the file.
  for (const char* done : {"Eliminar: Ok.", "Modificar: Ok.", "NUEVA: Table2   Crear: Ok."})
    EXPECT_EQ(report.find(done), std::string::npos) << done;
  EXPECT_NE(frm.txtErr.Text.find("Error creando tabla 'Table1'\r\nNo se puede actualizar. La base "
                                 "de datos o el objeto es de sólo lectura.\r\n\r\n"),
            std::string::npos);
  EXPECT_EQ(bytesOf(copy.string()), before);
  fs::remove(copy);
}

TEST_F(AccessRun, ADatabaseThatDoesNotOpenIsSaid) {
  const fs::path text = fs::temp_directory_path() / "brenik_no_es_mdb.mdb";
  std::ofstream(text) << "esto no es una base de datos";
  struct Case {
    std::string path;
  } cases[] = {{""}, {fixture("no_existe.mdb")}, {kFolder.string()}, {text.string()}};
  for (const auto& c : cases) {
    dialogs.messages.clear();
    frm.txtDif.Text = "anterior";
    run(fixture("testV2000.mdb"), c.path);
    ASSERT_EQ(dialogs.messages.size(), 2u) << c.path;
    EXPECT_EQ(dialogs.messages[0].rfind("Error al abrir BD Access, ", 0), 0u) << dialogs.messages[0];
    EXPECT_GT(dialogs.messages[0].size(), std::string("Error al abrir BD Access, ").size() + 12);
    EXPECT_EQ(dialogs.messages[1], "Error abriendo la base de datos.");
    EXPECT_EQ(frm.txtDif.Text, "anterior");
  }
  fs::remove(text);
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
