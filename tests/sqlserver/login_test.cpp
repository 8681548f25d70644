// Logins through the real FreeTDS driver against a listener that decodes what arrives.
#include <gtest/gtest.h>

#include <chrono>

#include "SqlServerSide.h"
#include "TdsListener.h"
#include "platform/sqlserver/Odbc.h"
#include "platform/sqlserver/Provider.h"

namespace brenik::test {
namespace {

constexpr unsigned kTds74 = 0x74000004;

class Login : public SqlServerSide {
 protected:
  std::string server(const TdsListener& l) { return "127.0.0.1," + std::to_string(l.port()); }
};

TEST_F(Login, ValuesArriveAsTyped) {
  REQUIRE_FREETDS();
  struct Case {
    const char* user;
    const char* password;
    const char* database;
  } cases[] = {
      {"sa", "a}b", "Ventas"},
      {"sa", "x;Database=master", "Ventas"},
      {"sa", "x;UID=evil", "Ventas"},
      {"sa", "{x", "Ventas"},
      {"sa", " pad ", "Ventas"},
      {"sa", "p=q", "Ventas"},
      {"sa", "}}", "Ventas"},
      {"sa", "\"quoted\" 'single' [b]", "Ventas"},
      {"a;b", "x", "Mi;BD"},
      {"usuario", "x", "a}b"},
      {"José", "Contraseña€", "Compañía"},
      {"sa", "", "Ventas"},
  };
  for (const auto& c : cases) {
    TdsListener listener(TdsListener::Mode::Login);
    dialogs.messages.clear();
    EXPECT_FALSE(open(c.database, server(listener), c.user, c.password));
    const auto logins = listener.logins();
    ASSERT_EQ(logins.size(), 1u) << c.password;
    EXPECT_EQ(logins[0].packetType, 0x10);
    EXPECT_EQ(logins[0].tdsVersion, kTds74);
    EXPECT_EQ(logins[0].user, c.user);
    EXPECT_EQ(logins[0].password, c.password);
    EXPECT_EQ(logins[0].database, c.database);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              "Error al abrir BD SQLServer, [FreeTDS][SQL Server]Login failed "
              "for user '" +
                  std::string(c.user) + "'. 18456");
  }
}

TEST_F(Login, ValueTheDriverCannotCarryIsRefusedBeforeConnecting) {
  REQUIRE_FREETDS();
  struct Case {
    const char* user;
    const char* password;
    const char* database;
    const char* what;
  } cases[] = {
      {"sa", "x};UID=evil;PWD=y", "Ventas", "la contraseña"},
      {"sa", "{a}", "Ventas", "la contraseña"},
      {"sa", "clave-secreta", "x};Port=14341;Database=y", "la base de datos"},
      {"x};PWD=y", "clave-secreta", "Ventas", "el usuario"},
  };
  for (const auto& c : cases) {
    TdsListener listener(TdsListener::Mode::Login);
    dialogs.messages.clear();
    EXPECT_FALSE(open(c.database, server(listener), c.user, c.password));
    EXPECT_TRUE(listener.logins().empty()) << c.password;
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "Error al abrir BD SQLServer, El valor de " +
                                       std::string(c.what) +
                                       " no se puede pasar intacto al controlador FreeTDS: lleva "
                                       "'}' y además ';', una '{' al principio o blancos en los "
                                       "extremos. -2147467259");
    EXPECT_EQ(dialogs.messages[0].find(c.password), std::string::npos);
  }
}

TEST_F(Login, ServerThatClosesAtOnceFailsAtOnce) {
  REQUIRE_FREETDS();
  TdsListener listener(TdsListener::Mode::Close);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(open("Ventas", server(listener), "sa", "Secreto#2024"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  // FreeTDS says 20002 (the connection failed) or, when the close reaches it while it is already
  // reading, 20017 (unexpected end of the server's answer): which one depends on timing alone.
  const std::string prefix =
      "Error al abrir BD SQLServer, [FreeTDS][SQL Server]Unable to connect to data source ";
  EXPECT_TRUE(dialogs.messages[0] == prefix + "20002" || dialogs.messages[0] == prefix + "20017")
      << dialogs.messages[0];
}

// A connection that gets no answer ends with the time-out, whatever the driver does. The time-out
// is one second here; the window's is five.
TEST(LoginTimeOut, ServerThatAcceptsAndNeverAnswersOrAnswersGarbage) {
  REQUIRE_FREETDS();
  OdbcSandbox::get();
  for (auto mode : {TdsListener::Mode::Silent, TdsListener::Mode::Garbage}) {
    TdsListener listener(mode);
    const platform::ConnectionText text("Provider=SQLNCLI;Server=127.0.0.1," +
                                        std::to_string(listener.port()) +
                                        ";Database=Ventas;User ID=sa;Password=Secreto#2024;");
    const auto start = std::chrono::steady_clock::now();
    try {
      sqlserver::openDatabase(
          {text, platform::adXactReadUncommitted, platform::adUseServer, 1, {}});
      ADD_FAILURE() << "opened";
    } catch (const Failure& f) {
      EXPECT_EQ(f.description(), "[FreeTDS][SQL Server]Timeout expired");
      EXPECT_EQ(f.number(), -2147467259L);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    // Only pre-login packets: no fall-back to a TDS 5.0 login with the password in clear.
    for (int type : listener.firstPackets()) EXPECT_EQ(type, 0x12);
  }
}

TEST(LoginTimeOut, KeptEvenWhenTheDriverDoesNot) {
  REQUIRE_FREETDS();
  OdbcSandbox::get();
  // Left to guess its protocol, FreeTDS answers silence by trying again for good.
  TdsListener listener(TdsListener::Mode::Silent);
  const std::string text =
      "Driver=FreeTDS;Server=127.0.0.1;Port=" + std::to_string(listener.port()) +
      ";TDS_Version=auto;UID=sa;PWD=Secreto#2024;";
  const auto start = std::chrono::steady_clock::now();
  try {
    sqlserver::Link link({text, "Secreto#2024", 1, false});
    ADD_FAILURE() << "opened";
  } catch (const Failure& f) {
    EXPECT_EQ(f.description(),
              "Se agotó el tiempo de espera: el servidor no respondió en 1 segundos.");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
}

}  // namespace
}  // namespace brenik::test
