#include "app/Compara.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "connect/Backends.h"
#include "platform/access/changes/DataChanges.h"
#include "platform/access/changes/IndexChanges.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/file/Database.h"
#include "platform/access/pages/Disk.h"
#include "platform/memory/Builder.h"
#include "platform/memory/Server.h"
#include "support/ScriptedDialogs.h"
#include "ui/ComparaFixture.h"
#include "ui/TempDir.h"
#include "ui/frmPrincipal.h"

namespace brenik::test {
namespace {

using memory::Builder;
using memory::Dialect;

constexpr long kNoProvider = 3706;  // what opening answers when no provider has the name

Builder clientes() { return std::move(Builder(Dialect::Access).table("Clientes").column("Id", 3)); }

Builder withVersion(Builder b, const char* version) {
  return std::move(b.table("Constantes").text("Version", 10).row({version}));
}

TEST_F(Compara, IdenticalDatabasesExitZero) {
  EXPECT_EQ(compare(clientes().build(), clientes().build()), cli::kIdenticas);
  EXPECT_EQ(out.str(), "Las bases de datos son idénticas.\n");
  EXPECT_EQ(err.str(), "");
}

TEST_F(Compara, DifferencesExitOneWithLfOrCrlf) {
  auto target = [] {
    return clientes().table("Extra").column("x", 3).table("Otra").column("y", 3).build();
  };
  EXPECT_EQ(compare(clientes().build(), target()), cli::kDiferencias);
  EXPECT_EQ(out.str(), "TABLA Eliminada: Extra   \nTABLA Eliminada: Otra   \n");
  EXPECT_EQ(compare(clientes().build(), target(), {"--crlf"}), cli::kDiferencias);
  EXPECT_EQ(out.str(), "TABLA Eliminada: Extra   \r\nTABLA Eliminada: Otra   \r\n");
}

TEST_F(Compara, SetTicksActionsInOrderAsClicks) {
  auto target = clientes().table("Extra").column("x", 3).build();
  EXPECT_EQ(
      compare(clientes().build(), target, {"--set", "chkRepTableElim=1", "--set=chkOculta=0"}),
      cli::kDiferencias);
  EXPECT_EQ(out.str(), "Tabla: Clientes\n\nTABLA Eliminada: Extra   Eliminar: Ok.\n");
  EXPECT_EQ(targetDb->find("Extra"), nullptr);

  // The captions the window shows name the same boxes.
  EXPECT_EQ(compare(clientes().build(), clientes().table("Extra").column("x", 3).build(),
                    {"--set", "Borrar Tablas Eliminadas=1",
                     "--set=Oculta tablas donde no existan diferencias=0"}),
            cli::kDiferencias);
  EXPECT_EQ(out.str(), "Tabla: Clientes\n\nTABLA Eliminada: Extra   Eliminar: Ok.\n");
}

TEST_F(Compara, ErrorLogGoesToStandardErrorOrToTheFile) {
  auto refusing = [] {
    auto t = clientes().table("Extra").column("x", 3).build();
    t->refuseChange(1, Failure(-1, "bloqueada"));
    return t;
  };
  EXPECT_EQ(compare(clientes().build(), refusing(), {"--set", "chkRepTableElim=1"}),
            cli::kReparacionFallida);
  EXPECT_EQ(out.str(), "TABLA Eliminada: Extra   Eliminar: ¡¡Error!!\n");
  EXPECT_NE(err.str().find("\nbloqueada\n\n"), std::string::npos) << err.str();

  const std::string log = (dir.path() / "errores.txt").string();
  EXPECT_EQ(
      compare(clientes().build(), refusing(), {"--set", "chkRepTableElim=1", "--errores=" + log}),
      cli::kReparacionFallida);
  EXPECT_EQ(err.str(), "");
  std::ifstream in(log, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(written.find("\nbloqueada\n\n"), std::string::npos) << written;
}

TEST_F(Compara, VersionQuestionStopsUnlessToldToGoOn) {
  auto m = [] { return withVersion(clientes(), "2.0").build(); };
  auto t = [] { return withVersion(clientes(), "1.0").build(); };
  EXPECT_EQ(compare(m(), t()), cli::kDetenida);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("Las bases de datos a comparar están en una versión diferente.\n"
                           "¿Desea continuar con la comparación?\n"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(compare(m(), t(), {"--continuar"}), cli::kIdenticas);
  EXPECT_EQ(out.str(), "Las bases de datos son idénticas.\n");
}

struct Refused {
  const char* name;
  std::vector<std::string> args;  // "@m" and "@a" stand for the two served files
  const char* message;            // part of what standard error says
};

void PrintTo(const Refused& p, std::ostream* os) { *os << p.name; }

class ComparaRefuses : public Compara, public ::testing::WithParamInterface<Refused> {};

TEST_P(ComparaRefuses, WithStatusTwo) {
  server.add(modelo, clientes().build());
  server.add(destino, clientes().build());
  std::vector<std::string> args;
  for (const auto& a : GetParam().args)
    args.push_back(a == "@m" ? modelo : a == "@a" ? destino : a);
  EXPECT_EQ(run(args), cli::kNoRealizada);
  EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ComparaRefuses,
    ::testing::Values(
        Refused{"OneName", {"@m"}, "Se necesitan dos bases de datos"},
        Refused{"UnknownOption", {"--rapido", "@m", "@a"}, "Opción desconocida: --rapido"},
        Refused{"PasswordOnTheCommandLine", {"--pwd-modelo=x", "@m", "@a"}, "BRENIK_PWD_MODELO"},
        Refused{"UnknownKind", {"--tipo-modelo=oracle", "@m", "@a"}, "'oracle'"},
        Refused{"UnknownControl",
                {"--set", "chkNada=1", "@m", "@a"},
                "control desconocido en --set: 'chkNada'"},
        Refused{"CaptionNotAsShown",
                {"--set", "borrar tablas eliminadas=1", "@m", "@a"},
                "control desconocido en --set: 'borrar tablas eliminadas'"},
        Refused{"BadValue", {"--set", "chkMSys=2", "@m", "@a"}, "CONTROL=0 o CONTROL=1"},
        Refused{"MissingFile",
                {"@m", "/no/existe.mdb"},
                "no se puede abrir el fichero '/no/existe.mdb' (actualizar): no existe."},
        Refused{"FolderGiven",
                {"/", "@a"},
                "no se puede abrir el fichero '/' (modelo): es una carpeta."},
        Refused{"DeviceGiven",
                {"@m", "/dev/zero"},
                "'/dev/zero' (actualizar): no es un archivo normal, sino un dispositivo."},
        Refused{
            "UnwritableLog", {"--errores=/no/existe/log.txt", "@m", "@a"}, "fichero de errores"},
        Refused{"UnwritableScript", {"--guion=/no/existe/g.sql", "@m", "@a"}, "fichero del guion"},
        Refused{"ScriptWithoutName", {"--guion=", "@m", "@a"}, "--guion necesita un nombre"},
        Refused{"ScriptOfACheck", {"--guion=g.sql", "--comprobar", "@m"}, "no admite --guion"},
        Refused{"UnknownFormat",
                {"--formato=xml", "@m", "@a"},
                "Formato desconocido en --formato: 'xml' (use texto o json)."},
        Refused{"FormatWithoutValue", {"--formato", "@m", "@a"}, "--formato necesita un valor"},
        Refused{"JsonWithCrlf",
                {"--formato=json", "--crlf", "@m", "@a"},
                "no se combina con --formato=json"},
        Refused{"JsonOfACheck", {"--formato=json", "--comprobar", "@m"}, "no admite --formato=json"},
        Refused{"SqlServerWithoutServer",
                {"--tipo-modelo=sqlserver", "Ventas", "@a"},
                "falta --servidor-modelo=S: la base de datos modelo es de SQL Server"},
        Refused{"SqlServerTargetWithoutServer",
                {"--tipo-actualizar=sqlserver", "--servidor-actualizar=", "@m", "Ventas"},
                "falta --servidor-actualizar=S"}),
    [](const auto& info) { return std::string(info.param.name); });

// A dry run of a SQL Server target: nothing reaches the database; the script is T-SQL, a
// transaction per table, batches ended by GO; the exit status is that of differences.
TEST_F(Compara, ADryRunWritesTheScriptAndChangesNothing) {
  auto target = Builder(Dialect::SqlServer).table("Clientes").column("Id", 3)
                    .table("Extra").column("x", 3).build();
  server.add("Ventas", target);
  server.add(modelo, clientes().text("Email", 50).build());
  const std::string script = dir.file("cambios.sql", false);
  EXPECT_EQ(run({"--guion=" + script, "--tipo-actualizar=sqlserver", "--servidor-actualizar=SRV1",
                 "--set", "chkRepFldNew=1", "--set", "chkRepTableElim=1", modelo, "Ventas"}),
            cli::kDiferencias)
      << err.str();
  EXPECT_EQ(out.str(),
            "Tabla: Clientes\n   Campo Nuevo: 'Email' Texto(50)  0   Crear: Guion\n\n"
            "TABLA Eliminada: Extra   Eliminar: Guion\n");
  EXPECT_EQ(target->statements(), std::vector<std::string>{});
  EXPECT_NE(target->find("Extra"), nullptr);
  EXPECT_EQ(target->find("Clientes")->def->Columns().Count(), 1);
  std::ifstream in(script, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "SET XACT_ABORT ON\nGO\n"
            "BEGIN TRANSACTION\nALTER TABLE [Clientes] ADD [Email] nvarchar(50) NULL\n"
            "COMMIT TRANSACTION\nGO\n"
            "BEGIN TRANSACTION\nDROP TABLE [Extra]\nCOMMIT TRANSACTION\nGO\n");
}

TEST_F(Compara, DatabaseThatDoesNotOpen) {
  const std::string stranger = dir.file("ajena.mdb");  // a file, but no database
  server.add(modelo, clientes().build());
  EXPECT_EQ(run({modelo, stranger}), cli::kNoRealizada);
  EXPECT_NE(err.str().find("Error abriendo la base de datos."), std::string::npos) << err.str();
}

TEST_F(Compara, SqlServerLoginPasswordsComeFromTheEnvironmentOrTheTerminal) {
  std::vector<std::string> seen;
  providers.add("SQLNCLI", [&](const platform::OpenRequest& r) {
    seen.push_back(r.text.get("Server") + "|" + r.text.get("User ID") + "|" +
                   r.text.get("Password"));
    return memory::openSession(clientes().build());
  });
  servers = {"SRVLISTA"};
  const std::vector<std::string> args = {"--tipo-modelo=sqlserver",
                                         "--tipo-actualizar=sqlserver",
                                         "--servidor-modelo=SRV1",
                                         "--usuario-modelo=ana",
                                         "--servidor-actualizar=SRV2",
                                         "--usuario-actualizar=luis",
                                         "Ventas",
                                         "Compras"};
  variables["BRENIK_PWD_MODELO"] = "clave1";
  terminal = "clave2";
  EXPECT_EQ(run(args), cli::kIdenticas) << err.str();
  EXPECT_EQ(seen, (std::vector<std::string>{"SRV1|ana|clave1", "SRV2|luis|clave2"}));
  EXPECT_EQ(prompts, (std::vector<std::string>{"Contraseña de luis (actualizar): "}));
  EXPECT_EQ(out.str().find("clave"), std::string::npos);
  EXPECT_EQ(err.str().find("clave"), std::string::npos);
}

TEST_F(Compara, ACatalogThatCannotBeReadPrintsNoReport) {
  auto target = clientes().table("Extra").column("x", 3).build();
  target->refuseReads(Failure(-2147467259, "página 7: página de datos dañada"));
  EXPECT_EQ(compare(clientes().table("Nueva").column("x", 3).build(), target,
                    {"--set", "chkRepTableNew=1"}),
            cli::kNoRealizada);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("Error leyendo el catálogo de la base de datos a actualizar: página 7"),
            std::string::npos)
      << err.str();
}

TEST_F(Compara, VersionIsTheWindowsOne) {
  EXPECT_EQ(run({"--version"}), cli::kIdenticas);
  EXPECT_EQ(out.str(), "brenik-compara v.2.0\n");
}

TEST_F(Compara, HelpIsInSpanish) {
  EXPECT_EQ(run({"--help"}), cli::kIdenticas);
  EXPECT_EQ(out.str().rfind("Uso: brenik-compara [opciones] MODELO ACTUALIZAR\n", 0), 0u);
  EXPECT_NE(out.str().find("BRENIK_PWD_ACTUALIZAR"), std::string::npos);
}

// Every box, by name and caption, with the values the kinds give it: Access and Access, SQL
// Server and SQL Server, different kinds.
TEST_F(Compara, HelpListsEveryCheckBox) {
  ASSERT_EQ(run({"--help"}), cli::kIdenticas);
  const std::string help = out.str();
  ScriptedDialogs dialogs;
  ui::WindowState s(dialogs);
  for (const std::string& name : ui::WindowState::checkBoxNames()) {
    const std::string caption = s.checkBox(name)->Caption;
    const auto at = help.find("\n  " + name + " ");
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_EQ(help.substr(help.find('\n', at + 1) - caption.size(), caption.size()), caption);
  }
  for (const char* line : {"  chkCambioNombre  0 0 1  Ocultar cambio de nombre en Índices\n",
                           "  chkIdxSN         0 1 1  Oculta Índices SN\n",
                           "  chkRelElim       1 - -  Comprobar Relaciones Eliminadas\n",
                           "  chkRepFldNew     0 0 0  Crear Campos Nuevos\n"})
    EXPECT_NE(help.find(line), std::string::npos) << line;
}

// Two real Access files, once the Jet provider serves them.
class ComparaAccessFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::string(BRENIK_FIXTURES) + "/access/";
    if (!std::ifstream(folder + "indexTestV2000.mdb"))
      GTEST_SKIP() << "no están los ficheros de prueba en " << folder;
    registerBackends(providers);
    platform::Connection cn(providers);
    try {
      cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + "indexTestV2000.mdb");
    } catch (const Failure& f) {
      // Only a missing provider skips; a reader that fails on the file is a failure here.
      if (f.number() == kNoProvider)
        GTEST_SKIP() << "el proveedor de Access aún no está registrado: " << f.description();
    }
  }

  int run(std::vector<std::string> args) {
    return cli::compara(args, providers, out, err, {}, {[](ui::ComboBox&) {}, {}});
  }

  // A copy of the file `from` in `dir`, named `name`, that a run may change (the fixtures are
  // read-only).
  static std::string writableCopy(const std::string& from, const TempDir& dir, const std::string& name) {
    const std::string path = dir.file(name, false);
    std::filesystem::copy_file(from, path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return path;
  }

  // A dry run with `args` (its script in `dir`) exits with `code` and says `said`; the real run
  // then exits the same way with the same report, "Ok." where the dry run said "Guion".
  void expectTheRealRunAsTheDryRun(const std::vector<std::string>& args, const TempDir& dir,
                                   int code, const std::string& said) {
    auto dryArgs = args;
    dryArgs.insert(dryArgs.begin(), "--guion=" + dir.file("cambios.sql", false));
    out.str("");
    EXPECT_EQ(run(dryArgs), code) << err.str();
    std::string dry = out.str();
    EXPECT_NE(dry.find(said), std::string::npos) << dry;
    for (auto at = dry.find("Guion"); at != std::string::npos; at = dry.find("Guion", at))
      dry.replace(at, 5, "Ok.");
    out.str("");
    EXPECT_EQ(run(args), code) << err.str();
    EXPECT_EQ(out.str(), dry);
  }

  // The same, `model` against a copy of `target` (both under the fixtures folder, as
  // "accdb/name.accdb") with the box `box` ticked.
  void expectTheRealRunAsTheDryRunOnACopy(const std::string& model, const std::string& target,
                                          const std::string& box, int code, const std::string& said) {
    const std::string fixtures = std::string(BRENIK_FIXTURES) + "/";
    TempDir dir;
    const std::string copy = writableCopy(fixtures + target, dir,
                                          "destino" + std::filesystem::path(target).extension().string());
    expectTheRealRunAsTheDryRun({"--set", box, fixtures + model, copy}, dir, code, said);
  }

  // A copy of testV2000.mdb in `dir` whose Table1 lacks the model's field E.
  std::string targetWithoutAField(const TempDir& dir) const {
    const std::string target = writableCopy(folder + "testV2000.mdb", dir, "destino.mdb");
    jet::Database db = jet::Database::open(target);
    jet::dropColumn(db, "Table1", "E");
    return target;
  }

  // The target as a run killed half way through a field change leaves it: pages written and
  // their journal beside them.
  static void interruptAChange(const std::string& target) {
    const pid_t child = ::fork();
    if (child == 0) {
      int writes = 0;
      jet::setDiskStepHook([&](const char* step) {
        if (std::strcmp(step, "escribir") == 0 && ++writes == 2) ::_exit(7);
        return 0;
      });
      jet::Database db = jet::Database::open(target);
      jet::alterColumn(db, "Table1", "C", {jet::ColumnType::Long}, false);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 7);
  }

  std::string folder;
  platform::Providers providers;
  std::ostringstream out, err;
};

TEST_F(ComparaAccessFiles, SameFileIsIdentical) {
  EXPECT_EQ(run({folder + "indexTestV2000.mdb", folder + "indexTestV2000.mdb"}), cli::kIdenticas)
      << err.str();
  EXPECT_EQ(out.str(), "Las bases de datos son idénticas.\n");
}

TEST_F(ComparaAccessFiles, TablesOnlyInTheModelAreListed) {
  EXPECT_EQ(run({folder + "indexTestV2000.mdb", folder + "compIndexTestV2000.mdb"}),
            cli::kDiferencias)
      << err.str();
  EXPECT_NE(out.str().find("TABLA NUEVA: Table2   \n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("TABLA NUEVA: Table3   \n"), std::string::npos) << out.str();
}

// A repair on an Access target backs the file up first and says where on standard error; the
// next run finds nothing left to do.
TEST_F(ComparaAccessFiles, ARepairSaysTheBackupAndConverges) {
  TempDir dir;
  const std::string target = targetWithoutAField(dir);

  EXPECT_EQ(run({"--set", "chkRepFldNew=1", folder + "testV2000.mdb", target}), cli::kDiferencias)
      << err.str();
  EXPECT_NE(out.str().find("Campo Nuevo: 'E' Long   Crear: Ok."), std::string::npos) << out.str();
  EXPECT_NE(err.str().find("brenik-compara: "), std::string::npos) << err.str();
  EXPECT_NE(err.str().find(dir.path().string()), std::string::npos) << err.str();
  EXPECT_NE(err.str().find(".bak.mdb"), std::string::npos) << err.str();

  out.str("");
  err.str("");
  EXPECT_EQ(run({"--set", "chkRepFldNew=1", folder + "testV2000.mdb", target}), cli::kIdenticas)
      << out.str() << err.str();
}

// "Crear Tablas Nuevas" on an empty Access target makes the model's tables with their fields and
// indexes (queries whose columns cannot be fields are refused and said); the next run finds
// them there, and "Crear Relaciones Nuevas" makes their relations; and the dry runs' scripts,
// reviewed then applied, make the same database.
TEST_F(ComparaAccessFiles, NewTablesAndRelationsAreMadeAndTheirScriptsMakeTheSame) {
  TempDir dir;
  const std::string model = folder + "northwind.mdb";
  std::string targets[2];
  for (const char* name : {"directo.mdb", "guion.mdb"})
    targets[name[0] == 'g'] = writableCopy(folder + "emptyV2000.mdb", dir, name);
  const auto runWith = [&](std::vector<std::string> args) {
    out.str("");
    err.str("");
    return run(args);
  };
  runWith({"--set", "chkRepTableNew=1", model, targets[0]});
  EXPECT_NE(out.str().find("TABLA NUEVA: Customers   Crear: Ok.\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("   Indice: 'PrimaryKey'   Crear: Ok.\n"), std::string::npos);
  EXPECT_NE(err.str().find("Error creando tabla 'Invoices'\nEl nombre de campo 'Customers.CompanyName' no es válido."),
            std::string::npos) << err.str();
  runWith({"--set", "chkRepTableNew=1", model, targets[0]});
  EXPECT_EQ(out.str().find("TABLA NUEVA"), std::string::npos) << out.str();

  runWith({"--set", "chkRepRelNuevas=1", model, targets[0]});
  EXPECT_NE(out.str().find("   Relación. Nueva: 'CustomersOrders'   Crear: Ok.\n"), std::string::npos)
      << out.str() << err.str();
  runWith({"--set", "chkRepRelNuevas=1", model, targets[0]});
  EXPECT_EQ(out.str().find("Relación"), std::string::npos) << out.str();

  for (const char* box : {"chkRepTableNew=1", "chkRepRelNuevas=1"}) {
    const std::string script = dir.file(std::string(box, 9) + ".sql", false);
    runWith({"--guion=" + script, "--set", box, model, targets[1]});
    EXPECT_EQ(runWith({"--ejecutar=" + script, targets[1]}), 0) << err.str();
  }
  EXPECT_EQ(runWith({targets[0], targets[1]}), cli::kIdenticas) << out.str();
}

// A dry run leaves the Access file as it was, byte for byte, with no backup beside it; its
// script, run through the console's connection, makes the change the repair would make.
TEST_F(ComparaAccessFiles, ADryRunLeavesTheFileAndItsScriptRepairs) {
  TempDir dir;
  const std::string target = targetWithoutAField(dir);
  const auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes(target);
  const std::string script = dir.file("cambios.sql", false);
  const auto files = [&] {
    std::set<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
      names.insert(f.path().filename().string());
    return names;
  };
  std::set<std::string> expected = files();
  expected.insert("cambios.sql");

  EXPECT_EQ(run({"--guion=" + script, "--set", "chkRepFldNew=1", "--set", "chkRepFldElim=1",
                 folder + "testV2000.mdb", target}),
            cli::kDiferencias)
      << err.str();
  EXPECT_NE(out.str().find("Campo Nuevo: 'E' Long   Crear: Guion\n"), std::string::npos) << out.str();
  EXPECT_EQ(bytes(target), before);
  EXPECT_EQ(files(), expected) << "no backup, journal or lock file";
  EXPECT_EQ(bytes(script), "ALTER TABLE [Table1] ADD COLUMN [E] long DEFAULT 0;\n");

  platform::Connection console(providers);
  console.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + target);
  console.Execute("ALTER TABLE [Table1] ADD COLUMN [E] long DEFAULT 0");
  console.Close();
  out.str("");
  EXPECT_EQ(run({folder + "testV2000.mdb", target}), cli::kIdenticas) << out.str() << err.str();
}

// The window's own run on an Access target: the backup is said in the error log.
TEST_F(ComparaAccessFiles, TheWindowSaysTheBackupInTheErrorLog) {
  TempDir dir;
  const std::string target = targetWithoutAField(dir);
  ScriptedDialogs dialogs;
  ui::frmPrincipal frm(dialogs, providers, {[](ui::ComboBox&) {}, {}});
  dialogs.window = &frm.state();
  frm.load();
  frm.nameChanged(ui::Side::Modelo, folder + "testV2000.mdb");
  frm.nameChanged(ui::Side::Actualizar, target);
  frm.checkBoxClicked("chkRepFldNew", 1);
  frm.compararPressed();
  EXPECT_NE(frm.state().txtDif.Text.find("Crear: Ok."), std::string::npos) << frm.state().txtDif.Text;
  EXPECT_NE(frm.state().txtErr.Text.find(".bak.mdb"), std::string::npos) << frm.state().txtErr.Text;
  EXPECT_NE(frm.state().txtErr.Text.find(dir.path().string()), std::string::npos);
}

// A run interrupted half way through a change: the next run says what it found and undid, on
// standard error and in the window (its log and a message), and compares the file as it was.
TEST_F(ComparaAccessFiles, TheNextRunSaysItUndidAnInterruptedChange) {
  {
    TempDir dir;
    const std::string target = targetWithoutAField(dir);
    interruptAChange(target);
    EXPECT_EQ(run({folder + "testV2000.mdb", target}), cli::kDiferencias) << err.str();
    EXPECT_NE(err.str().find("brenik-compara: '" + target + "' tenía un cambio a medio hacer"),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find(".bak.mdb"), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("Campo Nuevo: 'E' Long"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("'C'"), std::string::npos) << out.str();
  }
  TempDir dir;
  const std::string target = targetWithoutAField(dir);
  interruptAChange(target);
  ScriptedDialogs dialogs;
  ui::frmPrincipal frm(dialogs, providers, {[](ui::ComboBox&) {}, {}});
  dialogs.window = &frm.state();
  frm.load();
  frm.nameChanged(ui::Side::Modelo, folder + "testV2000.mdb");
  frm.nameChanged(ui::Side::Actualizar, target);
  frm.compararPressed();
  EXPECT_NE(frm.state().txtErr.Text.find("tenía un cambio a medio hacer"), std::string::npos)
      << frm.state().txtErr.Text;
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].find("se ha deshecho"), std::string::npos) << dialogs.messages[0];
}

// A dry run refuses exactly what the real run refuses: the type of a primary key's field, in
// no relation, is changed by both.
TEST_F(ComparaAccessFiles, ADryRunRefusesWhatTheRealRunRefusesAndNothingElse) {
  TempDir dir;
  const std::string model = writableCopy(folder + "indexTestV2000.mdb", dir, "modelo.mdb");
  const std::string target = writableCopy(folder + "indexTestV2000.mdb", dir, "destino.mdb");
  {
    jet::Database db = jet::Database::open(model);
    jet::alterColumn(db, "Table1", "id", {jet::ColumnType::Double}, true);
  }
  const std::vector<std::string> repair = {"--set", "chkRepFldModif=1"};
  auto args = repair;
  args.insert(args.begin(), "--guion=" + dir.file("cambios.sql", false));
  args.insert(args.end(), {model, target});
  EXPECT_EQ(run(args), cli::kDiferencias) << err.str();
  const std::string dry = out.str();
  EXPECT_NE(dry.find("Modificar: Guion"), std::string::npos) << dry;
  out.str("");
  args = repair;
  args.insert(args.end(), {model, target});
  EXPECT_EQ(run(args), cli::kDiferencias) << err.str();
  EXPECT_NE(out.str().find("Modificar: Ok."), std::string::npos) << out.str();
  std::string expected = dry;
  for (std::size_t at; (at = expected.find("Modificar: Guion")) != std::string::npos;)
    expected.replace(at, 16, "Modificar: Ok.");
  EXPECT_EQ(out.str(), expected);
}

// Index drops on a table in relations: the dry run says it would make the ones the real run
// makes (the relations' indexes renumbered with them), with the same report.
TEST_F(ComparaAccessFiles, ADryRunMakesTheIndexChangesTheRealRunMakes) {
  TempDir dir;
  const std::string target = writableCopy(folder + "indexTestV2000.mdb", dir, "destino.mdb");
  expectTheRealRunAsTheDryRun({"--set", "chkRepIdxElim=1", folder + "compIndexTestV2000.mdb", target},
                              dir, cli::kDiferencias, "Idx. Elim: 'id'.   Eliminar: Guion");
}

// A new table with a fixed-length text field (fixedTextTestV2010.accdb's users) and decimal
// fields: the dry run makes them as the real run does.
TEST_F(ComparaAccessFiles, ADryRunMakesTheTablesTheRealRunMakes) {
  const std::string accdb = std::string(BRENIK_FIXTURES) + "/accdb/";
  if (!std::ifstream(accdb + "testV2010.accdb")) GTEST_SKIP() << "no está la carpeta " << accdb;
  const struct {
    const char *model, *target, *said;
  } cases[] = {{"accdb/fixedTextTestV2010.accdb", "accdb/binIdxTestV2010.accdb", "TABLA NUEVA: users   Crear: Guion"},
               {"access/fixedNumericTestV2000.mdb", "access/emptyV2000.mdb", "TABLA NUEVA: test   Crear: Guion"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.model);
    expectTheRealRunAsTheDryRunOnACopy(k.model, k.target, "chkRepTableNew=1", cli::kDiferencias, k.said);
  }
}

// Fields of the kinds the writer does not make (calculated, attachments, multi-valued, decimals
// in an .accdb) and links to other databases' tables are refused by a dry run as by the real
// run, with the same report.
TEST_F(ComparaAccessFiles, ADryRunRefusesTheFieldsTheRealRunDoesNotMake) {
  const std::string accdb = std::string(BRENIK_FIXTURES) + "/accdb/";
  if (!std::ifstream(accdb + "testV2010.accdb")) GTEST_SKIP() << "no está la carpeta " << accdb;
  const struct {
    const char *model, *target, *box;
  } cases[] = {{"accdb/calcFieldTestV2010.accdb", "accdb/testV2010.accdb", "chkRepFldNew=1"},
               {"accdb/complexDataTestV2007.accdb", "accdb/testV2010.accdb", "chkRepFldNew=1"},
               {"accdb/odbcLinkerTestV2007.accdb", "access/emptyV2000.mdb", "chkRepTableNew=1"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.model);
    expectTheRealRunAsTheDryRunOnACopy(k.model, k.target, k.box, cli::kReparacionFallida, "Crear: ¡¡Error!!");
  }
}

// What the catalog does not show still keeps a table or a field from being dropped: a relation
// without integrity (no key of the catalog), an attachment's hidden table, a calculated field's
// expression; and no table loses its last field. A dry run refuses those drops as the real run
// does.
TEST_F(ComparaAccessFiles, ADryRunRefusesTheDropsTheRealRunRefuses) {
  const std::string accdb = std::string(BRENIK_FIXTURES) + "/accdb/";
  if (!std::ifstream(accdb + "linkerTestV2007.accdb")) GTEST_SKIP() << "no está la carpeta " << accdb;
  const struct {
    const char *model, *target, *box, *said;
  } cases[] = {
      // Table1.Field1 to the link Table2, without integrity.
      {"access/emptyV2000.mdb", "accdb/linkerTestV2007.accdb", "chkRepTableElim=1",
       "TABLA Eliminada: Table2   Eliminar: ¡¡Error!!"},
      {"accdb/testV2007.accdb", "accdb/linkerTestV2007.accdb", "chkRepFldElim=1",
       "Campo Elim: 'Field1'   Eliminar: ¡¡Error!!"},
      {"access/emptyV2000.mdb", "accdb/complexDataTestV2007.accdb", "chkRepTableElim=1",
       "TABLA Eliminada: Table1   Eliminar: ¡¡Error!!"},
      // LastFirst is FirstName and LastName joined.
      {"accdb/testV2010.accdb", "accdb/calcFieldTestV2010.accdb", "chkRepFldElim=1",
       "Campo Elim: 'FirstName'   Eliminar: ¡¡Error!!"},
      // The model's Table1 has none of the three fields of the target's.
      {"accdb/linkerTestV2007.accdb", "access/queryTestV2000.mdb", "chkRepFldElim=1",
       "Campo Elim: 'col3'   Eliminar: ¡¡Error!!"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.target) + " " + k.box);
    expectTheRealRunAsTheDryRunOnACopy(k.model, k.target, k.box, cli::kReparacionFallida, k.said);
  }
}

// A primary key on a field the run adds to a table with rows meets a null in every row: the real
// run refuses it, and so does a dry run, which reads the target's rows.
TEST_F(ComparaAccessFiles, ADryRunRefusesAnIndexTheRowsRefuse) {
  const std::string fixtures = std::string(BRENIK_FIXTURES) + "/";
  if (!std::ifstream(fixtures + "accdb/testV2007.accdb")) GTEST_SKIP() << "no está " << fixtures;
  TempDir dir;
  // complexDataTestV2007.accdb's Table1 has its key on 'id', a field testV2007.accdb's lacks.
  const std::string target = writableCopy(fixtures + "accdb/testV2007.accdb", dir, "destino.accdb");
  expectTheRealRunAsTheDryRun({"--set", "chkRepFldNew=1", "--set", "chkRepIdxModif=1",
                               fixtures + "accdb/complexDataTestV2007.accdb", target},
                              dir, cli::kReparacionFallida, "Idx. Modif: 'PrimaryKey'   Modificar: ¡¡Error!!");
}

// A type change over a value the new type cannot take, and index changes on a table whose
// indexes are numbered otherwise than Access numbers them (delColTestV2000.mdb's Table1): a dry
// run refuses them as the real run does, reading the target's rows and definition.
TEST_F(ComparaAccessFiles, ADryRunRefusesTheChangesTheRowsOrIndexNumbersRefuse) {
  const std::string accdb = std::string(BRENIK_FIXTURES) + "/accdb/";
  if (!std::ifstream(accdb + "complexDataTestV2010.accdb"))
    GTEST_SKIP() << "no está la carpeta " << accdb;
  const struct {
    const char *model, *target, *box, *said;
  } cases[] = {
      // The target's 'id' is text, 'row1' on its first row; the model's a Long.
      {"accdb/linkeeTest.accdb", "accdb/complexDataTestV2010.accdb", "chkRepFldModif=1",
       "Campo Modif: 'ID' Long   Modificar: ¡¡Error!!"},
      {"access/testV2000.mdb", "access/delColTestV2000.mdb", "chkRepIdxNuevos=1",
       "Idx. Nuevo: 'B'   Crear: ¡¡Error!!"},
      {"access/testV2000.mdb", "access/delColTestV2000.mdb", "chkRepIdxElim=1",
       "Idx. Elim: 'id'.   Eliminar: ¡¡Error!!"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.target) + " " + k.box);
    expectTheRealRunAsTheDryRunOnACopy(k.model, k.target, k.box, cli::kReparacionFallida, k.said);
  }
}

// A unique index of the model over a field whose values the target's rows repeat: the real run
// refuses it, and so does a dry run, which keys the target's rows.
TEST_F(ComparaAccessFiles, ADryRunRefusesAUniqueIndexOverAKeyTwice) {
  TempDir dir;
  const std::string model = writableCopy(folder + "indexTestV2000.mdb", dir, "modelo.mdb");
  const std::string target = writableCopy(folder + "indexTestV2000.mdb", dir, "destino.mdb");
  {
    jet::Database db = jet::Database::open(model);
    jet::createIndex(db, "Table1", {"UData", {{"data"}}, false, true});
  }
  {
    jet::Database db = jet::Database::open(target);
    ASSERT_EQ(jet::updateValues(db, "Table1", {{"data", Value("baz0")}},
                                [](const jet::Row& r) { return r[0].number() == 1; }),
              1u);
  }
  expectTheRealRunAsTheDryRun({"--set", "chkRepIdxNuevos=1", model, target}, dir,
                              cli::kReparacionFallida, "Idx. Nuevo: 'UData'   Crear: ¡¡Error!!");
}

// A link's fields are in the database it links to, which is not opened: the table of the same
// name on the other side is not compared with it, so its fields are neither reported removed nor
// dropped.
TEST_F(ComparaAccessFiles, ATableIsNotComparedWithALinkWhoseFieldsAreElsewhere) {
  const std::string fixtures = std::string(BRENIK_FIXTURES) + "/";
  if (!std::ifstream(fixtures + "accdb/linkerTestV2007.accdb")) GTEST_SKIP() << "no está " << fixtures;
  TempDir dir;
  // linkerTestV2007.accdb's Table2 is a link; queryTestV2000.mdb's holds col1, col2 and col3.
  const std::string target = writableCopy(fixtures + "access/queryTestV2000.mdb", dir, "destino.mdb");
  run({"--set", "chkRepFldElim=1", "--set", "chkOculta=0", fixtures + "accdb/linkerTestV2007.accdb", target});
  EXPECT_NE(out.str().find("Tabla: Table2\n\n"), std::string::npos) << out.str();
  jet::Database db = jet::Database::open(target);
  EXPECT_EQ(db.tableDef("Table2").columns.size(), 3u);
}

}  // namespace
}  // namespace brenik::test
