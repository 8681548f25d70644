#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Connection.h"

namespace brenik::sqlserver {

// Opens a SQL Server database from the program's connection text through ODBC, with the
// request's login time-out and isolation level.
std::shared_ptr<platform::Session> openDatabase(const platform::OpenRequest& request);

// Makes the "SQLNCLI" provider name open SQL Server databases through ODBC.
void addProvider(platform::Providers& providers);

// The databases of the server that the connection text names, in name order.
std::vector<std::string> listDatabases(const std::string& connectionText, int timeoutSeconds);

}  // namespace brenik::sqlserver
