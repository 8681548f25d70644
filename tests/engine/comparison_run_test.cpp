#include <gtest/gtest.h>

#include "support/RunFixture.h"

namespace brenik::test {
namespace {

class ComparisonRun : public RunFixture {};

Builder clientes(Dialect d = Dialect::Access) {
  return std::move(Builder(d).table("Clientes").column("Id", adType::Integer).notNull());
}

TEST_F(ComparisonRun, TraceNewFieldCreated) {
  set({{"chkRepFldNew", 1}});
  const auto& report = run(clientes().text("Email", 50).build(), clientes().build());
  EXPECT_EQ(report,
            "Tabla: Clientes\r\n"
            "   Campo Nuevo: 'Email' Texto(50)  0   Crear: Ok.\r\n"
            "\r\n");
  EXPECT_TRUE(frm.cmCopiaDif.Enabled);
  EXPECT_NE(targetDb->find("Clientes")->def->Columns().Find("Email"), nullptr);
  EXPECT_EQ(db.cnMod.State(), platform::adStateClosed);
  EXPECT_EQ(db.cnAct.State(), platform::adStateClosed);
  EXPECT_EQ(frm.estado, "");
  EXPECT_EQ(dialogs.statusShown.front(), "Comparando 'Clientes' con 'Clientes'");
}

TEST_F(ComparisonRun, IdenticalDatabases) {
  frm.cmCopiaDif.Enabled = false;
  EXPECT_EQ(run(clientes().build(), clientes().build()), "Las bases de datos son idénticas.");
  EXPECT_FALSE(frm.cmCopiaDif.Enabled);
  EXPECT_TRUE(frm.txtErr.Text.empty());
}

TEST_F(ComparisonRun, CommonTablesListedWhenNotHidden) {
  set({{"chkOculta", 0}});
  auto both = [] { return Builder(Dialect::Access).table("A").column("x", 3).table("b").column("y", 3).build(); };
  EXPECT_EQ(run(both(), both()), "Tabla: A\r\n\r\nTabla: b\r\n\r\n");
}

TEST_F(ComparisonRun, NamesDifferingInCaseAreOneTableUnderTheModelName) {
  set({{"chkOculta", 0}});
  EXPECT_EQ(run(Builder(Dialect::Access).table("Pedidos").column("Id", 3).build(),
                Builder(Dialect::Access).table("PEDIDOS").column("ID", 3).build()),
            "Tabla: Pedidos\r\n\r\n");
}

TEST_F(ComparisonRun, ViewsAndTablesOnOneSideOnly) {
  set({{"chkOculta", 0}, {"chkRepTableElim", 1}});
  auto model = Builder(Dialect::Access)
                   .view("Comun").column("x", 3)
                   .view("SoloModelo").column("x", 3)
                   .table("TablaModelo").column("x", 3)
                   .build();
  auto target = Builder(Dialect::Access)
                    .view("Comun").column("x", 3)
                    .view("Vieja Vista").column("x", 3)
                    .table("Vieja]Tabla").column("x", 3)
                    .build();
  EXPECT_EQ(run(model, target),
            "CONSULTA NUEVA: SoloModelo   \r\n   x. Long   \r\n\r\n"
            "TABLA NUEVA: TablaModelo   \r\n   x. Long   \r\n\r\n"
            "CONSULTA Eliminada: Vieja Vista   Eliminar: Ok.\r\n"
            "TABLA Eliminada: Vieja]Tabla   Eliminar: Ok.\r\n");
  EXPECT_EQ(targetDb->statements(),
            (std::vector<std::string>{"DROP TABLE [Vieja Vista]", "DROP TABLE [Vieja]]Tabla]"}));
  EXPECT_EQ(targetDb->tables().size(), 1u);
}

TEST_F(ComparisonRun, DeletedTableKeptWhenDropIsOff) {
  auto target = clientes().table("Extra").column("x", 3).build();
  EXPECT_EQ(run(clientes().build(), target), "TABLA Eliminada: Extra   \r\n");
  EXPECT_NE(targetDb->find("Extra"), nullptr);
}

TEST_F(ComparisonRun, RefusedTableDropIsLogged) {
  set({{"chkRepTableElim", 1}});
  auto target = clientes().table("Extra").column("x", 3).build();
  target->refuseChange(1, Failure(-1, "bloqueada"));
  EXPECT_EQ(run(clientes().build(), target), "TABLA Eliminada: Extra   Eliminar: ¡¡Error!!\r\n");
  EXPECT_EQ(frm.txtErr.Text, "Error eliminando tabla 'Extra'\r\nbloqueada\r\n\r\n");
}

struct SystemCase {
  const char* name;
  const char* type;
  int chkMSys;
  bool reported;
};

class SystemObjects : public RunFixture, public ::testing::WithParamInterface<SystemCase> {};

TEST_P(SystemObjects, HiddenOnBothSidesOnlyWhenAsked) {
  const SystemCase c = GetParam();
  set({{"chkMSys", c.chkMSys}});
  auto withObject = [&] {
    return Builder(Dialect::Access).table(c.name, c.type).column("x", 3).build();
  };
  // Only in the model, then only in the target.
  const std::string added = run(withObject(), Builder(Dialect::Access).build());
  const std::string removed = run(Builder(Dialect::Access).build(), withObject());
  const std::string label = std::string(c.type) == "VIEW" ? "CONSULTA" : "TABLA";
  if (c.reported) {
    EXPECT_EQ(added, label + " NUEVA: " + c.name + "   \r\n   x. Long   \r\n\r\n");
    EXPECT_EQ(removed, label + " Eliminada: " + c.name + "   \r\n");
  } else {
    EXPECT_EQ(added, "Las bases de datos son idénticas.");
    EXPECT_EQ(removed, "Las bases de datos son idénticas.");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemObjects,
    ::testing::Values(SystemCase{"MSysObjects", "SYSTEM TABLE", 1, false},
                      SystemCase{"msysAcc", "TABLE", 1, false},
                      SystemCase{"Datos", "SYSTEM TABLE", 1, false},
                      SystemCase{"Vista", "system view", 1, false},
                      SystemCase{"MSy", "TABLE", 1, true},
                      SystemCase{"MSysObjects", "SYSTEM TABLE", 0, true},
                      SystemCase{"Vista", "SYSTEM VIEW", 0, true},
                      SystemCase{"Ligada", "LINK", 1, true}));

TEST_F(ComparisonRun, CommonSystemTableComparedOnlyWhenShown) {
  auto model = Builder(Dialect::Access).table("MSysX", "SYSTEM TABLE").column("a", 3).build();
  auto target = Builder(Dialect::Access).table("MSysX", "SYSTEM TABLE").column("b", 3).build();
  EXPECT_EQ(run(model, target), "Las bases de datos son idénticas.");
  set({{"chkMSys", 0}});
  EXPECT_EQ(run(model, target),
            "Tabla: MSysX\r\n   Campo Nuevo: 'a' Long   \r\n   Campo Elim: 'b'   \r\n\r\n");
}

Builder withVersion(Builder b, const char* version) {
  return std::move(b.table("Constantes").text("Version", 10).row({version}));
}

TEST_F(ComparisonRun, DifferentVersionsAskAndGoOnWithYes) {
  frm.txtErr.Text = "viejo";
  dialogs.answers = {true};
  const auto& report = run(withVersion(clientes(), "1.0").build(), withVersion(clientes(), "1.0 ").build());
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0],
            "Las bases de datos a comparar están en una versión diferente.\r\n"
            "¿Desea continuar con la comparación?");
  EXPECT_EQ(dialogs.labelsShown,
            (std::vector<std::string>{"Ver: 1.0|", "Ver: 1.0|Ver: 1.0 "}));
  EXPECT_EQ(report, "Las bases de datos son idénticas.");
  EXPECT_EQ(frm.lblVerMod.Caption, "");
  EXPECT_EQ(frm.txtErr.Text, "");
}

TEST_F(ComparisonRun, DifferentVersionsStopOnNo) {
  frm.txtDif.Text = "informe anterior";
  dialogs.answers = {false};
  run(withVersion(clientes(), "2").build(), clientes().build());
  EXPECT_EQ(lastEnd, RunEnd::VersionDeclined);
  EXPECT_EQ(frm.txtDif.Text, "informe anterior");
  EXPECT_EQ(frm.lblVerMod.Caption, "Ver: 2");
  EXPECT_EQ(frm.lblVerAct.Caption, "Ver: No Disp.");
  // Both connections stay open; the next opening closes them first.
  EXPECT_EQ(db.cnMod.State(), platform::adStateOpen);
  EXPECT_EQ(db.cnAct.State(), platform::adStateOpen);
  dialogs.answers = {true};
  EXPECT_EQ(engine.comparaBBDD("modelo", "destino"), RunEnd::Completed);
  EXPECT_EQ(frm.txtDif.Text, "TABLA NUEVA: Constantes   \r\n   Version. Texto(10)  0   \r\n\r\n");
}

TEST_F(ComparisonRun, VersionTableEdges) {
  // No rows gives the empty stamp; "CONSTANTES" is the version table.
  auto noRows = clientes().table("CONSTANTES").text("Version", 10).build();
  dialogs.answers = {false};
  run(noRows, clientes().build());
  EXPECT_EQ(frm.lblVerMod.Caption, "Ver: ");
  EXPECT_EQ(frm.lblVerAct.Caption, "Ver: No Disp.");
  // Neither has it: no question.
  dialogs.questions.clear();
  run(clientes().build(), clientes().build());
  EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(ComparisonRun, UnreadableVersionIsShownAndCountsAsEmpty) {
  auto nullVersion = clientes().table("Constantes").text("Version", 10).row({Value::null()}).build();
  auto noRows = clientes().table("Constantes").text("Version", 10).build();
  run(nullVersion, noRows);
  EXPECT_TRUE(dialogs.questions.empty());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "Error obteniendo versión: Uso no válido de Null");
}

// The model's stamp is read first, so its failure is said first.
TEST_F(ComparisonRun, VersionStampsAreReadModelFirst) {
  auto nullVersion = [] {
    return clientes().table("Constantes").text("Version", 10).row({Value::null()}).build();
  };
  auto noVersionField = [] { return clientes().table("Constantes").text("Otra", 10).build(); };
  run(nullVersion(), noVersionField());
  ASSERT_EQ(dialogs.messages.size(), 2u);
  const std::string nullMessage = dialogs.messages[0], fieldMessage = dialogs.messages[1];
  EXPECT_EQ(nullMessage, "Error obteniendo versión: Uso no válido de Null");
  EXPECT_NE(fieldMessage, nullMessage);
  dialogs.messages.clear();
  run(noVersionField(), nullVersion());
  EXPECT_EQ(dialogs.messages, (std::vector<std::string>{fieldMessage, nullMessage}));
}

TEST_F(ComparisonRun, OpeningFailureStopsBeforeClearing) {
  frm.txtDif.Text = "anterior";
  auto target = clientes().build();
  target->refuseOpen(Failure(-2147467259, "No se pudo abrir."));
  run(clientes().build(), target);
  EXPECT_EQ(lastEnd, RunEnd::NotOpened);
  EXPECT_EQ(dialogs.messages,
            (std::vector<std::string>{"Error al abrir BD Access, No se pudo abrir. -2147467259",
                                      "Error abriendo la base de datos."}));
  EXPECT_EQ(frm.txtDif.Text, "anterior");
  EXPECT_EQ(db.cnMod.State(), platform::adStateOpen);
}

// A catalog that cannot be read ends the run at once, read once, before the report is
// cleared: its tables are never listed as new or deleted, and nothing is repaired.
TEST_F(ComparisonRun, UnreadableCatalogEndsTheRunBeforeAnythingIsReported) {
  for (const bool damagedTarget : {false, true}) {
    SCOPED_TRACE(damagedTarget ? "destino" : "modelo");
    dialogs.messages.clear();
    frm.txtDif.Text = "anterior";
    set({{"chkRepTableNew", 1}, {"chkRepTableElim", 1}});
    auto model = clientes().table("Pedidos").column("Id", 3).build();
    auto target = clientes().table("Viejos").column("Id", 3).build();
    auto damaged = damagedTarget ? target : model;
    damaged->refuseReads(Failure(-2147467259, "Catálogo ilegible."));
    run(model, target);
    EXPECT_EQ(lastEnd, RunEnd::Failed);
    EXPECT_EQ(dialogs.messages,
              (std::vector<std::string>{std::string("Error leyendo el catálogo de la base de datos ") +
                                        (damagedTarget ? "a actualizar" : "modelo") +
                                        ": Catálogo ilegible. (-2147467259)"}));
    EXPECT_EQ(damaged->schemaReads(), 1);
    EXPECT_EQ(frm.txtDif.Text, "anterior");
    EXPECT_TRUE(targetDb->statements().empty());
    EXPECT_NE(targetDb->find("Viejos"), nullptr);
    EXPECT_EQ(targetDb->find("Pedidos"), nullptr);
    EXPECT_EQ(frm.estado, "");
    EXPECT_EQ(db.cnMod.State(), platform::adStateClosed);
    EXPECT_EQ(db.cnAct.State(), platform::adStateClosed);
  }
}

}  // namespace
}  // namespace brenik::test
