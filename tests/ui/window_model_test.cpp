#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "platform/memory/Builder.h"
#include "platform/memory/Server.h"
#include "support/ScriptedDialogs.h"
#include "ui/TempDir.h"
#include "ui/frmPrincipal.h"

namespace brenik::test {
namespace {

using memory::Builder;
using memory::Dialect;
using ui::Pointer;
using ui::Side;

const char kAccess[] = "Access";
const char kSql[] = "SQL Server";

// The window model over in-memory databases, with server and database lists of the test's
// own; loaded as the window is when it opens.
class WindowModel : public ::testing::Test {
 protected:
  WindowModel() : frm(dialogs, providers, discovery()), s(frm.state()) {
    dialogs.window = &s;
    server.serve(providers);
    frm.load();
  }

  ui::Discovery discovery() {
    return {[this](ui::ComboBox& cmb) {
              ++serverSearches;
              if (failSearch) throw Failure(-1, "sin acceso");
              cmb.Clear();
              for (const auto& name : servers) cmb.AddItem(name);
            },
            [this](ui::WindowState&, ui::ComboBox& cmb, const std::string& srv,
                   const std::string& user, const std::string& pwd) {
              listings.push_back(srv + "|" + user + "|" + pwd);
              if (srv.empty()) return;
              cmb.Clear();
              for (const auto& name : databases) cmb.AddItem(name);
            }};
  }

  void choose(Side side, const std::string& kind) {
    const auto& items = (side == Side::Modelo ? s.cmbTipoBDMod : s.cmbTipoBDAct).Items;
    const auto it = std::find(items.begin(), items.end(), kind);
    ASSERT_NE(it, items.end()) << kind;
    frm.kindChosen(side, static_cast<int>(it - items.begin()));
  }

  std::map<std::string, int> indexOptions() const {
    return {{"chkCambioNombre", s.chkCambioNombre.Value},
            {"chkIdxSN", s.chkIdxSN.Value},
            {"chkIdxCeroSN", s.chkIdxCeroSN.Value},
            {"chkIdxElim", s.chkIdxElim.Value}};
  }

  TempDir dir;
  memory::Server server;
  platform::Providers providers;
  ScriptedDialogs dialogs;
  std::vector<std::string> servers, databases, listings;
  int serverSearches = 0;
  bool failSearch = false;
  ui::frmPrincipal frm;
  ui::WindowState& s;
};

TEST_F(WindowModel, StartUpState) {
  EXPECT_EQ(s.cmbTipoBDMod.Text, kAccess);
  EXPECT_EQ(s.cmbTipoBDAct.Text, kAccess);
  EXPECT_EQ(s.cmbTipoBDMod.Items, (std::vector<std::string>{kAccess, kSql}));
  EXPECT_EQ(s.cmbTipoBDAct.Items, (std::vector<std::string>{kAccess, kSql}));
  EXPECT_EQ(serverSearches, 0);

  const std::map<std::string, int> expected = {
      {"chkOculta", 1},      {"chkMSys", 1},         {"chkMCeroSN", 1},      {"chkCambioNombre", 0},
      {"chkIdxSN", 0},       {"chkIdxCeroSN", 1},    {"chkDef", 0},          {"chkIdxElim", 1},
      {"chkRelElim", 1},     {"chkRepTableNew", 0},  {"chkRepTableElim", 0}, {"chkRepFldNew", 0},
      {"chkRepFldElim", 0},  {"chkRepFldModif", 0},  {"chkRepIdxNuevos", 0}, {"chkRepIdxElim", 0},
      {"chkRepIdxModif", 0}, {"chkRepRelNuevas", 0}, {"chkRepRelElim", 0},   {"chkRepRelModif", 0},
      {"chkRepDef", 0},      {"chkRepCeroSN", 0}};
  ASSERT_EQ(ui::WindowState::checkBoxNames().size(), expected.size());
  for (const auto& name : ui::WindowState::checkBoxNames()) {
    EXPECT_EQ(s.checkBox(name)->Value, expected.at(name)) << name;
    EXPECT_TRUE(s.checkBox(name)->Enabled) << name;
  }

  for (const char* name : {"cmbServerMod", "cmbServerAct"})
    EXPECT_FALSE(s.comboBox(name)->Enabled) << name;
  for (const char* name : {"txtUsuarioMod", "txtPwdMod", "txtUsuarioAct", "txtPwdAct"})
    EXPECT_FALSE(s.textBox(name)->Enabled) << name;
  for (const char* name : {"cmCargaBDMod", "cmCargaBDAct", "cmComparar", "cmCopiaDif"})
    EXPECT_FALSE(s.button(name)->Enabled) << name;
  EXPECT_TRUE(s.cmAbrirMod.Visible);
  EXPECT_TRUE(s.cmAbrirAct.Visible);
  EXPECT_TRUE(s.cmCopiarErr.Enabled);
  EXPECT_TRUE(s.cmEjecutar.Enabled);
  for (const char* name : {"cmbModelo", "cmbAct"}) {
    EXPECT_EQ(s.comboBox(name)->Text, "") << name;
    EXPECT_TRUE(s.comboBox(name)->Items.empty()) << name;
  }
  for (const char* name : {"txtDif", "txtErr", "txtSQL", "txtResul"})
    EXPECT_EQ(s.textBox(name)->Text, "") << name;
  EXPECT_EQ(s.lblVerMod.Caption, "");
  EXPECT_EQ(s.lblVerAct.Caption, "");
  EXPECT_EQ(s.estado, "");
  EXPECT_EQ(s.txtPwdMod.PasswordChar, '*');
  EXPECT_EQ(s.txtPwdAct.PasswordChar, '*');
}

struct KindPath {
  const char* name;
  std::vector<std::pair<Side, const char*>> choices;  // after the start
  std::map<std::string, int> options;
  bool relationsEnabled;
};

void PrintTo(const KindPath& p, std::ostream* os) { *os << p.name; }

class KindPresets : public WindowModel, public ::testing::WithParamInterface<KindPath> {};

TEST_P(KindPresets, FollowThePairOfKinds) {
  // Values the user set earlier: the presets touch only the four index options.
  frm.checkBoxClicked("chkRepRelNuevas", 1);
  frm.checkBoxClicked("chkRepIdxElim", 1);
  for (const auto& [side, kind] : GetParam().choices) choose(side, kind);
  EXPECT_EQ(indexOptions(), GetParam().options);
  for (const char* name : {"chkRelElim", "chkRepRelNuevas", "chkRepRelModif", "chkRepRelElim"})
    EXPECT_EQ(s.checkBox(name)->Enabled, GetParam().relationsEnabled) << name;
  EXPECT_EQ(s.chkRepRelNuevas.Value, 1);
  EXPECT_EQ(s.chkRelElim.Value, 1);
  EXPECT_EQ(s.chkRepIdxElim.Value, 1);

  const bool modSql = s.cmbTipoBDMod.Text == kSql, actSql = s.cmbTipoBDAct.Text == kSql;
  EXPECT_EQ(s.cmbServerMod.Enabled, modSql);
  EXPECT_EQ(s.txtUsuarioMod.Enabled, modSql);
  EXPECT_EQ(s.txtPwdMod.Enabled, modSql);
  EXPECT_EQ(s.cmCargaBDMod.Enabled, modSql);
  EXPECT_EQ(s.cmAbrirMod.Visible, !modSql);
  EXPECT_EQ(s.cmbServerAct.Enabled, actSql);
  EXPECT_EQ(s.txtUsuarioAct.Enabled, actSql);
  EXPECT_EQ(s.txtPwdAct.Enabled, actSql);
  EXPECT_EQ(s.cmCargaBDAct.Enabled, actSql);
  EXPECT_EQ(s.cmAbrirAct.Visible, !actSql);
}

const std::map<std::string, int> kMixed = {
    {"chkCambioNombre", 1}, {"chkIdxSN", 1}, {"chkIdxCeroSN", 0}, {"chkIdxElim", 0}};
const std::map<std::string, int> kBothAccess = {
    {"chkCambioNombre", 0}, {"chkIdxSN", 0}, {"chkIdxCeroSN", 1}, {"chkIdxElim", 1}};
const std::map<std::string, int> kBothSqlAfterMixed = {
    {"chkCambioNombre", 0}, {"chkIdxSN", 1}, {"chkIdxCeroSN", 0}, {"chkIdxElim", 1}};

INSTANTIATE_TEST_SUITE_P(
    Window, KindPresets,
    ::testing::Values(KindPath{"AccessAccess", {}, kBothAccess, true},
                      KindPath{"SqlAccess", {{Side::Modelo, kSql}}, kMixed, false},
                      KindPath{"AccessSql", {{Side::Actualizar, kSql}}, kMixed, false},
                      KindPath{"SqlSqlThroughMixed",
                               {{Side::Modelo, kSql}, {Side::Actualizar, kSql}},
                               kBothSqlAfterMixed,
                               false},
                      KindPath{"BackToAccessAccess",
                               {{Side::Modelo, kSql},
                                {Side::Actualizar, kSql},
                                {Side::Modelo, kAccess},
                                {Side::Actualizar, kAccess}},
                               kBothAccess,
                               true},
                      KindPath{
                          "AccessChosenAgain", {{Side::Actualizar, kAccess}}, kBothAccess, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowModel, BothSqlServerKeepTheUsersIndexNullOptions) {
  choose(Side::Modelo, kSql);
  choose(Side::Actualizar, kSql);
  frm.checkBoxClicked("chkIdxCeroSN", 1);
  frm.checkBoxClicked("chkCambioNombre", 1);
  choose(Side::Modelo, kSql);
  EXPECT_EQ(indexOptions(),
            (std::map<std::string, int>{
                {"chkCambioNombre", 0}, {"chkIdxSN", 1}, {"chkIdxCeroSN", 1}, {"chkIdxElim", 1}}));
}

TEST_F(WindowModel, TypedKindIsNeitherKind) {
  // Typing runs nothing; the next chosen kind sees the typed text.
  s.cmbTipoBDMod.Text = "access";
  EXPECT_FALSE(s.cmbServerMod.Enabled);
  choose(Side::Actualizar, kAccess);
  EXPECT_TRUE(s.cmbServerMod.Enabled);
  EXPECT_FALSE(s.cmAbrirMod.Visible);
  EXPECT_FALSE(s.chkRelElim.Enabled);
  EXPECT_EQ(indexOptions(), kMixed);
  // No file test for it, and no server needed to start.
  frm.nameChanged(Side::Modelo, "no-existe.mdb");
  frm.nameChanged(Side::Actualizar, dir.file("destino.mdb"));
  EXPECT_TRUE(s.cmComparar.Enabled);
  frm.compararPressed();
  EXPECT_TRUE(std::find(dialogs.messages.begin(), dialogs.messages.end(),
                        "Indicar Servidor para SQL Server") == dialogs.messages.end());
}

struct Enablement {
  const char* name;
  const char *kindMod, *kindAct;
  // "@x" is an existing file x, "@@x" a folder, "|x" a FIFO, else as is
  const char *nameMod, *nameAct;
  bool enabled;
};

void PrintTo(const Enablement& p, std::ostream* os) { *os << p.name; }

class CompararEnablement : public WindowModel, public ::testing::WithParamInterface<Enablement> {
 protected:
  std::string name(const char* given) {
    const std::string text = given;
    if (text.rfind("@@", 0) == 0) {
      std::filesystem::create_directory(dir.path() / text.substr(2));
      return (dir.path() / text.substr(2)).string();
    }
    if (text.rfind('@', 0) == 0) return dir.file(text.substr(1));
    if (text.rfind('|', 0) == 0) {
      const std::string fifo = (dir.path() / text.substr(1)).string();
      EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      return fifo;
    }
    return text;
  }
};

TEST_P(CompararEnablement, FollowsNamesAndFiles) {
  const auto& p = GetParam();
  if (std::string(p.kindMod) != kAccess) choose(Side::Modelo, p.kindMod);
  if (std::string(p.kindAct) != kAccess) choose(Side::Actualizar, p.kindAct);
  frm.nameChanged(Side::Modelo, name(p.nameMod));
  frm.nameChanged(Side::Actualizar, name(p.nameAct));
  EXPECT_EQ(s.cmComparar.Enabled, p.enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Window, CompararEnablement,
    ::testing::Values(
        Enablement{"BothFilesExist", kAccess, kAccess, "@m.mdb", "@a.mdb", true},
        Enablement{"ModelFileMissing", kAccess, kAccess, "/no/existe.mdb", "@a.mdb", false},
        Enablement{"TargetFileMissing", kAccess, kAccess, "@m.mdb", "falta.mdb", false},
        Enablement{"TargetNameEmpty", kAccess, kAccess, "@m.mdb", "", false},
        Enablement{"FolderIsNoFile", kAccess, kAccess, "@@carpeta", "@a.mdb", false},
        // Refused without waiting for a writer.
        Enablement{"FifoIsNoFile", kAccess, kAccess, "@m.mdb", "|tuberia.mdb", false},
        Enablement{"DeviceIsNoFile", kAccess, kAccess, "/dev/zero", "@a.mdb", false},
        Enablement{"SqlServerNamesAreNotFiles", kSql, kSql, "Ventas", "Compras", true},
        Enablement{"SqlServerNameEmpty", kSql, kSql, "", "Compras", false},
        Enablement{"MixedWithMissingFile", kSql, kAccess, "Ventas", "falta.mdb", false},
        Enablement{"MixedWithFile", kSql, kAccess, "Ventas", "@a.mdb", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowModel, ChoosingAccessEmptiesTheNameListAndSqlServerKeepsIt) {
  frm.nameChanged(Side::Modelo, dir.file("m.mdb"));
  frm.nameChanged(Side::Actualizar, dir.file("a.mdb"));
  ASSERT_TRUE(s.cmComparar.Enabled);
  choose(Side::Modelo, kSql);
  EXPECT_EQ(s.cmbModelo.Text, dir.file("m.mdb", false));
  EXPECT_TRUE(s.cmComparar.Enabled);

  s.cmbModelo.AddItem("Ventas");
  choose(Side::Modelo, kAccess);
  EXPECT_EQ(s.cmbModelo.Text, "");
  EXPECT_TRUE(s.cmbModelo.Items.empty());
  EXPECT_FALSE(s.cmComparar.Enabled);
  EXPECT_EQ(s.cmbAct.Text, dir.file("a.mdb", false));
}

TEST_F(WindowModel, OpenDialogFillsTheNameAndCancelEmptiesIt) {
  const std::string model = dir.file("modelo.mdb");
  frm.nameChanged(Side::Actualizar, dir.file("destino.mdb"));
  dialogs.openAnswers = {model, std::nullopt};
  frm.openPressed(Side::Modelo);
  EXPECT_EQ(s.cmbModelo.Text, model);
  EXPECT_TRUE(s.cmComparar.Enabled);

  ASSERT_EQ(dialogs.openRequests.size(), 1u);
  const auto& r = dialogs.openRequests[0];
  EXPECT_EQ(r.DialogTitle, "Abrir una Base de Datos");
  EXPECT_EQ(r.DefaultExt, "mdb");
  EXPECT_EQ(r.InitDir, "c:\\proy");
  EXPECT_EQ(r.Filter, "Archivos de Bases de Datos(*.mdb;*.accdb)|*.mdb;*.accdb");
  EXPECT_EQ(r.FilterIndex, 1);
  EXPECT_EQ(r.Flags, 4);
  EXPECT_TRUE(r.CancelError);

  frm.openPressed(Side::Modelo);
  EXPECT_EQ(s.cmbModelo.Text, "");
  EXPECT_FALSE(s.cmComparar.Enabled);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowModel, OpenButtonOfASqlServerSideIsHidden) {
  choose(Side::Actualizar, kSql);
  frm.nameChanged(Side::Actualizar, "Compras");
  dialogs.openAnswers = {std::string("/x.mdb")};
  frm.openPressed(Side::Actualizar);
  EXPECT_TRUE(dialogs.openRequests.empty());
  EXPECT_EQ(s.cmbAct.Text, "Compras");
}

TEST_F(WindowModel, ServerSearchSelectsTheFirstServerUnderTheHourglass) {
  servers = {"SRV2", "SRV1", "SRV2"};
  choose(Side::Modelo, kSql);
  EXPECT_EQ(s.cmbServerMod.Items, servers);  // in the order found, not sorted
  EXPECT_EQ(s.cmbServerMod.Text, "SRV2");
  EXPECT_EQ(dialogs.pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Arrow}));

  servers.clear();
  choose(Side::Actualizar, kSql);
  EXPECT_TRUE(s.cmbServerAct.Items.empty());
  EXPECT_EQ(s.cmbServerAct.Text, "");
  EXPECT_EQ(serverSearches, 2);
}

TEST_F(WindowModel, FailedServerSearchIsSaidAndTheSideStillSwitches) {
  failSearch = true;
  choose(Side::Modelo, kSql);
  EXPECT_EQ(dialogs.messages,
            (std::vector<std::string>{
                "No se pudo obtener la lista de servidores SQL Server: sin acceso"}));
  EXPECT_EQ(dialogs.pointers.back(), Pointer::Arrow);
  EXPECT_TRUE(s.cmbServerMod.Enabled);
  EXPECT_EQ(indexOptions(), kMixed);
}

TEST_F(WindowModel, CargaBBDDListsTheServersDatabasesSorted) {
  databases = {"Ventas", "Compras", "master"};
  choose(Side::Actualizar, kSql);
  s.cmbServerAct.Text = "SRV1";
  s.txtUsuarioAct.Text = "sa";
  s.txtPwdAct.Text = "secreto";
  frm.nameChanged(Side::Actualizar, "Antigua");
  dialogs.pointers.clear();
  frm.cargaBBDDPressed(Side::Actualizar);
  EXPECT_EQ(listings, (std::vector<std::string>{"SRV1|sa|secreto"}));
  EXPECT_EQ(s.cmbAct.Items, (std::vector<std::string>{"Compras", "Ventas", "master"}));
  EXPECT_EQ(s.cmbAct.Text, "");
  EXPECT_FALSE(s.cmComparar.Enabled);
  EXPECT_EQ(dialogs.pointers, (std::vector<Pointer>{Pointer::Hourglass, Pointer::Arrow}));

  // Disabled while the side is Access.
  frm.cargaBBDDPressed(Side::Modelo);
  EXPECT_EQ(listings.size(), 1u);
}

struct ServerCheck {
  const char* name;
  const char *serverMod, *serverAct;
  bool runs;
};

void PrintTo(const ServerCheck& p, std::ostream* os) { *os << p.name; }

class CompruebaServidor : public WindowModel, public ::testing::WithParamInterface<ServerCheck> {};

TEST_P(CompruebaServidor, EverySqlServerSideNamesAServer) {
  server.add("Ventas", Builder(Dialect::SqlServer).table("T").column("Id", 3).build());
  server.add("Compras", Builder(Dialect::SqlServer).table("T").column("Id", 3).build());
  choose(Side::Modelo, kSql);
  choose(Side::Actualizar, kSql);
  s.cmbServerMod.Text = GetParam().serverMod;
  s.cmbServerAct.Text = GetParam().serverAct;
  frm.nameChanged(Side::Modelo, "Ventas");
  frm.nameChanged(Side::Actualizar, "Compras");
  s.txtDif.Text = "anterior";
  frm.compararPressed();
  if (GetParam().runs) {
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(s.txtDif.Text, "Las bases de datos son idénticas.");
  } else {
    EXPECT_EQ(dialogs.messages, (std::vector<std::string>{"Indicar Servidor para SQL Server"}));
    EXPECT_EQ(s.txtDif.Text, "anterior");
    EXPECT_EQ(frm.databases().cnMod.State(), platform::adStateClosed);
  }
}

INSTANTIATE_TEST_SUITE_P(Window, CompruebaServidor,
                         ::testing::Values(ServerCheck{"BothNamed", "SRV1", "SRV2", true},
                                           ServerCheck{"ModelMissing", "", "SRV2", false},
                                           ServerCheck{"TargetMissing", "SRV1", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowModel, CompararRunsOnTheTwoNamedFiles) {
  const std::string model = dir.file("modelo.mdb"), target = dir.file("destino.mdb");
  server.add(model, Builder(Dialect::Access).build());
  server.add(target, Builder(Dialect::Access).table("Clientes").column("Id", 3).build());
  frm.nameChanged(Side::Modelo, model);
  frm.nameChanged(Side::Actualizar, target);
  frm.compararPressed();
  EXPECT_EQ(s.txtDif.Text, "TABLA Eliminada: Clientes   \r\n");
  EXPECT_TRUE(s.cmCopiaDif.Enabled);
}

TEST_F(WindowModel, BothCopyButtonsCopyTheReport) {
  s.txtErr.Text = "registro de errores";
  frm.copiaDifPressed();  // disabled at start: nothing
  EXPECT_EQ(dialogs.clipboardClears, 0);

  frm.copiarErrPressed();
  EXPECT_EQ(dialogs.clipboard, std::string());
  s.txtDif.Text = "Tabla: A\r\n\r\n";
  s.cmCopiaDif.Enabled = true;
  dialogs.clipboard = "antes";
  frm.copiaDifPressed();
  EXPECT_EQ(dialogs.clipboard, "Tabla: A\r\n\r\n");
  frm.copiarErrPressed();
  EXPECT_EQ(dialogs.clipboard, "Tabla: A\r\n\r\n");
  EXPECT_EQ(dialogs.clipboardClears, 3);
}

struct Coupling {
  const char* name;
  int idxElimBefore;
  const char* clicked;
  int value;
  int idxElimAfter, repIdxElimAfter;
};

void PrintTo(const Coupling& p, std::ostream* os) { *os << p.name; }

class IndexDeletionCoupling : public WindowModel, public ::testing::WithParamInterface<Coupling> {};

TEST_P(IndexDeletionCoupling, Applies) {
  const auto& p = GetParam();
  s.chkIdxElim.Value = p.idxElimBefore;
  s.chkRepIdxElim.Value = 1 - p.value;
  if (std::string(p.clicked) == "chkIdxElim") s.chkRepIdxElim.Value = 1;
  frm.checkBoxClicked(p.clicked, p.value);
  EXPECT_EQ(s.chkIdxElim.Value, p.idxElimAfter);
  EXPECT_EQ(s.chkRepIdxElim.Value, p.repIdxElimAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Window, IndexDeletionCoupling,
    ::testing::Values(Coupling{"TickingDeletionTicksTheCheck", 0, "chkRepIdxElim", 1, 1, 1},
                      Coupling{"ClearingDeletionLeavesTheCheck", 1, "chkRepIdxElim", 0, 1, 0},
                      Coupling{"ClearingTheCheckLeavesDeletion", 1, "chkIdxElim", 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowModel, DisabledCheckBoxIgnoresClicks) {
  choose(Side::Modelo, kSql);
  frm.checkBoxClicked("chkRepRelNuevas", 1);
  EXPECT_EQ(s.chkRepRelNuevas.Value, 0);
}

}  // namespace
}  // namespace brenik::test
