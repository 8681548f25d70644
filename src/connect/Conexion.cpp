#include "connect/Conexion.h"

#include "util/Text.h"

namespace brenik {

using namespace platform;

namespace {

// A value as the connection-text grammar needs it: as typed when it is plain, otherwise in
// braces with "}" doubled, so that a ";" in a password or a file name cannot end it and start
// another attribute, and blanks at either end are kept.
std::string attributeValue(const std::string& v) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool plain = v.find_first_of(";{}") == std::string::npos &&
                     (v.empty() || (v.front() != '"' && v.front() != '\'' && !blank(v.front()) &&
                                    !blank(v.back())));
  if (plain) return v;
  std::string out = "{";
  for (char c : v) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

}  // namespace

std::string getConString(const std::string& sNombreBD, const std::string& sServerSQL,
                         const std::string& sUserSQL, const std::string& sPwdSQL) {
  std::string text = "Provider=SQLNCLI;Server=" + attributeValue(sServerSQL) +
                     ";Database=" + attributeValue(sNombreBD) + ";DataTypeCompatibility=80;";
  if (!sUserSQL.empty())
    text += "User ID=" + attributeValue(sUserSQL) + ";Password=" + attributeValue(sPwdSQL) + ";";
  else
    text += "Integrated Security=SSPI;";
  return text;
}

std::string getConStringAccess(const std::string& sNombreBD) {
  static constexpr std::string_view kAccdb = ".accdb";
  const bool accdb = sNombreBD.size() >= kAccdb.size() &&
                     equalsIgnoreCase(std::string_view(sNombreBD).substr(sNombreBD.size() -
                                                                         kAccdb.size()),
                                      kAccdb);
  return std::string("Provider=") +
         (accdb ? "Microsoft.ACE.OLEDB.12.0" : "Microsoft.Jet.OLEDB.4.0") +
         ";Data Source=" + attributeValue(sNombreBD);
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
    cn.Open(getConStringAccess(sNombreBD), "", "", -1);
    return true;
  } catch (const Failure& f) {
    frm.dialogs().MsgBox("Error al abrir BD Access, " + f.description() + " " +
                         std::to_string(f.number()));
    return false;
  }
}

}  // namespace brenik
