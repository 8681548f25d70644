#pragma once

#include <string>

#include "ui/state/WindowState.h"

namespace brenik {

// Fills the list with the SQL Servers configured for this machine, in the order found.
void CargaServidores(ui::ComboBox& cmb);

// Fills the list with the databases of a server; "CargaBBDD: " and the description on failure.
void CargaBBDD(ui::WindowState& frm, ui::ComboBox& cmb, const std::string& sServerSQL,
               const std::string& sUserSQL, const std::string& sPwdSQL);

}  // namespace brenik
