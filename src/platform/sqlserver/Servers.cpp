#include "platform/sqlserver/Servers.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/sqlserver/Odbc.h"
#include "util/Text.h"

namespace brenik::sqlserver {

namespace {

std::string trim(const std::string& s) { return std::string(trimmed(s, " \t\r")); }

void addOnce(std::vector<std::string>& list, const std::string& name) {
  for (const auto& n : list)
    if (equalsIgnoreCase(n, name)) return;
  list.push_back(name);
}

// "tds version", however its blanks and underscores are written.
bool isVersionKey(const std::string& key) {
  std::string k;
  for (char c : upper(key))
    if (c != ' ' && c != '\t' && c != '_') k += c;
  return k == "TDSVERSION";
}

struct Driver {
  std::string name;
  std::string library;
};

std::vector<Driver> drivers(const Environment& env) {
  std::vector<Driver> out;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLCHAR name[256];
    SQLCHAR attributes[2048];
    SQLSMALLINT nameLength = 0, attributesLength = 0;
    const SQLRETURN rc =
        SQLDrivers(static_cast<SQLHENV>(env.handle()), direction, name, sizeof name, &nameLength,
                   attributes, sizeof attributes, &attributesLength);
    if (!SQL_SUCCEEDED(rc)) break;
    direction = SQL_FETCH_NEXT;
    Driver d{reinterpret_cast<const char*>(name), {}};
    // Attributes come as "key=value" texts one after another, ending with an empty one.
    for (const char* a = reinterpret_cast<const char*>(attributes); *a; a += std::strlen(a) + 1) {
      const std::string kv = a;
      if (upper(kv.substr(0, 7)) == "DRIVER=") d.library = kv.substr(7);
    }
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<DataSource> dataSources(const Environment& env, const std::vector<Driver>& known) {
  std::vector<DataSource> out;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR driver[512];
    SQLSMALLINT nameLength = 0, driverLength = 0;
    const SQLRETURN rc =
        SQLDataSources(static_cast<SQLHENV>(env.handle()), direction, name, sizeof name,
                       &nameLength, driver, sizeof driver, &driverLength);
    if (!SQL_SUCCEEDED(rc)) break;
    direction = SQL_FETCH_NEXT;
    DataSource s{reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(driver), {}};
    s.library = s.driver;  // a data source may name its driver's library directly
    for (const auto& d : known)
      if (equalsIgnoreCase(d.name, s.driver)) s.library = d.library;
    out.push_back(std::move(s));
  }
  return out;
}

std::string freeTdsDriver(const std::vector<Driver>& known) {
  for (const auto& d : known)
    if (upper(d.name).find("FREETDS") != std::string::npos) return d.name;
  for (const auto& d : known)
    if (upper(d.library).find("TDSODBC") != std::string::npos) return d.name;
  // Not registered with the driver manager: the library where Debian installs it.
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so",
                           "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so",
                           "/usr/lib/odbc/libtdsodbc.so", "/usr/local/lib/libtdsodbc.so"})
    if (std::ifstream(path).good()) return path;
  return "FreeTDS";
}

}  // namespace

std::vector<std::string> freeTdsFiles() {
  std::vector<std::string> files;
  if (const char* env = std::getenv("FREETDSCONF"); env && *env) files.emplace_back(env);
  if (const char* home = std::getenv("HOME"); home && *home)
    files.push_back(std::string(home) + "/.freetds.conf");
  files.emplace_back("/etc/freetds/freetds.conf");
  files.emplace_back("/etc/freetds.conf");
  files.emplace_back("/usr/local/etc/freetds.conf");
  return files;
}

std::vector<std::string> freeTdsSections(const std::vector<std::string>& files) {
  struct Section {
    std::string name;
    std::string version;  // its "tds version", if it sets one
  };
  std::vector<Section> found;
  std::string globalVersion;
  for (const auto& file : files) {
    std::ifstream in(file);
    std::string line;
    Section* current = nullptr;
    bool global = false, first = false;
    while (std::getline(in, line)) {
      const std::string t = trim(line);
      if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
        const std::string name = trim(t.substr(1, t.size() - 2));
        global = equalsIgnoreCase(name, "global");
        current = nullptr;
        if (name.empty() || global) continue;
        first = true;
        for (auto& s : found)
          if (equalsIgnoreCase(s.name, name)) {
            current = &s;
            first = false;  // the first file that has it speaks for it
          }
        if (!current) current = &found.emplace_back(Section{name, {}});
        continue;
      }
      const auto equals = t.find('=');
      if (equals == std::string::npos || !isVersionKey(t.substr(0, equals))) continue;
      const std::string version = trim(t.substr(equals + 1));
      if (global && globalVersion.empty()) globalVersion = version;
      if (current && first) current->version = version;
    }
  }
  std::vector<std::string> out;
  for (const auto& s : found)
    // TDS 5.0 is Sybase's protocol: not a SQL Server.
    if ((s.version.empty() ? globalVersion : s.version) != "5.0") out.push_back(s.name);
  return out;
}

Machine readMachine() {
  Environment env;
  const auto known = drivers(env);
  Machine m;
  m.dataSources = dataSources(env, known);
  m.freeTdsServers = freeTdsSections(freeTdsFiles());
  m.freeTdsDriver = freeTdsDriver(known);
  return m;
}

std::vector<std::string> configuredServers(const Machine& machine) {
  std::vector<std::string> out;
  for (const auto& s : machine.freeTdsServers) addOnce(out, s);
  for (const auto& s : machine.dataSources)
    if (isSqlServerSource(s)) addOnce(out, s.name);
  return out;
}

}  // namespace brenik::sqlserver
