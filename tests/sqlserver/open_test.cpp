// Opening a SQL Server side through the window's opening routine.
#include <gtest/gtest.h>

#include <chrono>

#include "SqlServerSide.h"

namespace brenik::test {
namespace {

class Open : public SqlServerSide {};

TEST_F(Open, ServerThatDoesNotAnswerFailsWithTheDriversDescriptionAndNumber) {
  REQUIRE_FREETDS();
  const std::string server = "127.0.0.1," + std::to_string(closedPort());
  for (const char* user : {"sa", ""}) {
    dialogs.messages.clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(open("Ventas", server, user, "Secreto#2024"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const std::string& m = dialogs.messages[0];
    EXPECT_EQ(m.rfind("Error al abrir BD SQLServer, [FreeTDS][SQL Server]", 0), 0u) << m;
    EXPECT_EQ(m.substr(m.size() - 6), " 20009") << m;
    EXPECT_EQ(m.find("Secreto"), std::string::npos);
    EXPECT_NE(cn.State(), platform::adStateOpen);
  }
}

TEST_F(Open, DataSourceOfTheServersNameIsUsed) {
  REQUIRE_SQLITE_ODBC();
  const std::string path = OdbcSandbox::get().newDatabase({"CREATE TABLE [A] ([x] int NULL)"});
  ASSERT_TRUE(open(path));
  EXPECT_EQ(cn.State(), platform::adStateOpen);
  // Opening again closes the open connection first.
  ASSERT_TRUE(open(path));
  EXPECT_EQ(table("A").Columns().Count(), 1);
  EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace brenik::test
