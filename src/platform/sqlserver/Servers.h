#pragma once

#include <string>
#include <vector>

#include "platform/sqlserver/ConnectionMap.h"

namespace brenik::sqlserver {

// The FreeTDS configuration files in the order FreeTDS reads them: $FREETDSCONF,
// ~/.freetds.conf, then the system ones.
std::vector<std::string> freeTdsFiles();

// The server sections of those files (not [global]), in the order found, each name once;
// sections that speak TDS 5.0 (their own setting, or [global]'s) are Sybase servers and left
// out.
std::vector<std::string> freeTdsSections(const std::vector<std::string>& files);

// What the driver manager and FreeTDS have configured on this machine.
Machine readMachine();

// The SQL Servers configured for this machine: the FreeTDS sections, then the data sources
// with a SQL Server driver; in the order found, each name once.
std::vector<std::string> configuredServers(const Machine& machine);

}  // namespace brenik::sqlserver
