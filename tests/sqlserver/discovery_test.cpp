// Server and database discovery from the FreeTDS and ODBC configuration the sandbox writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "OdbcSandbox.h"
#include "connect/vdSQLServer.h"
#include "platform/sqlserver/Servers.h"
#include "support/ScriptedDialogs.h"

namespace brenik::test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class Discovery : public ::testing::Test {
 protected:
  Discovery() : frm(dialogs) { OdbcSandbox::get(); }
  ScriptedDialogs dialogs;
  ui::WindowState frm;
};

TEST_F(Discovery, FreeTdsSectionsInTheOrderFreeTdsReadsThem) {
  const auto files = sqlserver::freeTdsFiles();
  ASSERT_GE(files.size(), 2u);
  EXPECT_EQ(files[0], OdbcSandbox::get().freeTdsConf());
  EXPECT_EQ(files[1], OdbcSandbox::get().homeFreeTdsConf());
  // [global] is not a server; [srv1] in the second file is the SRV1 of the first.
  EXPECT_THAT(sqlserver::freeTdsSections({files[0], files[1], "/no/such/file"}),
              ElementsAre("SRV1", "Almacen", "Oficina"));
}

TEST_F(Discovery, SectionsThatSpeakTds50AreNotSqlServers) {
  const std::string folder = OdbcSandbox::get().folder();
  // Debian's stock sample, and a [global] that makes every section without its own version
  // a Sybase one.
  std::ofstream(folder + "/muestra.conf")
      << "[global]\n\ttds version = auto\n[egServer50]\n\thost = symachine.domain.com\n"
         "\tport = 5000\n\ttds version = 5.0\n[egServer73]\n\thost = ntmachine.domain.com\n"
         "\ttds version = 7.3\n[Propio]\n\thost = 127.0.0.1\n";
  std::ofstream(folder + "/sybase.conf")
      << "[global]\n  TDS_Version=5.0\n[Viejo]\n\thost = h\n[Nuevo]\n\ttds  version = 7.4\n";
  EXPECT_THAT(sqlserver::freeTdsSections({folder + "/muestra.conf"}),
              ElementsAre("egServer73", "Propio"));
  EXPECT_THAT(sqlserver::freeTdsSections({folder + "/sybase.conf"}), ElementsAre("Nuevo"));
}

TEST_F(Discovery, ServerListHoldsFreeTdsServersThenSqlServerDataSources) {
  ui::ComboBox cmb;
  cmb.AddItem("antiguo");
  CargaServidores(cmb);
  ASSERT_GE(cmb.Items.size(), 5u);
  EXPECT_THAT(std::vector<std::string>(cmb.Items.begin(), cmb.Items.begin() + 3),
              ElementsAre("SRV1", "Almacen", "Oficina"));
  // User data sources come before system ones; SQLite ones are not SQL Servers.
  EXPECT_THAT(std::vector<std::string>(cmb.Items.end() - 2, cmb.Items.end()),
              ElementsAre("Contabilidad", "Ventas2019"));
  for (const char* absent : {"antiguo", "global", "Pruebas", "Hojas"})
    EXPECT_EQ(std::count(cmb.Items.begin(), cmb.Items.end(), absent), 0) << absent;
}

TEST_F(Discovery, EmptyServerLeavesTheDatabaseListAlone) {
  ui::ComboBox cmb;
  cmb.AddItem("Ventas");
  CargaBBDD(frm, cmb, "", "sa", "x");
  EXPECT_THAT(cmb.Items, ElementsAre("Ventas"));
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Discovery, DatabasesOfAServer) {
  REQUIRE_SQLITE_ODBC();
  ui::ComboBox cmb;
  cmb.Sorted = true;
  cmb.AddItem("anterior");
  CargaBBDD(frm, cmb, "Pruebas", "", "ignorada");
  EXPECT_THAT(cmb.Items, UnorderedElementsAre("Compras", "master", "Ventas"));
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Discovery, ServerThatDoesNotAnswerEmptiesTheListAndSaysSo) {
  REQUIRE_FREETDS();
  ui::ComboBox cmb;
  cmb.AddItem("anterior");
  CargaBBDD(frm, cmb, "127.0.0.1," + std::to_string(closedPort()), "sa", "Secreto#2024");
  EXPECT_TRUE(cmb.Items.empty());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].rfind("CargaBBDD: [FreeTDS][SQL Server]", 0), 0u)
      << dialogs.messages[0];
  EXPECT_EQ(dialogs.messages[0].find("Secreto"), std::string::npos);
}

}  // namespace
}  // namespace brenik::test
