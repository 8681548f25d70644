/*
 * Checks how the indexes of the Pedidos table are compared and repaired, with a Clientes table
 * beside it for relations. IndexComparison builds model and target from one builder, sets
 * comparison and repair options, runs a comparison, and checks report lines, statements sent to
 * the target, the target's index collection and the error log. With a SQL Server target, indexes
 * are also paired by their fields and by the IDX_ names the SQL route gives to indexes it creates.
 * SqlRoute calls creaIndiceSQL directly on an open SQL Server connection. The last test calls
 * esIndiceSN and dimeIndice on hand-built objects.
 */
#include <gtest/gtest.h>

#include "repair/Brenik.h"
#include "support/RunFixture.h"

namespace brenik::test {
namespace {

class IndexComparison : public RunFixture {
 protected:
  std::string lines(Builder model, Builder target) {
    return tableLines("Pedidos", std::move(model), std::move(target));
  }
  // Clientes has a primary key so relations have somewhere to point. Pedidos gets no index here,
  // so each test adds its own.
  static Builder pedidos(Dialect d = Dialect::Access) {
    return std::move(Builder(d)
                         .table("Clientes").column("Id", 3).notNull().index("PK", {"Id"}).primaryKey()
                         .table("Pedidos").column("Id", 3).notNull().column("Fecha", 7)
                         .column("IdCliente", 3).column("Servido", adType::Boolean));
  }
  // Only the target side moves to SQL Server. The model kind stays as the fixture or the test sets
  // it.
  void accessToSqlServer() {
    frm.cmbTipoBDAct.Text = "SQL Server";
    frm.cmbServerAct.Text = "SRV1";
  }
  const platform::Table& target(const char* table = "Pedidos") { return *targetDb->find(table)->def; }
};

TEST_F(IndexComparison, SameIndexesGiveNoLine) {
  auto both = [] {
    return pedidos().index("PrimaryKey", {"Id"}).primaryKey().index("IdxFecha", {"Fecha", "Id"});
  };
  EXPECT_EQ(lines(both(), both()), "<Las bases de datos son idénticas.>");
}

// IdxA and IDXA are paired despite case but differ in field order. IdxB and idxb differ only in
// Unique. Each Modif block prints the model's flags and fields.
TEST_F(IndexComparison, NameCaseIgnoredOrderAndFlagsCount) {
  EXPECT_EQ(lines(pedidos().index("IdxA", {"Fecha", "Id"}).index("IdxB", {"Id"}).unique(),
                  pedidos().index("IDXA", {"Id", "Fecha"}).index("idxb", {"Id"})),
            "   Idx. Modif: 'IdxA'   \r\n"
            "      Cl.Primaria  : Falso\r\n"
            "      Unique       : Falso\r\n"
            "      Ignorar Nulls: 0\r\n"
            "      Campos       : 'Fecha'  'Id'  \r\n"
            "   Idx. Modif: 'IdxB'   \r\n"
            "      Cl.Primaria  : Falso\r\n"
            "      Unique       : Verdadero\r\n"
            "      Ignorar Nulls: 0\r\n"
            "      Campos       : 'Id'  \r\n");
}

TEST_F(IndexComparison, NewIndexCreatedThroughTheCatalog) {
  set({{"chkRepIdxNuevos", 1}});
  // The report shows the model's null setting of 1, but the created index has IndexNulls 0.
  EXPECT_EQ(lines(pedidos().index("Fecha", {"Fecha"}).indexNulls(1), pedidos()),
            std::string("   Idx. Nuevo: 'Fecha'   Crear: Ok.\r\n") +
                "      Cl.Primaria  : Falso\r\n      Unique       : Falso\r\n"
                "      Ignorar Nulls: 1\r\n      Campos       : 'Fecha'  \r\n");
  const auto& created = target().Indexes().Item("Fecha");
  EXPECT_EQ(created.IndexNulls, 0);
  EXPECT_EQ(created.Columns().Item(0).Name, "Fecha");
  // The null handling was not copied, which a comparison of it then shows.
  set({{"chkRepIdxNuevos", 0}, {"chkIdxCeroSN", 1}});
  // With creation off and null flags compared, the next run reports that index as modified.
  EXPECT_NE(run(modelDb, targetDb).find("   Idx. Modif: 'Fecha'   \r\n"), std::string::npos);
}

TEST_F(IndexComparison, NullFlagRuleForBothKinds) {
  set({{"chkIdxCeroSN", 1}});
  // Rows are model flag, target flag, target kind and expected result. Access: 0 against 2 is
  // equal, 1 against 0 differs, 1 against 1 is equal. SQL Server: 0 against the large value
  // differs, 1 against it is equal, 1 against 2 differs.
  struct Case {
    long model, target;
    bool sqlServerTarget;
    bool differs;
  } cases[] = {{0, 2, false, false}, {1, 0, false, true},  {1, 1, false, false},
               {0, 58325440, true, true}, {1, 58325440, true, false}, {1, 2, true, true}};
  for (const auto& c : cases) {
    frm.cmbTipoBDAct.Text = c.sqlServerTarget ? "SQL Server" : "Access";
    frm.cmbServerAct.Text = "SRV1";
    platform::Index im, ia;
    im.IndexNulls = c.model;
    ia.IndexNulls = c.target;
    EXPECT_EQ(engine.indicesDiferentes(im, ia), c.differs) << c.model << " " << c.target;
  }
  // With a model kind that is neither Access nor SQL Server, dimeIdxNull(0, 1) reports no
  // difference.
  frm.cmbTipoBDMod.Text = "Otro";
  EXPECT_FALSE(engine.dimeIdxNull(0, 1));
}

TEST_F(IndexComparison, AccessToSqlServerPairsByFields) {
  accessToSqlServer();
  set({{"chkCambioNombre", 0}, {"chkIdxElim", 1}});
  // The counterpart found by fields is not deleted; an index with other fields is.
  EXPECT_EQ(lines(pedidos().index("Fecha", {"Fecha"}).index("Otro", {"Id", "Fecha"}),
                  pedidos(Dialect::SqlServer)
                      .index("IDX_Fecha", {"fecha"})
                      .index("IX_Otro", {"Id", "IdCliente"})),
            std::string("   Idx. Cambio Nombre: Fecha -> IDX_Fecha\r\n") +
                "   Idx. Nuevo: 'Otro'   \r\n"
                "      Cl.Primaria  : Falso\r\n      Unique       : Falso\r\n"
                "      Ignorar Nulls: 0\r\n      Campos       : 'Id'  'Fecha'  \r\n"
                "   Idx. Elim: 'IX_Otro'.   \r\n");
}

// An index named as the SQL route names the one it creates for a model index is that index's
// counterpart, whatever its fields: compared with it, never created again nor deleted.
TEST_F(IndexComparison, IndexesTheSqlRouteCreatedAreCounterparts) {
  for (const bool accessModel : {true, false}) {
    SCOPED_TRACE(accessModel ? "Access" : "SQL Server");
    frm.cmbTipoBDMod.Text = accessModel ? "Access" : "SQL Server";
    accessToSqlServer();
    set({{"chkCambioNombre", 0}, {"chkIdxElim", 1}, {"chkRepIdxElim", 1}, {"chkRepIdxNuevos", 1}});
    const Dialect d = accessModel ? Dialect::Access : Dialect::SqlServer;
    // IDX_Otro matches Otro by name even though their fields differ, so it is reported as modified
    // and never as new. No statement is sent, even with creation and drops ticked.
    EXPECT_EQ(lines(pedidos(d).index("Otro", {"Id", "Fecha"}).index("IX_A", {"Fecha"}),
                    pedidos(Dialect::SqlServer)
                        .index("IDX_Otro", {"Id", "IdCliente"})
                        .index("IDX_IX_A", {"Fecha"})),
              std::string("   Idx. Modif: 'Otro'   \r\n") +
                  "      Cl.Primaria  : Falso\r\n      Unique       : Falso\r\n"
                  "      Ignorar Nulls: 0\r\n      Campos       : 'Id'  'Fecha'  \r\n" +
                  // From an Access model the fields pair them first, a change of name.
                  (accessModel ? "   Idx. Cambio Nombre: IX_A -> IDX_IX_A\r\n" : ""));
    EXPECT_TRUE(targetDb->statements().empty());
  }
}

TEST_F(IndexComparison, NameChangeHiddenByDefaultButStillCompared) {
  accessToSqlServer();
  set({{"chkCambioNombre", 1}, {"chkIdxElim", 0}});
  // chkCambioNombre set hides the name-change line, but the pair is still compared, and the Unique
  // difference appears under the model's name.
  EXPECT_EQ(lines(pedidos().index("Fecha", {"Fecha"}).unique(),
                  pedidos(Dialect::SqlServer).index("IDX_Fecha", {"Fecha"})),
            std::string("   Idx. Modif: 'Fecha'   \r\n") +
                "      Cl.Primaria  : Falso\r\n      Unique       : Verdadero\r\n"
                "      Ignorar Nulls: 0\r\n      Campos       : 'Fecha'  \r\n");
}

TEST_F(IndexComparison, RelationIndexesAreLeftToTheRelations) {
  auto model = pedidos().index("ClientesPedidos", {"IdCliente"})
                   .foreignKey("ClientesPedidos", "Clientes", {{"IdCliente", "Id"}});
  auto target = pedidos().foreignKey("ClientesPedidos", "Clientes", {{"IdCliente", "Id"}});
  // The model's index carries a relation's name and the target has no index of that name, so
  // nothing is reported.
  EXPECT_EQ(lines(std::move(model), std::move(target)), "<Las bases de datos son idénticas.>");
  // With an index of that name on the target, the two are compared like any pair.
  EXPECT_EQ(lines(pedidos().index("ClientesPedidos", {"IdCliente"})
                      .foreignKey("ClientesPedidos", "Clientes", {{"IdCliente", "Id"}}),
                  pedidos().index("ClientesPedidos", {"Fecha"})
                      .foreignKey("ClientesPedidos", "Clientes", {{"IdCliente", "Id"}})),
            std::string("   Idx. Modif: 'ClientesPedidos'   \r\n") +
                "      Cl.Primaria  : Falso\r\n      Unique       : Falso\r\n"
                "      Ignorar Nulls: 0\r\n      Campos       : 'IdCliente'  \r\n");
  // A target relation index is never reported as deleted.
  EXPECT_EQ(lines(pedidos().foreignKey("R", "Clientes", {{"IdCliente", "Id"}}),
                  pedidos().index("R", {"IdCliente"})
                                 .foreignKey("R", "Clientes", {{"IdCliente", "Id"}})),
            "<Las bases de datos son idénticas.>");
}

TEST_F(IndexComparison, YesNoIndexesHiddenOnlyOnTheModelSide) {
  set({{"chkIdxSN", 1}});
  // With chkIdxSN set, IdxServido, which holds the yes/no field, is not reported as new. The
  // target's IdxViejo on Servido alone is still reported as deleted.
  EXPECT_EQ(lines(pedidos().index("IdxServido", {"Fecha", "Servido"}),
                  pedidos().index("IdxViejo", {"Servido"})),
            "   Idx. Elim: 'IdxViejo'.   \r\n");
  set({{"chkIdxSN", 0}});
  EXPECT_NE(lines(pedidos().index("IdxServido", {"Fecha", "Servido"}), pedidos())
                .find("   Idx. Nuevo: 'IdxServido'   \r\n"),
            std::string::npos);
}

TEST_F(IndexComparison, DeletionWalk) {
  set({{"chkRepIdxElim", 1}});
  // Both ordinary extra indexes are dropped by statement. The index named {GUID} is neither
  // reported nor dropped, so it is the one left.
  EXPECT_EQ(lines(pedidos(), pedidos().index("IdxViejo", {"Fecha"}).index("{GUID}", {"Id"})
                                 .index("Otro Viejo", {"Id"})),
            "   Idx. Elim: 'IdxViejo'.   Eliminar: Ok.\r\n"
            "   Idx. Elim: 'Otro Viejo'.   Eliminar: Ok.\r\n");
  EXPECT_EQ(targetDb->statements(),
            (std::vector<std::string>{"Drop Index [IdxViejo] On [Pedidos]",
                                      "Drop Index [Otro Viejo] On [Pedidos]"}));
  EXPECT_EQ(target().Indexes().Count(), 1);
  // Not looked for at all when the check is off, even with the drop ticked.
  set({{"chkIdxElim", 0}});
  // With chkIdxElim cleared, the extra index is not reported or dropped, even though chkRepIdxElim
  // is still ticked.
  EXPECT_EQ(lines(pedidos(), pedidos().index("IdxViejo", {"Fecha"})), "<Las bases de datos son idénticas.>");
  EXPECT_EQ(target().Indexes().Count(), 1);
}

TEST_F(IndexComparison, RefusedDropsAreLoggedAndTheWalkGoesOn) {
  frm.cmbTipoBDMod.Text = frm.cmbTipoBDAct.Text = "SQL Server";
  frm.cmbServerMod.Text = frm.cmbServerAct.Text = "SRV1";
  set({{"chkRepIdxElim", 1}});
  auto model = Builder(Dialect::SqlServer).table("Pedidos").column("Id", 3).notNull().column("Fecha", 7);
  auto target = Builder(Dialect::SqlServer).table("Pedidos").column("Id", 3).notNull().column("Fecha", 7)
                    .index("PK_Pedidos", {"Id"}).primaryKey().index("IX_Fecha", {"Fecha"});
  // The server refuses to drop the primary key, and its message is logged. The walk still drops
  // IX_Fecha afterwards.
  EXPECT_EQ(lines(std::move(model), std::move(target)),
            "   Idx. Elim: 'PK_Pedidos'.   Eliminar: ¡¡Error!!\r\n"
            "   Idx. Elim: 'IX_Fecha'.   Eliminar: Ok.\r\n");
  EXPECT_EQ(frm.txtErr.Text,
            "Error eliminando índice 'PK_Pedidos' en tabla 'Pedidos'\r\n"
            "No se permite DROP INDEX explícito en el índice 'Pedidos.PK_Pedidos'. Se usa para "
            "exigir la restricción PRIMARY KEY.\r\n\r\n");
}

TEST_F(IndexComparison, RecreationDropsTheCounterpartByItsOwnName) {
  accessToSqlServer();
  set({{"chkRepIdxModif", 1}, {"chkIdxElim", 0}});
  EXPECT_EQ(lines(pedidos().index("Fecha", {"Fecha"}).unique(),
                  pedidos(Dialect::SqlServer).index("IX_Fecha", {"Fecha"})),
            std::string("   Idx. Modif: 'Fecha'   Modificar: Ok.\r\n") +
                "      Cl.Primaria  : Falso\r\n      Unique       : Verdadero\r\n"
                "      Ignorar Nulls: 0\r\n      Campos       : 'Fecha'  \r\n");
  // The counterpart is dropped under its own name in the [table].[index] form, then created again
  // under the IDX_ name the SQL route uses.
  EXPECT_EQ(targetDb->statements(),
            (std::vector<std::string>{"Drop Index [Pedidos].[IX_Fecha]",
                                      "CREATE UNIQUE INDEX [IDX_Fecha] ON [Pedidos]([Fecha])"}));
  EXPECT_EQ(frm.txtErr.Text, "");
  // A primary key is a constraint there: dropped as one.
  set({{"chkRepIdxModif", 1}});
  const auto keyed = [](Dialect d) {
    return std::move(Builder(d).table("Pedidos").column("Id", 3).notNull().column("Fecha", 7).notNull());
  };
  // A primary key is dropped and added back as a constraint under the same PK_Pedidos name, now
  // over both model fields.
  lines(keyed(Dialect::Access).index("PrimaryKey", {"Id", "Fecha"}).primaryKey().unique(),
        keyed(Dialect::SqlServer).index("PK_Pedidos", {"Id"}).primaryKey().unique());
  EXPECT_EQ(targetDb->statements(),
            (std::vector<std::string>{
                "ALTER TABLE [Pedidos] DROP CONSTRAINT [PK_Pedidos]",
                "ALTER TABLE [Pedidos] ADD CONSTRAINT [PK_Pedidos] PRIMARY KEY ([Id],[Fecha]);"}));
  EXPECT_EQ(frm.txtErr.Text, "");
}

TEST_F(IndexComparison, RecreationThatFailsAtTheCreationPutsTheOldIndexBack) {
  for (const bool sqlServer : {false, true}) {
    SCOPED_TRACE(sqlServer ? "SQL Server" : "Access");
    if (sqlServer) {
      frm.cmbTipoBDMod.Text = "SQL Server";
      accessToSqlServer();
    }
    const Dialect d = sqlServer ? Dialect::SqlServer : Dialect::Access;
    set({{"chkRepIdxModif", 1}});
    auto targetBuilt = pedidos(d).index("IdxFecha", {"Id"}).build();
    // The second change, the creation that follows the drop, is refused. The log then holds the
    // creation error and a modification heading with an empty message.
    targetBuilt->refuseChange(2, Failure(-1, "Disco lleno."));
    run(pedidos(d).index("IdxFecha", {"Fecha"}).build(), targetBuilt);
    EXPECT_NE(frm.txtDif.Text.find("   Idx. Modif: 'IdxFecha'   Modificar: ¡¡Error!!\r\n"),
              std::string::npos);
    EXPECT_EQ(frm.txtErr.Text,
              "Error creando índice 'IdxFecha' en tabla 'Pedidos'\r\nDisco lleno.\r\n\r\n"
              "Error modificando índice 'IdxFecha' en tabla 'Pedidos'\r\n\r\n\r\n");
    // The old index is back, as it was.
    const auto* back = target().Indexes().Find("IdxFecha");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Columns().Item(0).Name, "Id");

    // When it cannot be put back either, the log says what the target lost.
    targetBuilt = pedidos(d).index("IdxFecha", {"Id"}).build();
    targetBuilt->refuseChange(2, Failure(-1, "Disco lleno."));
    // The third change, putting the old index back, is also refused. The log says the table lost
    // the index, and the index is gone.
    targetBuilt->refuseChange(3, Failure(-1, "Disco roto."));
    run(pedidos(d).index("IdxFecha", {"Fecha"}).build(), targetBuilt);
    EXPECT_NE(frm.txtErr.Text.find("Error reponiendo índice 'IdxFecha' en tabla 'Pedidos': la "
                                   "tabla se ha quedado sin él\r\nDisco roto.\r\n\r\n"),
              std::string::npos)
        << frm.txtErr.Text;
    EXPECT_EQ(target().Indexes().Find("IdxFecha"), nullptr);
  }
}

TEST_F(IndexComparison, RecreationThroughTheCatalogSucceeds) {
  set({{"chkRepIdxModif", 1}});
  EXPECT_NE(lines(pedidos().index("IdxFecha", {"Fecha", "Id"}), pedidos().index("IdxFecha", {"Id"}))
                .find("   Idx. Modif: 'IdxFecha'   Modificar: Ok.\r\n"),
            std::string::npos);
  // On Access, only the drop is a statement. The creation goes another way, yet leaves the index
  // with both fields.
  EXPECT_EQ(targetDb->statements(), std::vector<std::string>{"Drop Index [IdxFecha] On [Pedidos]"});
  EXPECT_EQ(target().Indexes().Item("IdxFecha").Columns().Count(), 2);
  EXPECT_EQ(frm.txtErr.Text, "");
}

TEST_F(IndexComparison, ModelTableWithoutIndexesStillWalksTheTarget) {
  // The target's indexes are walked even when the model table has none.
  EXPECT_EQ(lines(pedidos(), pedidos().index("IdxViejo", {"Fecha"})), "   Idx. Elim: 'IdxViejo'.   \r\n");
}

class SqlRoute : public IndexComparison {
 protected:
  // Registers a SQL Server database named destino, serves the providers and opens the target
  // connection directly, so the tests call creaIndiceSQL without a comparison run.
  SqlRoute() {
    frm.cmbTipoBDAct.Text = "SQL Server";
    server.add("destino", Builder(Dialect::SqlServer)
                              .table("Clientes").column("Id", 3).notNull().text("Apellido", 40)
                              .text("Nombre", 40).column("Alta", 7).build());
    server.serve(providers);
    db.cnAct.Open("Provider=SQLNCLI;Database=destino");
  }
  // Builds an index with the given name and its fields in order, leaving every flag at its
  // default.
  static platform::Index index(const char* name, std::initializer_list<const char*> fields) {
    platform::Index i;
    i.Name = name;
    for (const char* f : fields) i.AppendColumn(f);
    return i;
  }
};

TEST_F(SqlRoute, SampleStatements) {
  auto pk = index("PrimaryKey", {"Id"});
  pk.PrimaryKey = pk.Unique = true;
  auto nombre = index("IdxNombre", {"Apellido", "Nombre"});
  nombre.Unique = true;
  auto tres = index("Tres", {"Apellido", "Nombre", "Alta"});
  EXPECT_EQ(creaIndiceSQL(frm, db.cnAct, "Clientes", pk), "Crear: Ok.");
  EXPECT_EQ(creaIndiceSQL(frm, db.cnAct, "Clientes", nombre), "Crear: Ok.");
  EXPECT_EQ(creaIndiceSQL(frm, db.cnAct, "Clientes", tres), "Crear: Ok.");
  // A primary key becomes a named PK_ constraint of the table. The other indexes are named IDX_
  // plus the given name, with UNIQUE only where set.
  EXPECT_EQ(server.get("destino")->statements(),
            (std::vector<std::string>{
                "ALTER TABLE [Clientes] ADD CONSTRAINT [PK_Clientes] PRIMARY KEY ([Id]);",
                "CREATE UNIQUE INDEX [IDX_IdxNombre] ON [Clientes]([Apellido],[Nombre])",
                "CREATE INDEX [IDX_Tres] ON [Clientes]([Apellido],[Nombre],[Alta])"}));
  const auto& created = server.get("destino")->find("Clientes")->def->Indexes();
  EXPECT_TRUE(created.Item("PK_Clientes").PrimaryKey);
  EXPECT_TRUE(created.Item("IDX_IdxNombre").Unique);
}

TEST_F(SqlRoute, CreationOfAMissingFieldIsLogged) {
  // The field does not exist, so the server's message is logged under the creation heading and the
  // result reports an error.
  EXPECT_EQ(creaIndiceSQL(frm, db.cnAct, "Clientes", index("X", {"Falta"})), "Crear: ¡¡Error!!");
  EXPECT_EQ(frm.txtErr.Text,
            "Error creando índice 'X' en tabla 'Clientes'\r\n"
            "El nombre de columna 'Falta' no es válido.\r\n\r\n");
}

TEST(IndexDescriptions, YesNoTestAndBlock) {
  platform::Table t;
  for (auto [name, type] : {std::pair{"A", 3}, {"B", 202}, {"C", 11}}) {
    auto c = std::make_shared<platform::Column>();
    c->Name = name;
    c->Type = type;
    t.columns().add(c);
  }
  platform::Index i;
  // Field names match regardless of case, since "a" finds A. The result turns true only once C is
  // appended.
  i.AppendColumn("a");
  i.AppendColumn("B");
  EXPECT_FALSE(esIndiceSN(i, t));
  i.AppendColumn("c");
  EXPECT_TRUE(esIndiceSN(i, t));
  i.AppendColumn("Falta");
  EXPECT_TRUE(esIndiceSN(i, t));  // stops at the first yes/no field
  platform::Index missing;
  missing.AppendColumn("Falta");
  // When a missing field is reached before any yes/no field, the lookup throws Failure instead of
  // returning false.
  EXPECT_THROW(esIndiceSN(missing, t), Failure);
  platform::Index two;
  two.Name = "X";
  two.AppendColumn("A");
  two.AppendColumn("B");
  two.IndexNulls = 2;
  // The block ends without CRLF after the field list, and the null flag is printed as its number.
  EXPECT_EQ(dimeIndice(two),
            "      Cl.Primaria  : Falso\r\n      Unique       : Falso\r\n"
            "      Ignorar Nulls: 2\r\n      Campos       : 'A'  'B'  ");
}

}  // namespace
}  // namespace brenik::test
