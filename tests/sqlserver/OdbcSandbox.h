#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sqlserver/Odbc.h"

namespace brenik::test {

// One driver-manager configuration for the whole test process, written into a temporary
// folder before the first ODBC call (the driver manager keeps the paths it read first):
//  - drivers SQLite3 and FreeTDS;
//  - system data sources: "Pruebas" (SQLite, shaped like a SQL Server catalog), "Ventas2019"
//    (FreeTDS) and "Hojas" (SQLite, not a SQL Server);
//  - a user data source "Contabilidad" (FreeTDS);
//  - $FREETDSCONF with [global], [SRV1], [Almacen]; ~/.freetds.conf with [srv1], [Oficina].
class OdbcSandbox {
 public:
  static OdbcSandbox& get();

  bool sqliteReady() const { return sqliteReady_; }
  bool freeTdsReady() const { return freeTdsReady_; }
  const std::string& folder() const { return folder_; }
  std::string freeTdsConf() const { return folder_ + "/freetds.conf"; }
  std::string homeFreeTdsConf() const { return folder_ + "/home/.freetds.conf"; }

  // A new SQLite database file shaped like a SQL Server database (the catalog views under
  // sys and INFORMATION_SCHEMA), with the statements run on it; its path.
  std::string newDatabase(const std::vector<std::string>& statements = {});
  // An ODBC link to a database made by newDatabase.
  std::unique_ptr<sqlserver::Link> link(const std::string& path) const;

 private:
  OdbcSandbox();
  ~OdbcSandbox();
  void newDatabaseAt(const std::string& path, const std::vector<std::string>& statements);
  std::string folder_;
  bool sqliteReady_ = false;
  bool freeTdsReady_ = false;
  int databases_ = 0;
};

// Skips the test when the SQLite driver or the test extension is missing.
#define REQUIRE_SQLITE_ODBC()                            \
  if (!::brenik::test::OdbcSandbox::get().sqliteReady()) \
  GTEST_SKIP() << "SQLite ODBC driver (libsqliteodbc) or sqlite3ext.h missing"

#define REQUIRE_FREETDS()                                 \
  if (!::brenik::test::OdbcSandbox::get().freeTdsReady()) \
  GTEST_SKIP() << "FreeTDS ODBC driver (tdsodbc) missing"

// A local TCP port that nothing listens on.
int closedPort();

}  // namespace brenik::test
