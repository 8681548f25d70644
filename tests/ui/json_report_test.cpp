// brenik-compara --formato=json: the same entries as the text report, in its order, with both
// sides' values and the repairs' outcomes, conforming to docs/informe.schema.json.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/memory/Builder.h"
#include "ui/ComparaFixture.h"
#include "ui/SchemaCheck.h"

namespace brenik::test {
namespace {

using memory::Builder;
using memory::Dialect;
namespace adType = platform::adType;

json schema() {
  std::ifstream in(BRENIK_SCHEMA);
  return json::parse(in);
}

// The model: Spanish names, so that the JSON carries them as UTF-8.
std::shared_ptr<memory::Database> companiasModelo() {
  return Builder(Dialect::Access)
      .table("Compañías").column("Id", adType::Integer).notNull()
      .text("Nombre", 50).zeroLength(true)
      .column("Año", adType::Integer)
      .text("País", 20).defaultValue(Value("'ES'"))
      .text("Teléfono", 20)
      .index("PrimaryKey", {"Id"}).primaryKey().unique()
      .index("Índice", {"Nombre"}).unique()
      .index("IdxAño", {"Año"})
      .table("Pedidos").column("Id", adType::Integer).notNull()
      .column("IdCompañía", adType::Integer)
      .index("PrimaryKey", {"Id"}).primaryKey().unique()
      .foreignKey("CompañíasPedidos", "Compañías", {{"IdCompañía", "Id"}})
      .foreignKey("PedidosModif", "Compañías", {{"IdCompañía", "Id"}}, 0, platform::adRICascade)
      .table("Igual").column("Id", adType::Integer)
      .table("Nueva").column("Id", adType::Integer).notNull().text("Texto", 10)
      .index("PrimaryKey", {"Id"}).primaryKey().unique()
      .build();
}

// The target: one of each kind of difference.
std::shared_ptr<memory::Database> companiasDestino() {
  return Builder(Dialect::Access)
      .table("Compañías").column("Id", adType::Integer).notNull()
      .text("Nombre", 50).zeroLength(false)
      .column("Año", adType::SmallInt)
      .text("País", 20)
      .text("Viejo", 10)
      .index("PrimaryKey", {"Id"}).primaryKey().unique()
      .index("Índice", {"Nombre"})
      .index("IdxViejo", {"Id", "Nombre"})
      .table("Pedidos").column("Id", adType::Integer).notNull()
      .column("IdCompañía", adType::Integer)
      .index("PrimaryKey", {"Id"}).primaryKey().unique()
      .foreignKey("PedidosModif", "Compañías", {{"IdCompañía", "Id"}})
      .foreignKey("PedidosViejo", "Compañías", {{"IdCompañía", "Id"}})
      .table("Igual").column("Id", adType::Integer)
      .table("Sobra").column("Id", adType::Integer)
      .build();
}

// Every difference looked for, every repair ticked.
const std::vector<std::string> kAll = {
    "--set=chkOculta=0",       "--set=chkMCeroSN=0",      "--set=chkDef=1",
    "--set=chkRepTableNew=1",  "--set=chkRepTableElim=1", "--set=chkRepFldNew=1",
    "--set=chkRepFldElim=1",   "--set=chkRepFldModif=1",  "--set=chkRepIdxNuevos=1",
    "--set=chkRepIdxElim=1",   "--set=chkRepIdxModif=1",  "--set=chkRepRelNuevas=1",
    "--set=chkRepRelElim=1",   "--set=chkRepRelModif=1",  "--set=chkRepDef=1",
    "--set=chkRepCeroSN=1"};

// The lines of a text report that begin an entry: not the description blocks under index and
// relation lines (indented six blanks), not the empty lines.
std::vector<std::string> entryLines(const std::string& report) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.rfind("      ", 0) != 0) lines.push_back(line);
  return lines;
}

class JsonReport : public Compara {
 protected:
  // The first change the target is asked for (the copy of Nombre's zero-length rule) is refused.
  std::shared_ptr<memory::Database> refusingTarget() {
    auto t = companiasDestino();
    t->refuseChange(1, Failure(-1, "bloqueada"));
    return t;
  }
};

struct Expected {
  const char *tabla, *tipo, *objeto, *resultado;  // resultado nullptr: none
};

TEST_F(JsonReport, EveryKindOfEntryWithItsOutcomeInTheTextReportsOrder) {
  std::vector<std::string> jsonArgs = kAll;
  jsonArgs.push_back("--formato=json");
  EXPECT_EQ(compare(companiasModelo(), refusingTarget(), jsonArgs), cli::kReparacionFallida)
      << err.str();
  EXPECT_EQ(err.str(), "");  // the error log is in the document
  const std::string document = out.str();
  const json report = json::parse(document);

  EXPECT_EQ(compare(companiasModelo(), refusingTarget(), kAll), cli::kReparacionFallida);
  const std::vector<std::string> text = entryLines(out.str());

  EXPECT_EQ(conformance(schema(), report), std::vector<std::string>{});
  EXPECT_EQ(report["estado"], cli::kReparacionFallida);
  EXPECT_EQ(report["modelo"], json({{"tipo", "Access"}, {"nombre", modelo}}));

  const Expected expected[] = {
      {"Compañías", "tabla_comparada", "Compañías", nullptr},
      {"Compañías", "campo_modificado", "Nombre", "Modificar: Ok."},
      {"Compañías", "campo_modificado", "Año", "Modificar: Ok."},
      {"Compañías", "campo_valor_defecto", "País", nullptr},
      {"Compañías", "campo_nuevo", "Teléfono", "Crear: Ok."},
      {"Compañías", "campo_eliminado", "Viejo", "Eliminar: Ok."},
      {"Compañías", "indice_modificado", "Índice", "Modificar: Ok."},
      {"Compañías", "indice_nuevo", "IdxAño", "Crear: Ok."},
      {"Compañías", "indice_eliminado", "IdxViejo", "Eliminar: Ok."},
      {"Pedidos", "tabla_comparada", "Pedidos", nullptr},
      {"Pedidos", "relacion_nueva", "CompañíasPedidos", "Crear: Ok."},
      {"Pedidos", "relacion_modificada", "PedidosModif", "Modificar: Ok."},
      {"Pedidos", "relacion_eliminada", "PedidosViejo", "Eliminar: Ok."},
      {"Igual", "tabla_comparada", "Igual", nullptr},
      {"Nueva", "tabla_nueva", "Nueva", "Crear: Ok."},
      {"Nueva", "campo_tabla_nueva", "Id", "Crear: Ok."},
      {"Nueva", "campo_tabla_nueva", "Texto", "Crear: Ok."},
      {"Nueva", "indice_tabla_nueva", "PrimaryKey", "Crear: Ok."},
      {"Sobra", "tabla_eliminada", "Sobra", "Eliminar: Ok."},
  };
  const json& entries = report["entradas"];
  ASSERT_EQ(entries.size(), std::size(expected)) << document;
  ASSERT_EQ(text.size(), entries.size()) << out.str();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const json& e = entries[i];
    const Expected& x = expected[i];
    SCOPED_TRACE(e.dump());
    EXPECT_EQ(e["tabla"], x.tabla);
    EXPECT_EQ(e["tipo"], x.tipo);
    EXPECT_EQ(e["objeto"], x.objeto);
    EXPECT_EQ(e["resultado"], x.resultado ? json(x.resultado) : json(nullptr));
    EXPECT_EQ(e["linea"], text[i]);
  }

  // Both sides' values, the target's as it was before the repair.
  const auto props = [&](std::size_t i) { return entries[i]["propiedades"]; };
  EXPECT_EQ(props(1)["CeroSN"],
            json({{"modelo", true},
                  {"actualizar", false},
                  {"resultado", "Modificar: ¡¡Error!!"}}));
  EXPECT_EQ(props(2)["Tipo"], json({{"modelo", adType::Integer},
                                    {"actualizar", adType::SmallInt},
                                    {"modelo_nombre", "adInteger"},
                                    {"actualizar_nombre", "adSmallInt"}}));
  EXPECT_EQ(props(3)["Defecto"],
            json({{"modelo", "'ES'"}, {"actualizar", ""}, {"resultado", "Modificar: Ok."}}));
  EXPECT_EQ(props(4)["Tamaño"], json({{"modelo", 20}, {"actualizar", nullptr}}));
  EXPECT_EQ(props(5)["Tamaño"], json({{"modelo", nullptr}, {"actualizar", 10}}));
  EXPECT_EQ(props(6)["Unique"], json({{"modelo", true}, {"actualizar", false}}));
  EXPECT_EQ(props(8)["Campos"], json({{"modelo", nullptr}, {"actualizar", {"Id", "Nombre"}}}));
  EXPECT_EQ(props(10)["Tabla Origen"], json({{"modelo", "Compañías"}, {"actualizar", nullptr}}));
  EXPECT_EQ(props(11)["Regla de eliminación"], json({{"modelo", platform::adRICascade},
                                                    {"actualizar", platform::adRINone},
                                                    {"modelo_nombre", "adRICascade"},
                                                    {"actualizar_nombre", "adRINone"}}));
  EXPECT_EQ(props(10)["Tipo"], json({{"modelo", platform::adKeyForeign},
                                    {"actualizar", nullptr},
                                    {"modelo_nombre", "adKeyForeign"},
                                    {"actualizar_nombre", nullptr}}));

  EXPECT_EQ(report["errores"],
            json::array({{{"mensaje", "Error modificando campo 'Nombre' en tabla 'Compañías'"},
                          {"descripcion", "bloqueada"}}}));
  // UTF-8 as it is, not escaped.
  EXPECT_NE(document.find("\"objeto\": \"Compañías\""), std::string::npos);
}

TEST_F(JsonReport, ADryRunSaysGuionAndStoppingAtTheVersionsStillWritesTheDocument) {
  const auto model = [] {
    return Builder(Dialect::Access).table("Clientes").column("Id", 3).build();
  };
  const auto target = [] {
    return Builder(Dialect::Access).table("Clientes").column("Id", 3)
        .table("Extra").column("x", 3).build();
  };
  EXPECT_EQ(compare(model(), target(),
                    {"--formato=json", "--guion=" + dir.file("g.sql", false), "--set",
                     "chkRepTableElim=1"}),
            cli::kDiferencias);
  json report = json::parse(out.str());
  ASSERT_EQ(report["entradas"].size(), 1u);
  EXPECT_EQ(report["entradas"][0]["resultado"], "Eliminar: Guion");
  EXPECT_EQ(report["entradas"][0]["linea"], "TABLA Eliminada: Extra   Eliminar: Guion");

  auto versioned = [](Builder b, const char* v) {
    return b.table("Constantes").text("Version", 10).row({v}).build();
  };
  EXPECT_EQ(compare(versioned(Builder(Dialect::Access), "2.0"),
                    versioned(Builder(Dialect::Access), "1.0"), {"--formato=json"}),
            cli::kDetenida);
  report = json::parse(out.str());
  EXPECT_EQ(report["estado"], cli::kDetenida);
  EXPECT_EQ(report["entradas"], json::array());
  EXPECT_EQ(conformance(schema(), report), std::vector<std::string>{});
}

// A driver's message in another code page: the document stays valid UTF-8.
TEST_F(JsonReport, BytesThatAreNotUtf8AreReplaced) {
  auto target = Builder(Dialect::Access).table("Clientes").column("Id", 3)
                    .table("Extra").column("x", 3).build();
  target->refuseChange(1, Failure(-1, "tabla bloqueada por el usuario Jos\xe9"));
  EXPECT_EQ(compare(Builder(Dialect::Access).table("Clientes").column("Id", 3).build(), target,
                    {"--formato=json", "--set", "chkRepTableElim=1"}),
            cli::kReparacionFallida);
  const json report = json::parse(out.str());
  EXPECT_EQ(report["errores"][0]["descripcion"], "tabla bloqueada por el usuario Jos\uFFFD");
}

// The pairs of a description block ("'Pedidos.Num' -> 'Líneas.Pedido'"), or the quoted fields of
// an index's "Campos" line, under the report line that names `object`.
std::vector<std::string> blockFields(const std::string& report, const std::string& object,
                                     bool related) {
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line) && line.find("'" + object + "'") == std::string::npos) {}
  std::vector<std::string> fields;
  while (std::getline(in, line) && line.rfind("      ", 0) == 0) {
    if (line.find("Campos       :") != std::string::npos) {  // an index: 'a'  'b'
      for (auto q = line.find('\''); q != std::string::npos; q = line.find('\'', q + 1)) {
        const auto end = line.find('\'', q + 1);
        fields.push_back(line.substr(q + 1, end - q - 1));
        q = end;
      }
    }
    const auto arrow = line.find("' -> '");
    if (arrow == std::string::npos) continue;
    const std::string side = related ? line.substr(0, arrow) : line.substr(arrow + 6);
    fields.push_back(side.substr(side.find('.') + 1, side.find('\'', side.find('.')) - side.find('.') - 1));
  }
  return fields;
}

// Every field of a two-field index and relation, in order, for both sides; rules by name.
TEST_F(JsonReport, TwoFieldIndexesAndRelationsCarryEveryField) {
  const auto db = [](bool model) {
    return Builder(Dialect::Access)
        .table("Pedidos").column("Num", adType::Integer).column("Prod", adType::Integer)
        .column("Otro", adType::Integer)
        .index("PrimaryKey", {"Num", "Prod"}).primaryKey().unique()
        .table("Líneas").column("Pedido", adType::Integer).column("Producto", adType::Integer)
        .column("Cantidad", adType::Integer)
        .index("PorPedido", {"Pedido", model ? "Producto" : "Cantidad"})
        .foreignKey("LíneasPedidos", "Pedidos",
                    {{"Pedido", "Num"}, {model ? "Producto" : "Cantidad", model ? "Prod" : "Otro"}},
                    model ? platform::adRICascade : platform::adRINone)
        .build();
  };
  EXPECT_EQ(compare(db(true), db(false), {"--formato=json"}), cli::kDiferencias) << err.str();
  const json report = json::parse(out.str());
  EXPECT_EQ(conformance(schema(), report), std::vector<std::string>{});
  EXPECT_EQ(compare(db(true), db(false)), cli::kDiferencias);
  const std::string text = out.str();

  std::map<std::string, json> byObject;
  for (const json& e : report["entradas"]) byObject[e["objeto"]] = e["propiedades"];
  const json& index = byObject["PorPedido"];
  EXPECT_EQ(index["Campos"]["modelo"], json(blockFields(text, "PorPedido", false)));
  EXPECT_EQ(index["Campos"], json({{"modelo", {"Pedido", "Producto"}},
                                   {"actualizar", {"Pedido", "Cantidad"}}}));
  const json& relation = byObject["LíneasPedidos"];
  EXPECT_EQ(relation["Campos"]["modelo"], json(blockFields(text, "LíneasPedidos", false)));
  EXPECT_EQ(relation["Campos relacionados"]["modelo"],
            json(blockFields(text, "LíneasPedidos", true)));
  EXPECT_EQ(relation["Campos"], json({{"modelo", {"Pedido", "Producto"}},
                                      {"actualizar", {"Pedido", "Cantidad"}}}));
  EXPECT_EQ(relation["Campos relacionados"],
            json({{"modelo", {"Num", "Prod"}}, {"actualizar", {"Num", "Otro"}}}));
  EXPECT_EQ(relation["Regla de actualización"]["modelo_nombre"], "adRICascade");
  EXPECT_EQ(relation["Regla de actualización"]["actualizar_nombre"], "adRINone");
}

// Views and a change of index name: an Access model against a SQL Server target.
TEST_F(JsonReport, ViewsAndARenamedIndex) {
  auto target = Builder(Dialect::SqlServer).table("Clientes").column("Id", 3)
                    .index("IDX_Viejo", {"Id"}).view("VistaVieja").build();
  server.add("Ventas", target);
  server.add(modelo, Builder(Dialect::Access).table("Clientes").column("Id", 3)
                         .index("PorId", {"Id"}).view("VistaNueva").build());
  EXPECT_EQ(run({"--formato=json", "--tipo-actualizar=sqlserver", "--servidor-actualizar=SRV1",
                 "--set", "chkCambioNombre=0", modelo, "Ventas"}),
            cli::kDiferencias)
      << err.str();
  const json report = json::parse(out.str());
  EXPECT_EQ(conformance(schema(), report), std::vector<std::string>{});
  std::vector<std::string> kinds;
  for (const json& e : report["entradas"]) kinds.push_back(e["tipo"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"tabla_comparada", "indice_cambio_nombre",
                                             "consulta_nueva", "consulta_eliminada"}))
      << report.dump(2);
  EXPECT_EQ(report["entradas"][1]["propiedades"]["Nombre"],
            json({{"modelo", "PorId"}, {"actualizar", "IDX_Viejo"}}));
  EXPECT_EQ(report["actualizar"], json({{"tipo", "SQL Server"}, {"nombre", "Ventas"}}));
}

TEST(SchemaCheck, FindsAMissingFieldAndAnUnknownKind) {
  json entry = {{"tabla", "T"}, {"tipo", "campo_raro"}, {"objeto", "c"},
                {"propiedades", json::object()}, {"linea", "x"}};
  const json s = schema();
  std::vector<std::string> faults;
  conform(s, s["$defs"]["entrada"], entry, "", faults);
  EXPECT_EQ(faults, (std::vector<std::string>{": lacks \"resultado\"",
                                              "/tipo: \"campo_raro\" not in the enum"}));
}

}  // namespace
}  // namespace brenik::test
