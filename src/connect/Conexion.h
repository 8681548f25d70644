#pragma once

#include <string>

#include "platform/Connection.h"
#include "ui/state/WindowState.h"

namespace brenik {

// Side flags: which side's kind list applies.
constexpr int kLadoModelo = 1;
constexpr int kLadoActualizar = 0;

// Opens one side's connection from its kind, database, server and login; an open connection
// is closed first. On failure shows the message and answers false.
bool abreConexion(ui::WindowState& frm, platform::Connection& cn, const std::string& sNombreBD,
                  int lado, const std::string& sServerSQL, const std::string& sUserSQL,
                  const std::string& sPwdSQL);

// The SQL Server connection text.
std::string getConString(const std::string& sNombreBD, const std::string& sServerSQL,
                         const std::string& sUserSQL, const std::string& sPwdSQL);

// The Access connection text: the file name as the grammar quotes a value, so that a name
// with ";", braces, quotes or blanks at its ends opens that file and no other. A ".accdb" file
// names the provider of Access 2007 and later (Microsoft.ACE.OLEDB.12.0), any other the Jet 4.0
// provider.
std::string getConStringAccess(const std::string& sNombreBD);

}  // namespace brenik
