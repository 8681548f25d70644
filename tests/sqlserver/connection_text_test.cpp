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
       "Driver=FreeTDS;Servername=SRV1;TDS_Version=7.4;ClientCharset=UTF-8;Database=Ventas;"
       "UID=sa;PWD=clave;"},
      {"almacen",
       "Driver=FreeTDS;Servername=Almacen;TDS_Version=7.4;ClientCharset=UTF-8;Database=Ventas;"
       "UID=sa;PWD=clave;"},
      {"db.example.com,1533",
       "Driver=FreeTDS;Server=db.example.com;Port=1533;"
       "TDS_Version=7.4;ClientCharset=UTF-8;Database=Ventas;UID=sa;PWD=clave;"},
      {"db\\SQLEXPRESS",
       "Driver=FreeTDS;Server=db\\SQLEXPRESS;TDS_Version=7.4;ClientCharset=UTF-8;"
       "Database=Ventas;UID=sa;PWD=clave;"},
      {"10.0.0.7",
       "Driver=FreeTDS;Server=10.0.0.7;TDS_Version=7.4;ClientCharset=UTF-8;Database=Ventas;"
       "UID=sa;PWD=clave;"},
      {"",
       "Driver=FreeTDS;Server=;TDS_Version=7.4;ClientCharset=UTF-8;Database=Ventas;UID=sa;PWD="
       "clave;"},
      // A data source of that name wins; only FreeTDS ones are told the character set.
      {"pruebas", "DSN=Pruebas;Database=Ventas;UID=sa;PWD=clave;"},
      {"Central",
       "DSN=Central;TDS_Version=7.4;ClientCharset=UTF-8;Database=Ventas;UID=sa;PWD=clave;"},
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
            "Driver=FreeTDS;Server=db;Port=1533;TDS_Version=7.4;ClientCharset=UTF-8;Database="
            "Ventas;UID=sa;PWD=x;");
}

TEST_F(MapConnection, IntegratedLoginLeavesThePasswordOut) {
  const auto target =
      mapConnection(ConnectionText(getConString("Ventas", "SRV1", "", "ignorada")), machine);
  EXPECT_EQ(target.text,
            "Driver=FreeTDS;Servername=SRV1;TDS_Version=7.4;ClientCharset=UTF-8;Database=Ventas;"
            "Trusted_Connection=Yes;");
  EXPECT_EQ(target.secret, "");
}

TEST_F(MapConnection, ValuesQuotedAsTheDriverReadsThem) {
  struct Case {
    const char* server;
    const char* password;
    const char* pwd;  // as it appears in the ODBC text; null when refused
  } cases[] = {
      // FreeTDS: braces end at "};" and "}}" is not undoubled; the driver manager ends them
      // at a single "}". A "}" is safe only outside braces.
      {"SRV1", "a}b", "PWD=a}b;"},
      {"SRV1", "x;y", "PWD={x;y};"},
      {"SRV1", "{x", "PWD={{x};"},
      {"SRV1", " x ", "PWD={ x };"},
      {"SRV1", "x};UID=evil;PWD=y", nullptr},
      {"SRV1", "{a}", nullptr},
      {"SRV1", "a} ", nullptr},
      // Microsoft's drivers read braces the standard way: "}" doubled.
      {"Central-MS", "x};UID=evil;PWD=y", "PWD={x}};UID=evil;PWD=y};"},
      {"Central-MS", "a}b", "PWD=a}b;"},
  };
  machine.dataSources.push_back({"Central-MS", "ODBC Driver 18 for SQL Server",
                                 "/opt/microsoft/msodbcsql18/lib64/libmsodbcsql-18.so"});
  for (const auto& c : cases) {
    const ConnectionText text(getConString("Ventas", c.server, "sa", c.password));
    if (!c.pwd) {
      try {
        mapConnection(text, machine);
        ADD_FAILURE() << c.password;
      } catch (const Failure& f) {
        EXPECT_EQ(f.description().rfind("El valor de la contraseña no se puede pasar intacto", 0),
                  0u)
            << f.description();
        EXPECT_EQ(f.description().find(c.password), std::string::npos);
      }
      continue;
    }
    const std::string odbc = mapConnection(text, machine).text;
    EXPECT_EQ(odbc.substr(odbc.find("PWD=")), c.pwd) << c.password;
  }
}

}  // namespace
}  // namespace brenik
