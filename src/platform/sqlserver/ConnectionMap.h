#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Connection.h"

namespace brenik::sqlserver {

// An ODBC data source of this machine: its name, its driver and the driver's library.
struct DataSource {
  std::string name;
  std::string driver;
  std::string library;
};

// What this machine has configured for reaching SQL Servers.
struct Machine {
  std::vector<DataSource> dataSources;      // user ones first, then system ones
  std::vector<std::string> freeTdsServers;  // sections of the FreeTDS configuration
  std::string freeTdsDriver = "FreeTDS";    // driver name or library path
};

// True when the data source goes through a SQL Server driver (FreeTDS or Microsoft's).
bool isSqlServerSource(const DataSource& source);

// A value for an ODBC connection text: in braces, with "}" doubled, when it holds anything
// that could end it or start another attribute.
std::string odbcValue(const std::string& value);

struct OdbcTarget {
  std::string text;    // the ODBC connection text
  std::string secret;  // its password, to keep out of messages
};

// The TCP port of "host\instance"; without one the driver looks the instance up itself.
using InstanceResolver =
    std::function<std::optional<int>(const std::string& host, const std::string& instance)>;

// Maps the program's connection text (Server, Database, User ID, Password or Integrated
// Security) onto ODBC: the data source of the server's name when there is one, otherwise the
// FreeTDS driver with the server's FreeTDS section, "host,port", "host\instance" or host.
OdbcTarget mapConnection(const platform::ConnectionText& text, const Machine& machine,
                         const InstanceResolver& instancePort = {});

}  // namespace brenik::sqlserver
