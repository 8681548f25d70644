/*
 * Turns the program's connection text into an ODBC connection text, and tells whether an ODBC data
 * source goes through a SQL Server driver. mapConnection uses a configured data source whose name
 * matches the server. Failing that, it builds a FreeTDS driver text through freeTdsServer, which
 * tries a FreeTDS section, then "host,port", then a port resolved for "host\instance", then the
 * server as written. Every value goes through odbcValue, in the brace style of the driver that
 * will read it, so that a value is either carried whole or refused before connecting.
 */
#include "platform/sqlserver/ConnectionMap.h"

#include <algorithm>
#include <cctype>

#include "util/Failure.h"
#include "util/Text.h"

namespace brenik::sqlserver {

namespace {

// Case-blind substring test: only the haystack is raised to upper case, so the needle must already
// be written in upper case.
bool contains(const std::string& haystack, const char* needle) {
  return upper(haystack).find(needle) != std::string::npos;
}

// FreeTDS is recognised either by the driver name or by its library file name.
bool isFreeTds(const DataSource& s) {
  return contains(s.driver, "FREETDS") || contains(s.driver, "TDSODBC") ||
         contains(s.library, "TDSODBC");
}

// Key `a` wins unless it is missing or empty, then its synonym `b` is read; so an empty "Server="
// still lets "Data Source" name the server.
std::string optionalText(const platform::ConnectionText& text, const char* a, const char* b) {
  std::string v = text.get(a);
  return v.empty() ? text.get(b) : v;
}

// Only "SSPI", "true" or "yes", in any case, turn the integrated login on; "false", "no" or an
// empty value leave it off.
bool yes(const std::string& v) {
  const std::string u = upper(v);
  return u == "SSPI" || u == "TRUE" || u == "YES";
}

// "host,port" with a numeric port.
bool splitPort(const std::string& server, std::string& host, std::string& port) {
  // The last comma splits, so "db,1433" gives host "db" and port "1433"; "db," and "db,14x" give
  // false and leave host and port untouched.
  const auto comma = server.rfind(',');
  if (comma == std::string::npos || comma + 1 == server.size()) return false;
  const std::string p = server.substr(comma + 1);
  if (!std::all_of(p.begin(), p.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  host = server.substr(0, comma);
  port = p;
  return true;
}

std::string freeTdsValue(const std::string& server) {
  return odbcValue(server, Braces::FreeTds, "el servidor");
}

// The attributes that name the server to FreeTDS.
std::string freeTdsServer(const std::string& server, const Machine& machine,
                          const InstanceResolver& instancePort) {
  // A server named like a FreeTDS section (case-blind) goes by Servername, so that the section's
  // settings apply; the section name is sent as the configuration spells it.
  for (const auto& s : machine.freeTdsServers)
    if (equalsIgnoreCase(s, server)) return "Servername=" + freeTdsValue(s) + ";";
  std::string host, port;
  if (splitPort(server, host, port)) return "Server=" + freeTdsValue(host) + ";Port=" + port + ";";
  // For "host\instance" a port found by the resolver replaces the instance name; with no resolver,
  // or no answer, the text falls through to the plain form below.
  const auto slash = server.find('\\');
  if (slash != std::string::npos && instancePort)
    if (const auto found = instancePort(server.substr(0, slash), server.substr(slash + 1)))
      return "Server=" + freeTdsValue(server.substr(0, slash)) + ";Port=" + std::to_string(*found) +
             ";";
  return "Server=" + freeTdsValue(server) + ";";  // a host, or host\instance for the driver
}

}  // namespace

bool isSqlServerSource(const DataSource& s) {
  return isFreeTds(s) || contains(s.driver, "SQL SERVER") || contains(s.driver, "SQLSERVER") ||
         contains(s.library, "MSODBCSQL") || contains(s.library, "SQLNCLI");
}

std::string odbcValue(const std::string& value, Braces braces, const std::string& what) {
  // Blanks at either end count like ";" or a leading "{": a plain value with them would not read
  // back as the same text.
  const bool blankEnds =
      !value.empty() && (std::isspace(static_cast<unsigned char>(value.front())) ||
                         std::isspace(static_cast<unsigned char>(value.back())));
  const bool needsBraces =
      value.find(';') != std::string::npos || (!value.empty() && value.front() == '{') || blankEnds;
  if (!needsBraces) return value;  // read up to the next ";" by everyone
  const bool closing = value.find('}') != std::string::npos;
  // The standard form doubles every "}", so "a;b}" is sent as "{a;b}}}".
  if (braces == Braces::Standard) {
    std::string out = "{";
    for (char c : value) {
      out += c;
      if (c == '}') out += '}';
    }
    return out + "}";
  }
  // FreeTDS does not undouble "}}", and the driver manager ends a braced value at a single
  // "}": no braced form reads back the same for both when the value holds a "}".
  if (closing)
    throw Failure(-2147467259L,
                  "El valor de " + what +
                      " no se puede pasar intacto al controlador FreeTDS: lleva '}' y además ';', "
                      "una '{' al principio o blancos en los extremos.");
  // Reached only when the value holds no "}", so "a;b" simply becomes "{a;b}".
  return "{" + value + "}";
}

OdbcTarget mapConnection(const platform::ConnectionText& text, const Machine& machine,
                         const InstanceResolver& instancePort) {
  const std::string server = optionalText(text, "Server", "Data Source");
  const std::string database = optionalText(text, "Database", "Initial Catalog");
  const std::string user = optionalText(text, "User ID", "UID");
  const std::string password = optionalText(text, "Password", "PWD");
  const bool integrated =
      yes(text.get("Integrated Security")) || yes(text.get("Trusted_Connection"));

  std::string odbc;
  // The first data source with the server's name wins, and Machine lists user sources before
  // system ones.
  const DataSource* source = nullptr;
  for (const auto& s : machine.dataSources)
    if (!source && equalsIgnoreCase(s.name, server)) source = &s;
  // With no data source the text always goes to FreeTDS; a data source on Microsoft's driver gets
  // the standard braces.
  const bool freeTds = !source || isFreeTds(*source);
  const Braces braces = freeTds ? Braces::FreeTds : Braces::Standard;
  if (source)
    odbc = "DSN=" + odbcValue(source->name, braces, "el origen de datos") + ";";
  else
    odbc = "Driver=" + odbcValue(machine.freeTdsDriver, Braces::FreeTds, "el controlador") + ";" +
           freeTdsServer(server, machine, instancePort);
  // The TDS settings are added for FreeTDS whether it is reached by a data source or by the driver
  // name.
  if (freeTds) odbc += "TDS_Version=7.4;ClientCharset=UTF-8;";
  if (!database.empty())
    odbc += "Database=" + odbcValue(database, braces, "la base de datos") + ";";
  // An integrated login sends neither user nor password, and leaves the secret empty.
  if (integrated) return {odbc + "Trusted_Connection=Yes;", {}};
  // Otherwise UID and PWD are always written, even when they are empty.
  odbc += "UID=" + odbcValue(user, braces, "el usuario") +
          ";PWD=" + odbcValue(password, braces, "la contraseña") + ";";
  return {odbc, password};
}

}  // namespace brenik::sqlserver
