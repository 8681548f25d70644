#include "repair/Brenik.h"
#include "repair/VariosAux.h"

namespace brenik {

using namespace platform;

std::string dimeVersion(ui::WindowState& frm, const Connection& connection, Catalog& catalog) {
  if (!existeTabla("Constantes", catalog, connection)) return "No Disp.";
  try {
    Recordset rs;
    rs.Open("Select Version from Constantes", connection, adOpenStatic, adLockReadOnly, -1);
    return rs.Eof() ? std::string() : rs.Fields("Version").text();
  } catch (const Failure& f) {
    frm.dialogs().MsgBox("Error obteniendo versión: " + f.description());
    return {};
  }
}

}  // namespace brenik
