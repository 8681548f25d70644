#include <gtest/gtest.h>

#include "connect/Conexion.h"
#include "platform/Connection.h"
#include "platform/sqlserver/ConnectionMap.h"

namespace brenik {
namespace {

using platform::ConnectionText;
using sqlserver::mapConnection;

TEST(GetConString, TextsAsTheProgramWritesThem) {
  struct Case {
    const char* db;
    const char* server;
    const char* user;
    const char* password;
    const char* expected;
  } cases[] = {
      {"Ventas", "SRV1", "", "",
       "Provider=SQLNCLI;Server=SRV1;Database=Ventas;"
       "DataTypeCompatibility=80;Integrated Security=SSPI;"},
      // A typed password without a user: integrated login, no password in the text.
      {"Ventas", "SRV1", "", "clave",
       "Provider=SQLNCLI;Server=SRV1;Database=Ventas;"
       "DataTypeCompatibility=80;Integrated Security=SSPI;"},
      {"Ventas", "SRV1\\SQLEXPRESS", "sa", "",
       "Provider=SQLNCLI;Server=SRV1\\SQLEXPRESS;"
       "Database=Ventas;DataTypeCompatibility=80;"
       "User ID=sa;Password=;"},
      {"Ventas", "", "sa", "x",
       "Provider=SQLNCLI;Server=;Database=Ventas;"
       "DataTypeCompatibility=80;User ID=sa;Password=x;"},
      {"Ventas", "srv,1433", "sa", "a=b",
       "Provider=SQLNCLI;Server=srv,1433;Database=Ventas;"
       "DataTypeCompatibility=80;User ID=sa;Password=a=b;"},
      // Values that would end the attribute go in braces.
      {"Ventas", "SRV1", "sa", "x;Database=master",
       "Provider=SQLNCLI;Server=SRV1;"
       "Database=Ventas;DataTypeCompatibility=80;"
       "User ID=sa;Password={x;Database=master};"},
      {"Ventas", "SRV1", "sa", "a}b;c",
       "Provider=SQLNCLI;Server=SRV1;Database=Ventas;"
       "DataTypeCompatibility=80;User ID=sa;"
       "Password={a}}b;c};"},
      {"Mi;BD", "SRV1", "", "",
       "Provider=SQLNCLI;Server=SRV1;Database={Mi;BD};"
       "DataTypeCompatibility=80;Integrated Security=SSPI;"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(getConString(c.db, c.server, c.user, c.password), c.expected) << c.password;
}

TEST(GetConString, EveryValueReadsBackUnchanged) {
  for (const std::string password : {"plain", "x;Database=master", "a}b;c", "{x}", "}}", " pad ",
                                     "\"quoted\"", "'single'", ";", ""}) {
    const ConnectionText text(getConString("Ventas", "SRV1", "sa", password));
    EXPECT_EQ(text.get("Password"), password);
    EXPECT_EQ(text.get("Database"), "Ventas") << password;
    EXPECT_EQ(text.get("User ID"), "sa") << password;
  }
}

class MapConnection : public ::testing::Test {
 protected:
  std::string odbc(const std::string& server, const std::string& user = "sa",
                   const std::string& password = "clave") {
    return mapConnection(ConnectionText(getConString("Ventas", server, user, password)), machine)
        .text;
  }

  sqlserver::Machine machine{{{"Pruebas", "SQLite3", "/usr/lib/odbc/libsqlite3odbc.so"},
                              {"Central", "FreeTDS", "/usr/lib/odbc/libtdsodbc.so"}},
                             {"SRV1", "Almacen"},
                             "FreeTDS"};
};

TEST_F(MapConnection, ServerFormsAndDataSources) {
  struct Case {
    const char* server;
    const char* expected;
  } cases[] = {
      {"SRV1",
       "Driver=FreeTDS;Servername=SRV1;ClientCharset=UTF-8;Database=Ventas;UID=sa;"
       "PWD=clave;"},
      {"almacen",
       "Driver=FreeTDS;Servername=Almacen;ClientCharset=UTF-8;Database=Ventas;"
       "UID=sa;PWD=clave;"},
      {"db.example.com,1533",
       "Driver=FreeTDS;Server=db.example.com;Port=1533;"
       "ClientCharset=UTF-8;Database=Ventas;UID=sa;PWD=clave;"},
      {"db\\SQLEXPRESS",
       "Driver=FreeTDS;Server=db\\SQLEXPRESS;ClientCharset=UTF-8;"
       "Database=Ventas;UID=sa;PWD=clave;"},
      {"10.0.0.7",
       "Driver=FreeTDS;Server=10.0.0.7;ClientCharset=UTF-8;Database=Ventas;"
       "UID=sa;PWD=clave;"},
      {"", "Driver=FreeTDS;Server=;ClientCharset=UTF-8;Database=Ventas;UID=sa;PWD=clave;"},
      // A data source of that name wins; only FreeTDS ones are told the character set.
      {"pruebas", "DSN=Pruebas;Database=Ventas;UID=sa;PWD=clave;"},
      {"Central", "DSN=Central;ClientCharset=UTF-8;Database=Ventas;UID=sa;PWD=clave;"},
  };
  for (const auto& c : cases) EXPECT_EQ(odbc(c.server), c.expected) << c.server;
}

TEST_F(MapConnection, NamedInstanceGoesToThePortItsBrowserGives) {
  const auto browser = [](const std::string& host, const std::string& instance) {
    EXPECT_EQ(host, "db");
    EXPECT_EQ(instance, "SQLEXPRESS");
    return std::optional<int>(1533);
  };
  EXPECT_EQ(mapConnection(ConnectionText(getConString("Ventas", "db\\SQLEXPRESS", "sa", "x")),
                          machine, browser)
                .text,
            "Driver=FreeTDS;Server=db;Port=1533;ClientCharset=UTF-8;Database=Ventas;UID=sa;PWD=x;");
}

TEST_F(MapConnection, IntegratedLoginLeavesThePasswordOut) {
  const auto target =
      mapConnection(ConnectionText(getConString("Ventas", "SRV1", "", "ignorada")), machine);
  EXPECT_EQ(target.text,
            "Driver=FreeTDS;Servername=SRV1;ClientCharset=UTF-8;Database=Ventas;"
            "Trusted_Connection=Yes;");
  EXPECT_EQ(target.secret, "");
}

TEST_F(MapConnection, PasswordCannotAddAttributes) {
  const auto target = mapConnection(
      ConnectionText(getConString("Ventas", "SRV1", "sa", "x};Servername=otro;PWD={y")), machine);
  EXPECT_EQ(target.text,
            "Driver=FreeTDS;Servername=SRV1;ClientCharset=UTF-8;Database=Ventas;UID=sa;"
            "PWD={x}};Servername=otro;PWD={y};");
  EXPECT_EQ(target.secret, "x};Servername=otro;PWD={y");
}

}  // namespace
}  // namespace brenik
