// A SQLite extension for the tests only: the driver loads it on connecting, and it makes the
// test database's catalog views reachable as sys.* and INFORMATION_SCHEMA.*, the names SQL
// Server gives them, by attaching the database file again under those schema names, and gives
// it SQL Server's SCHEMA_NAME().
#include <sqlite3ext.h>

#include <initializer_list>
SQLITE_EXTENSION_INIT1

namespace {

// SCHEMA_NAME(): the login's default schema, which has an empty name here.
void schemaName(sqlite3_context* context, int, sqlite3_value**) {
  sqlite3_result_text(context, "", -1, SQLITE_STATIC);
}

}  // namespace

extern "C" int sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  const int made = sqlite3_create_function(db, "SCHEMA_NAME", 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                           nullptr, schemaName, nullptr, nullptr);
  if (made != SQLITE_OK) return made;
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
