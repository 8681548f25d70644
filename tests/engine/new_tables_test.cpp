#include <gtest/gtest.h>

#include "support/RunFixture.h"

namespace brenik::test {
namespace {

class NewTables : public RunFixture {
 protected:
  static Builder model(Dialect d = Dialect::Access) {
    return std::move(Builder(d)
                         .table("Clientes").column("Id", 3).notNull().text("Nombre", 50)
                         .index("PrimaryKey", {"Id"}).primaryKey());
  }
  static Builder empty(Dialect d = Dialect::Access) { return Builder(d); }
};

const char* kPrimaryKeyBlock =
    "      Cl.Primaria  : Verdadero\r\n"
    "      Unique       : Verdadero\r\n"
    "      Ignorar Nulls: 1\r\n"
    "      Campos       : 'Id'  \r\n";

TEST_F(NewTables, ListedWithoutCreation) {
  EXPECT_EQ(run(model().build(), empty().build()),
            std::string("TABLA NUEVA: Clientes   \r\n") +
                "   Id. Long   \r\n"
                "   Nombre. Texto(50)  0   \r\n"
                "   Indice: 'PrimaryKey'   \r\n" + kPrimaryKeyBlock + "\r\n");
  EXPECT_EQ(targetDb->find("Clientes"), nullptr);
}

TEST_F(NewTables, CreatedWithFieldsThenIndexes) {
  set({{"chkRepTableNew", 1}});
  EXPECT_EQ(run(model().build(), empty().build()),
            std::string("TABLA NUEVA: Clientes   Crear: Ok.\r\n") +
                "   Id. Long   Crear: Ok.\r\n"
                "   Nombre. Texto(50)  0   Crear: Ok.\r\n"
                "   Indice: 'PrimaryKey'   Crear: Ok.\r\n" + kPrimaryKeyBlock + "\r\n");
  const auto& t = *targetDb->find("Clientes")->def;
  EXPECT_EQ(t.Columns().Count(), 2);
  EXPECT_TRUE(t.Indexes().Item("PrimaryKey").PrimaryKey);
  EXPECT_EQ(frm.txtErr.Text, "");
  set({{"chkRepTableNew", 0}, {"chkIdxCeroSN", 1}});
  EXPECT_EQ(run(modelDb, targetDb), "Las bases de datos son idénticas.");
}

TEST_F(NewTables, SqlServerTargetGetsItsIndexesBySql) {
  frm.cmbTipoBDAct.Text = "SQL Server";
  frm.cmbServerAct.Text = "SRV1";
  set({{"chkRepTableNew", 1}});
  const std::string report = run(model().build(), empty(Dialect::SqlServer).build());
  EXPECT_EQ(report.substr(0, 37), "TABLA NUEVA: Clientes   Crear: Ok.\r\n ");
  EXPECT_EQ(targetDb->statements(),
            std::vector<std::string>{
                "ALTER TABLE [Clientes] ADD CONSTRAINT [PK_Clientes] PRIMARY KEY ([Id]);"});
  EXPECT_NE(targetDb->find("Clientes")->def->Indexes().Find("PK_Clientes"), nullptr);
}

// SQL Server refuses a primary key on a nullable column: a key field that Access does not mark
// as required is created NOT NULL; the others keep the model's rule.
TEST_F(NewTables, KeyFieldsAreCreatedRequired) {
  frm.cmbTipoBDAct.Text = "SQL Server";
  frm.cmbServerAct.Text = "SRV1";
  set({{"chkRepTableNew", 1}});
  auto m = Builder(Dialect::Access)
               .table("Lineas").column("Pedido", 3).column("Linea", 2).text("Nota", 20)
               .index("PrimaryKey", {"Pedido", "Linea"}).primaryKey().build();
  run(m, empty(Dialect::SqlServer).build());
  EXPECT_EQ(frm.txtErr.Text, "");
  const auto& t = *targetDb->find("Lineas")->def;
  for (const char* key : {"Pedido", "Linea"})
    EXPECT_FALSE(t.Columns().Item(key).Property(platform::prop::Nullable).boolean()) << key;
  EXPECT_TRUE(t.Columns().Item("Nota").Property(platform::prop::Nullable).boolean());
}

TEST_F(NewTables, FieldsFollowTheOpenedTableOrder) {
  auto m = Builder(Dialect::Access).table("T").column("B", 3).column("A", 3).column("C", 3).build();
  EXPECT_EQ(run(m, empty().build()), "TABLA NUEVA: T   \r\n   B. Long   \r\n   A. Long   \r\n   C. Long   \r\n\r\n");
}

TEST_F(NewTables, FailedFieldStillCreatesTheRest) {
  set({{"chkRepTableNew", 1}});
  auto m = model().column("Raro", 3).withoutProperty(platform::prop::AutoIncrement).build();
  EXPECT_EQ(run(m, empty().build()),
            std::string("TABLA NUEVA: Clientes   Crear: ¡¡Error!!\r\n") +
                "   Id. Long   Crear: Ok.\r\n"
                "   Nombre. Texto(50)  0   Crear: Ok.\r\n"
                "   Raro. Long   Crear: ¡¡Error!!\r\n"
                "   Indice: 'PrimaryKey'   Crear: Ok.\r\n" + kPrimaryKeyBlock + "\r\n");
  EXPECT_EQ(frm.txtErr.Text,
            "Error creando campo 'Raro' en tabla 'Clientes'\r\n"
            "No se encontró el elemento en la colección que corresponde con el nombre o el "
            "ordinal pedido.\r\n\r\n"
            "Error creando tabla 'Clientes'\r\n\r\n\r\n");
  EXPECT_EQ(targetDb->find("Clientes")->def->Columns().Count(), 2);
}

TEST_F(NewTables, RefusedTableEndsBeforeTheIndexes) {
  set({{"chkRepTableNew", 1}});
  auto target = empty().build();
  target->refuseChange(1, Failure(-1, "Sin permiso."));
  EXPECT_EQ(run(model().build(), target),
            "TABLA NUEVA: Clientes   Crear: ¡¡Error!!\r\n"
            "   Id. Long   Crear: Ok.\r\n"
            "   Nombre. Texto(50)  0   Crear: Ok.\r\n\r\n");
  EXPECT_EQ(frm.txtErr.Text, "Error creando tabla 'Clientes'\r\nSin permiso.\r\n\r\n");
  EXPECT_EQ(targetDb->find("Clientes"), nullptr);
}

TEST_F(NewTables, FailedIndexMarksTheTable) {
  set({{"chkRepTableNew", 1}});
  auto target = empty().build();
  target->refuseChange(2, Failure(-1, "Índice rechazado."));
  const std::string report = run(model().build(), target);
  EXPECT_NE(report.find("   Indice: 'PrimaryKey'   Crear: ¡¡Error!!\r\n"), std::string::npos);
  EXPECT_EQ(report.rfind("TABLA NUEVA: Clientes   Crear: ¡¡Error!!\r\n", 0), 0u);
  EXPECT_EQ(frm.txtErr.Text,
            "Error creando índice 'PrimaryKey' en tabla 'Clientes'\r\nÍndice rechazado.\r\n\r\n"
            "Error creando tabla 'Clientes'\r\n\r\n\r\n");
}

TEST_F(NewTables, ViewOnlyInTheModelIsCreatedAsATable) {
  set({{"chkRepTableNew", 1}});
  auto m = Builder(Dialect::Access).view("Resumen").column("Total", 5).build();
  EXPECT_EQ(run(m, empty().build()), "CONSULTA NUEVA: Resumen   Crear: Ok.\r\n   Total. Doub   Crear: Ok.\r\n\r\n");
  EXPECT_EQ(targetDb->find("Resumen")->def->Type, "TABLE");
}

}  // namespace
}  // namespace brenik::test
