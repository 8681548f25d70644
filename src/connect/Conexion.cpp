#include "connect/Conexion.h"

namespace brenik {

using namespace platform;

std::string getConString(const std::string& sNombreBD, const std::string& sServerSQL,
                         const std::string& sUserSQL, const std::string& sPwdSQL) {
  std::string text = "Provider=SQLNCLI;Server=" + sServerSQL + ";Database=" + sNombreBD +
                     ";DataTypeCompatibility=80;";
  if (!sUserSQL.empty())
    text += "User ID=" + sUserSQL + ";Password=" + sPwdSQL + ";";
  else
    text += "Integrated Security=SSPI;";
  return text;
}

bool abreConexion(ui::WindowState& frm, Connection& cn, const std::string& sNombreBD, int lado,
                  const std::string& sServerSQL, const std::string& sUserSQL,
                  const std::string& sPwdSQL) {
  if (cn.State() == adStateOpen) cn.Close();
  const std::string& kind = lado == kLadoModelo ? frm.cmbTipoBDMod.Text : frm.cmbTipoBDAct.Text;
  if (kind != "Access") {
    try {
      cn.ConnectionString = getConString(sNombreBD, sServerSQL, sUserSQL, sPwdSQL);
      cn.IsolationLevel = adXactReadUncommitted;
      cn.CursorLocation = adUseServer;
      cn.ConnectionTimeout = 5;
      cn.Open("", "", "", -1);
      return true;
    } catch (const Failure& f) {
      frm.dialogs().MsgBox("Error al abrir BD SQLServer, " + f.description() + " " +
                           std::to_string(f.number()));
      return false;
    }
  }
  try {
    cn.CursorLocation = adUseClient;
    cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + sNombreBD, "", "", -1);
    return true;
  } catch (const Failure& f) {
    frm.dialogs().MsgBox("Error al abrir BD Access, " + f.description() + " " +
                         std::to_string(f.number()));
    return false;
  }
}

}  // namespace brenik
