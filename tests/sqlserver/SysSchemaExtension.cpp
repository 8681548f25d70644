// A SQLite extension for the tests only: the driver loads it on connecting, and it makes the
// test database's catalog views reachable as sys.* and INFORMATION_SCHEMA.*, the names SQL
// Server gives them, by attaching the database file again under those schema names.
#include <sqlite3ext.h>

#include <initializer_list>
SQLITE_EXTENSION_INIT1

extern "C" int sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  const char* file = sqlite3_db_filename(db, "main");
  if (!file || !*file) return SQLITE_OK;
  for (const char* schema : {"sys", "INFORMATION_SCHEMA"}) {
    char* sql = sqlite3_mprintf("ATTACH DATABASE %Q AS %s", file, schema);
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, error);
    sqlite3_free(sql);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}
