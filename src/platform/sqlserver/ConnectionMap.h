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

// How a driver reads a value in braces. The driver manager (unixODBC) always reads the
// standard way first, to find the driver.
enum class Braces {
  Standard,  // ends at the first "}" not doubled; "}}" stands for "}" (Microsoft's drivers)
  FreeTds,   // ends at the first "};" or at the end of the text; "}}" stays "}}"
};

// A value for an ODBC connection text that the driver manager and the driver both read back
// exactly: plain when it cannot end or start anything, otherwise in braces. `what` names the
// value in the failure raised, before connecting, for a value that a FreeTDS text cannot
// carry whole (a "}" together with ";", a leading "{" or blanks at either end).
std::string odbcValue(const std::string& value, Braces braces, const std::string& what);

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
// FreeTDS is told the TDS version (7.4, which servers from 2005 on answer with their own), so
// that it never falls back to a TDS 5.0 login, which carries the password in clear.
OdbcTarget mapConnection(const platform::ConnectionText& text, const Machine& machine,
                         const InstanceResolver& instancePort = {});

}  // namespace brenik::sqlserver
