#include <gtest/gtest.h>

#include "platform/memory/Builder.h"
#include "platform/memory/Server.h"
#include "support/ScriptedDialogs.h"
#include "ui/frmPrincipal.h"

namespace brenik::test {
namespace {

using memory::Builder;
using memory::Dialect;
using ui::Side;

// The console tab over an in-memory target named "destino".
class Console : public ::testing::Test {
 protected:
  Console() : frm(dialogs, providers, {[](ui::ComboBox&) {}, {}}), s(frm.state()) {
    dialogs.window = &s;
    server.serve(providers);
    target = Builder(Dialect::Access)
                 .table("Clientes")
                 .column("Id", 3)
                 .row({Value(1)})
                 .table("Pedidos")
                 .column("Id", 3)
                 .build();
    server.add("destino", target);
    frm.load();
    s.cmbAct.Text = "destino";  // a name typed; the console does not test it as a file
  }

  // What the database answers to `sql` on a connection of its own.
  Failure failureOf(const std::string& sql) {
    platform::Connection cn(providers);
    cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=destino");
    try {
      cn.Execute(sql);
    } catch (const Failure& f) {
      return f;
    }
    ADD_FAILURE() << sql << " did not fail";
    return Failure(0, "");
  }

  memory::Server server;
  platform::Providers providers;
  ScriptedDialogs dialogs;
  ui::frmPrincipal frm;
  ui::WindowState& s;
  std::shared_ptr<memory::Database> target;
};

struct Missing {
  const char* name;
  const char *target, *sql;
};

void PrintTo(const Missing& p, std::ostream* os) { *os << p.name; }

class ConsoleMissingData : public Console, public ::testing::WithParamInterface<Missing> {};

TEST_P(ConsoleMissingData, SaysFaltanDatos) {
  s.cmbAct.Text = GetParam().target;
  s.txtSQL.Text = GetParam().sql;
  s.txtResul.Text = "anterior";
  frm.ejecutarPressed();
  EXPECT_EQ(dialogs.messages, (std::vector<std::string>{"Faltan Datos."}));
  EXPECT_EQ(s.txtResul.Text, "");
  EXPECT_EQ(frm.databases().cnAct.State(), platform::adStateClosed);
}

INSTANTIATE_TEST_SUITE_P(Window, ConsoleMissingData,
                         ::testing::Values(Missing{"NoCommand", "destino", ""},
                                           Missing{"NoTarget", "", "DROP TABLE Pedidos"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Console, RunsTheCommandOnTheTargetAndDropsRows) {
  s.txtSQL.Text = "SELECT Id FROM Clientes";
  frm.ejecutarPressed();
  EXPECT_EQ(s.txtResul.Text, "SQL ejecutada correctamente.");
  EXPECT_TRUE(dialogs.messages.empty());

  s.txtSQL.Text = "DROP TABLE Pedidos";
  frm.ejecutarPressed();
  EXPECT_EQ(s.txtResul.Text, "SQL ejecutada correctamente.");
  EXPECT_EQ(target->find("Pedidos"), nullptr);
  EXPECT_EQ(s.txtDif.Text, "");
  EXPECT_EQ(s.txtErr.Text, "");
}

TEST_F(Console, FailingCommandIsWrittenInTheResultAndTheNextPressStartsEmpty) {
  const Failure expected = failureOf("DROP TABLE NoExiste");
  s.txtSQL.Text = "DROP TABLE NoExiste";
  frm.ejecutarPressed();
  EXPECT_EQ(s.txtResul.Text, "Error Ejectua SQL:  " + std::to_string(expected.number()) +
                                 "\r\n\r\n" + expected.description());
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(frm.databases().cnAct.State(), platform::adStateOpen);

  s.txtSQL.Text = "";
  frm.ejecutarPressed();
  EXPECT_EQ(s.txtResul.Text, "");
}

TEST_F(Console, BlankCommandIsSentAsItIs) {
  s.txtSQL.Text = "   ";
  frm.ejecutarPressed();
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(s.txtResul.Text.rfind("Error Ejectua SQL:  ", 0), 0u) << s.txtResul.Text;
}

TEST_F(Console, TargetThatDoesNotOpen) {
  s.cmbAct.Text = "otra";
  s.txtSQL.Text = "DROP TABLE Pedidos";
  frm.ejecutarPressed();
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].rfind("Error al abrir BD Access, ", 0), 0u);
  EXPECT_EQ(dialogs.messages[1], "Error abriendo la Base de Datos a Actualizar.");
  EXPECT_EQ(s.txtResul.Text, "");
}

TEST_F(Console, OpenConnectionIsReusedUntilARunClosesIt) {
  s.txtSQL.Text = "DROP TABLE Pedidos";
  frm.ejecutarPressed();
  // Another name now: the command still goes to the database opened before.
  server.add("otra", Builder(Dialect::Access).table("Facturas").column("Id", 3).build());
  s.cmbAct.Text = "otra";
  s.txtSQL.Text = "DROP TABLE Clientes";
  frm.ejecutarPressed();
  EXPECT_EQ(s.txtResul.Text, "SQL ejecutada correctamente.");
  EXPECT_EQ(target->find("Clientes"), nullptr);
  EXPECT_NE(server.get("otra")->find("Facturas"), nullptr);
}

TEST_F(Console, SqlServerTargetOpensWithIntegratedSecurity) {
  std::vector<std::string> seen;
  providers.add("SQLNCLI", [&](const platform::OpenRequest& r) {
    seen.push_back(r.text.get("Server") + "|" + r.text.get("Database") + "|" +
                   r.text.get("Integrated Security") + "|" + r.text.get("User ID"));
    return memory::openSession(target);
  });
  const auto& items = s.cmbTipoBDAct.Items;
  frm.kindChosen(
      Side::Actualizar,
      static_cast<int>(std::find(items.begin(), items.end(), "SQL Server") - items.begin()));
  s.cmbServerAct.Text = "SRV1";
  s.txtUsuarioAct.Text = "sa";
  s.txtPwdAct.Text = "secreto";
  s.cmbAct.Text = "Ventas";
  s.txtSQL.Text = "DROP TABLE Pedidos";
  frm.ejecutarPressed();
  EXPECT_EQ(seen, (std::vector<std::string>{"SRV1|Ventas|SSPI|"}));
  EXPECT_EQ(s.txtResul.Text, "SQL ejecutada correctamente.");
}

}  // namespace
}  // namespace brenik::test
