// brenik-compara --ejecutar: a script's statements run on the target in order, each on its own,
// up to the first that fails.
#include <gtest/gtest.h>

#include <fstream>

#include "app/Ejecuta.h"
#include "platform/memory/Builder.h"
#include "ui/ComparaFixture.h"

namespace brenik::test {
namespace {

using memory::Builder;
using memory::Dialect;

TEST(SplitScript, StatementsWithTheLineTheyStartOn) {
  struct Case {
    const char* name;
    const char* text;
    bool tsql;
    std::vector<std::pair<std::string, int>> statements;
  } cases[] = {
      {"jet", "ALTER TABLE t ADD COLUMN a long;\nALTER TABLE t DROP COLUMN b;\n", false,
       {{"ALTER TABLE t ADD COLUMN a long", 1}, {"ALTER TABLE t DROP COLUMN b", 2}}},
      {"jet quotes, brackets and dates keep their ;",
       "ALTER TABLE [a;b] ADD COLUMN c text(5) DEFAULT \"x;y\";\n\n"
       "ALTER TABLE t ALTER COLUMN d SET DEFAULT 'it''s; ok';ALTER TABLE t ALTER COLUMN e SET "
       "DEFAULT #1/2/2003#",
       false,
       {{"ALTER TABLE [a;b] ADD COLUMN c text(5) DEFAULT \"x;y\"", 1},
        {"ALTER TABLE t ALTER COLUMN d SET DEFAULT 'it''s; ok'", 3},
        {"ALTER TABLE t ALTER COLUMN e SET DEFAULT #1/2/2003#", 3}}},
      {"jet blank statements", " ;\n;\n  DROP TABLE x  \n", false, {{"DROP TABLE x", 3}}},
      {"tsql batches",
       "SET XACT_ABORT ON\nGO\nBEGIN TRANSACTION\nALTER TABLE t ADD a int;\nCOMMIT TRANSACTION\n"
       " go \r\nSELECT 1",
       true,
       {{"SET XACT_ABORT ON", 1},
        {"BEGIN TRANSACTION\nALTER TABLE t ADD a int;\nCOMMIT TRANSACTION", 3},
        {"SELECT 1", 7}}},
      {"tsql GO inside a line is no separator", "SELECT 'GO'\nGO\nGO\n", true,
       {{"SELECT 'GO'", 1}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<std::pair<std::string, int>> got;
    for (const auto& s : cli::splitScript(k.text, k.tsql)) got.emplace_back(s.text, s.line);
    EXPECT_EQ(got, k.statements);
  }
}

class Ejecutar : public Compara {
 protected:
  std::string script(const std::string& text) {
    const std::string path = dir.file("guion.sql", false);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(Ejecutar, RunsEachStatementInOrderAndStopsAtTheFirstThatFails) {
  auto target = Builder(Dialect::Access).table("Clientes").column("Id", 3).build();
  server.add(destino, target);
  const std::string file = script(
      "ALTER TABLE [Clientes] ADD COLUMN [Correo; x] text(40);\n"
      "ALTER TABLE [Nadie] ADD COLUMN [y] long;\n"
      "ALTER TABLE [Clientes] ADD COLUMN [z] long;\n");
  EXPECT_EQ(run({"--ejecutar=" + file, destino}), cli::kInstruccionFallida);
  EXPECT_EQ(out.str(), "Ok 1/3: ALTER TABLE [Clientes] ADD COLUMN [Correo; x] text(40)\n");
  EXPECT_NE(err.str().find("la instrucción 2 de 3 (línea 2) falló"), std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("hechas 1 de 3"), std::string::npos) << err.str();
  const auto* clientes = target->find("Clientes");
  ASSERT_NE(clientes, nullptr);
  EXPECT_NE(clientes->def->Columns().Find("Correo; x"), nullptr);
  EXPECT_EQ(clientes->def->Columns().Find("z"), nullptr);

  EXPECT_EQ(run({"--ejecutar=" + script("ALTER TABLE Clientes ADD COLUMN z long;"), destino}),
            cli::kEjecutada);
  EXPECT_EQ(out.str(), "Ok 1/1: ALTER TABLE Clientes ADD COLUMN z long\n");
}

TEST_F(Ejecutar, WhatCannotStartIsRefusedBeforeAnythingRuns) {
  server.add(destino, Builder(Dialect::Access).table("Clientes").column("Id", 3).build());
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--ejecutar=/no/existe.sql", "@a"}, "no se puede leer el fichero de instrucciones"},
      {{"--ejecutar=@vacio", "@a"}, "no tiene ninguna instrucción"},
      {{"--ejecutar=@guion", "/no/existe.mdb"}, "no se puede abrir el fichero '/no/existe.mdb'"},
      {{"--ejecutar=@guion", "@a", "@a"}, "una sola base de datos"},
      {{"--ejecutar=@guion", "--set", "chkRepFldNew=1", "@a"}, "no admite"},
  };
  const std::string vacio = script(" ;\n");
  const std::string guion = dir.file("otro.sql", false);
  std::ofstream(guion) << "ALTER TABLE Clientes DROP COLUMN Id;";
  for (const Case& k : cases) {
    std::vector<std::string> args;
    for (std::string a : k.args) {
      for (const auto& [mark, value] :
           {std::pair<std::string, std::string>{"@a", destino}, {"@vacio", vacio}, {"@guion", guion}})
        if (const auto at = a.find(mark); at != std::string::npos) a.replace(at, mark.size(), value);
      args.push_back(a);
    }
    SCOPED_TRACE(k.says);
    EXPECT_EQ(run(args), cli::kNoRealizada);
    EXPECT_NE(err.str().find(k.says), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
  }
  EXPECT_NE(server.get(destino)->find("Clientes")->def->Columns().Find("Id"), nullptr);
}

}  // namespace
}  // namespace brenik::test
