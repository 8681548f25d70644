#include "connect/vdSQLServer.h"

namespace brenik {

// Discovery arrives with the SQL Server backend; until then no server is found.
void CargaServidores(ui::ComboBox& cmb) { cmb.Clear(); }

void CargaBBDD(ui::WindowState& frm, ui::ComboBox& cmb, const std::string& sServerSQL,
               const std::string&, const std::string&) {
  if (sServerSQL.empty()) return;
  cmb.Clear();
  frm.dialogs().MsgBox("CargaBBDD: no hay cliente de SQL Server disponible.");
}

}  // namespace brenik
