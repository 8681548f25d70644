#include <gtest/gtest.h>

#include "repair/Brenik.h"
#include "support/RunFixture.h"

namespace brenik::test {
namespace {

using platform::adRICascade;
using platform::adRISetNull;

class RelationComparison : public RunFixture {
 protected:
  std::string lines(Builder model, Builder target) {
    return tableLines("Pedidos", std::move(model), std::move(target));
  }
  // Clientes(Id, Codigo) and Pedidos(Id, IdCliente, CodCliente); Pedidos' relations follow.
  static Builder pedidos(Dialect d = Dialect::Access) {
    return std::move(Builder(d)
                         .table("Clientes").column("Id", 3).notNull().column("Codigo", 3)
                         .index("PrimaryKey", {"Id"}).primaryKey()
                         .index("IdCodigo", {"Id", "Codigo"}).unique()
                         .table("Pedidos").column("Id", 3).notNull().column("IdCliente", 3)
                         .column("CodCliente", 3));
  }
  const platform::Key* targetKey(const char* name) {
    return targetDb->find("Pedidos")->def->Keys().Find(name);
  }
};

const char* kSampleEntry =
    "   Relación. Nueva: 'ClientesPedidos'   Crear: Ok.\r\n"
    "      Tabla Origen : Clientes\r\n"
    "      Tabla Destino: Pedidos\r\n"
    "      Actualizar   : Cascada\r\n"
    "      Campos       : \r\n"
    "        'Clientes.Id' -> 'Pedidos.IdCliente'\r\n"
    "\r\n";

TEST_F(RelationComparison, NewRelationCreatedGivesTheSampleEntry) {
  set({{"chkRepRelNuevas", 1}});
  EXPECT_EQ(lines(pedidos().foreignKey("ClientesPedidos", "Clientes", {{"IdCliente", "Id"}},
                                      adRICascade, 0),
                  pedidos()),
            kSampleEntry);
  const platform::Key* k = targetKey("ClientesPedidos");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->Type, platform::adKeyForeign);
  EXPECT_EQ(k->UpdateRule, adRICascade);
  EXPECT_EQ(k->Columns().Item(0).RelatedColumn(), "Id");
  EXPECT_EQ(frm.txtErr.Text, "");
}

struct Pair {
  const char* what;
  std::function<void(Builder&)> model, target;
  bool reported;
};

class RelationPairs : public RelationComparison, public ::testing::WithParamInterface<Pair> {};

TEST_P(RelationPairs, ModifiedOnlyByTheComparedProperties) {
  const Pair& p = GetParam();
  Builder m = pedidos(), t = pedidos();
  p.model(m);
  p.target(t);
  const std::string out = lines(std::move(m), std::move(t));
  EXPECT_EQ(out.rfind("   Relación. Modif: 'R'   \r\n", 0) == 0, p.reported) << p.what << out;
  if (!p.reported) {
    EXPECT_EQ(out, "<Las bases de datos son idénticas.>") << p.what;
  }
}

auto rel(const char* name, const char* related, int update = 0, int del = 0) {
  return [=](Builder& b) { b.foreignKey(name, related, {{"IdCliente", "Id"}}, update, del); };
}
auto rel2(const char* second) {
  return [=](Builder& b) {
    b.foreignKey("R", "Clientes", {{"IdCliente", "Id"}, {second, "Codigo"}});
  };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelationPairs,
    ::testing::Values(Pair{"unchanged", rel("R", "Clientes"), rel("R", "Clientes"), false},
                      Pair{"name case", rel("R", "Clientes"), rel("r", "Clientes"), false},
                      Pair{"related table case", rel("R", "Clientes"), rel("R", "CLIENTES"), true},
                      Pair{"delete rule", rel("R", "Clientes", 0, adRICascade), rel("R", "Clientes"), true},
                      Pair{"update rule", rel("R", "Clientes", adRICascade), rel("R", "Clientes"), true},
                      Pair{"second pair differs", rel2("CodCliente"), rel2("Id"), false},
                      Pair{"first field differs",
                           [](Builder& b) { b.foreignKey("R", "Clientes", {{"IdCliente", "Id"}}); },
                           [](Builder& b) { b.foreignKey("R", "Clientes", {{"CodCliente", "Id"}}); },
                           true},
                      Pair{"primary and unique keys are not relations",
                           [](Builder& b) { b.key("PK", platform::adKeyPrimary, {"Id"}); },
                           [](Builder& b) { b.key("UQ", platform::adKeyUnique, {"IdCliente"}); },
                           false}));

TEST_F(RelationComparison, ModifiedRelationRecreatedWithTheModelRules) {
  set({{"chkRepRelModif", 1}});
  EXPECT_EQ(lines(pedidos().foreignKey("R", "Clientes", {{"IdCliente", "Id"}}, 0, adRICascade),
                  pedidos().foreignKey("R", "Clientes", {{"IdCliente", "Id"}})),
            "   Relación. Modif: 'R'   Modificar: Ok.\r\n"
            "      Tabla Origen : Clientes\r\n"
            "      Tabla Destino: Pedidos\r\n"
            "      Eliminar     : Cascada\r\n"
            "      Campos       : \r\n"
            "        'Clientes.Id' -> 'Pedidos.IdCliente'\r\n\r\n");
  EXPECT_EQ(targetKey("R")->DeleteRule, adRICascade);
}

TEST_F(RelationComparison, RefusedRecreationKeepsTheOldRelation) {
  set({{"chkRepRelModif", 1}});
  // The target's Clientes has no unique index on Codigo, so the model's relation is refused.
  auto target = pedidos().foreignKey("R", "Clientes", {{"IdCliente", "Id"}});
  auto model = pedidos().foreignKey("R", "Clientes", {{"IdCliente", "Codigo"}});
  const std::string out = lines(std::move(model), std::move(target));
  EXPECT_EQ(out.rfind("   Relación. Modif: 'R'   Modificar: ¡¡Error!!\r\n", 0), 0u) << out;
  EXPECT_EQ(frm.txtErr.Text,
            "Error creando relación 'R' en tabla 'Pedidos' contra la tabla 'Clientes'\r\n"
            "No se encontró un índice único para el campo de referencia de la tabla principal "
            "'Clientes'.\r\n\r\n"
            "Error modificando relación 'R' en tabla 'Pedidos'\r\n\r\n\r\n");
  ASSERT_NE(targetKey("R"), nullptr);
  EXPECT_EQ(targetKey("R")->Columns().Item(0).RelatedColumn(), "Id");
}

TEST_F(RelationComparison, RelationThatCannotBePutBackIsSaidLost) {
  set({{"chkRepRelModif", 1}});
  auto target = pedidos().foreignKey("R", "Clientes", {{"IdCliente", "Id"}}).build();
  target->refuseChange(2, Failure(-1, "Disco lleno."));  // the new relation
  target->refuseChange(3, Failure(-1, "Disco roto."));   // the old one, put back
  run(pedidos().foreignKey("R", "Clientes", {{"IdCliente", "Id"}}, 0, adRICascade).build(), target);
  EXPECT_EQ(frm.txtErr.Text,
            "Error creando relación 'R' en tabla 'Pedidos' contra la tabla 'Clientes'\r\n"
            "Disco lleno.\r\n\r\n"
            "Error modificando relación 'R' en tabla 'Pedidos'\r\n\r\n\r\n"
            "Error reponiendo relación 'R' en tabla 'Pedidos': la tabla se ha quedado sin ella\r\n"
            "Disco roto.\r\n\r\n");
  EXPECT_EQ(targetKey("R"), nullptr);
}

TEST_F(RelationComparison, CreationRefusedWhenTheRelatedTableIsMissing) {
  set({{"chkRepRelNuevas", 1}});
  auto model = pedidos().table("Paises").column("Id", 3).index("PK", {"Id"}).primaryKey();
  model.table("Pedidos").foreignKey("PaisesPedidos", "Paises", {{"IdCliente", "Id"}});
  set({{"chkOculta", 0}});
  const std::string report = run(model.build(), pedidos().build());
  EXPECT_NE(report.find("   Relación. Nueva: 'PaisesPedidos'   Crear: ¡¡Error!!\r\n"),
            std::string::npos);
  EXPECT_EQ(frm.txtErr.Text,
            "Error creando relación 'PaisesPedidos' en tabla 'Pedidos' contra la tabla 'Paises'\r\n"
            "No se encontró la tabla relacionada 'Paises'.\r\n\r\n");
}

TEST_F(RelationComparison, NewRelationLeftAloneWhenCreationIsOff) {
  EXPECT_EQ(lines(pedidos().foreignKey("R", "Clientes", {{"IdCliente", "Id"}}), pedidos())
                .substr(0, 32),
            "   Relación. Nueva: 'R'   \r\n   ");
  EXPECT_EQ(targetKey("R"), nullptr);
}

TEST_F(RelationComparison, DeletionWalk) {
  auto target = [] { return pedidos().foreignKey("Vieja", "Clientes", {{"IdCliente", "Id"}}, 0, adRISetNull); };
  const char* block =
      "      Tabla Origen : Clientes\r\n"
      "      Tabla Destino: Pedidos\r\n"
      "      Campos       : \r\n"
      "        'Clientes.Id' -> 'Pedidos.IdCliente'\r\n\r\n";
  EXPECT_EQ(lines(pedidos(), target()), std::string("   Relación. Elim: 'Vieja'.   \r\n") + block);
  EXPECT_NE(targetKey("Vieja"), nullptr);

  set({{"chkRepRelElim", 1}});
  EXPECT_EQ(lines(pedidos(), target()),
            std::string("   Relación. Elim: 'Vieja'.   Eliminar: Ok.\r\n") + block);
  EXPECT_EQ(targetKey("Vieja"), nullptr);

  auto refusing = target().build();
  refusing->refuseChange(1, Failure(-1, "Bloqueada."));
  run(pedidos().build(), refusing);
  EXPECT_NE(frm.txtDif.Text.find("   Relación. Elim: 'Vieja'.   Eliminar: ¡¡Error!!\r\n"),
            std::string::npos);
  EXPECT_EQ(frm.txtErr.Text,
            "Error eliminando relación 'Vieja' en tabla 'Pedidos'\r\nBloqueada.\r\n\r\n");

  set({{"chkRelElim", 0}});
  EXPECT_EQ(lines(pedidos(), target()), "<Las bases de datos son idénticas.>");
  EXPECT_NE(targetKey("Vieja"), nullptr);
}

TEST_F(RelationComparison, NoRelationWorkWhenEitherSideIsSqlServer) {
  set({{"chkRepRelNuevas", 1}, {"chkRepRelElim", 1}, {"chkIdxElim", 0}});
  for (const char* kinds : {"AS", "SA", "SS"}) {
    frm.cmbTipoBDMod.Text = kinds[0] == 'A' ? "Access" : "SQL Server";
    frm.cmbTipoBDAct.Text = kinds[1] == 'A' ? "Access" : "SQL Server";
    frm.cmbServerMod.Text = frm.cmbServerAct.Text = "SRV1";
    EXPECT_EQ(lines(pedidos().foreignKey("Nueva", "Clientes", {{"IdCliente", "Id"}}),
                    pedidos().foreignKey("Vieja", "Clientes", {{"IdCliente", "Id"}})),
              "<Las bases de datos son idénticas.>")
        << kinds;
    EXPECT_NE(targetKey("Vieja"), nullptr);
  }
}

TEST(RelationDescription, ThreeColumnsInKeyOrder) {
  platform::Table t;
  t.Name = "Lineas";
  platform::Key k;
  k.RelatedTable = "Pedidos";
  k.UpdateRule = adRICascade;
  k.DeleteRule = adRICascade;
  k.AppendColumn("A").SetRelatedColumn("X");
  k.AppendColumn("B").SetRelatedColumn("Y");
  k.AppendColumn("C").SetRelatedColumn("Z");
  EXPECT_EQ(dimeRelacion(t, k),
            "      Tabla Origen : Pedidos\r\n"
            "      Tabla Destino: Lineas\r\n"
            "      Actualizar   : Cascada\r\n"
            "      Eliminar     : Cascada\r\n"
            "      Campos       : \r\n"
            "        'Pedidos.X' -> 'Lineas.A'\r\n"
            "        'Pedidos.Y' -> 'Lineas.B'\r\n"
            "        'Pedidos.Z' -> 'Lineas.C'\r\n");
}

}  // namespace
}  // namespace brenik::test
