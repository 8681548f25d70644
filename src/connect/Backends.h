#pragma once

#include "platform/Connection.h"

namespace brenik {

// Makes the connection texts of the program open real databases: the Jet provider opens
// .mdb files, the SQL Server provider goes through ODBC.
void registerBackends(platform::Providers& providers);

}  // namespace brenik
