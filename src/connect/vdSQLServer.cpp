#include "connect/vdSQLServer.h"

#include "connect/Conexion.h"
#include "platform/sqlserver/Provider.h"
#include "platform/sqlserver/Servers.h"

namespace brenik {

namespace {
constexpr int kLoginTimeoutSeconds = 5;  // as for opening a side
}

void CargaServidores(ui::ComboBox& cmb) {
  const auto servers = sqlserver::configuredServers(sqlserver::readMachine());
  cmb.Clear();
  for (const auto& s : servers) cmb.AddItem(s);
}

void CargaBBDD(ui::WindowState& frm, ui::ComboBox& cmb, const std::string& sServerSQL,
               const std::string& sUserSQL, const std::string& sPwdSQL) {
  if (sServerSQL.empty()) return;
  cmb.Clear();
  try {
    // No database named: the login's own. Without a user the login is integrated and the
    // password plays no part.
    const std::string text = getConString("", sServerSQL, sUserSQL, sPwdSQL);
    for (const auto& name : sqlserver::listDatabases(text, kLoginTimeoutSeconds)) cmb.AddItem(name);
  } catch (const Failure& f) {
    frm.dialogs().MsgBox("CargaBBDD: " + f.description());
  }
}

}  // namespace brenik
