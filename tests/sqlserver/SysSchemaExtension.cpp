// A SQLite extension for the tests only: the driver loads it on connecting. It makes the test
// database's catalog views reachable as sys.* and INFORMATION_SCHEMA.*, the names SQL Server
// gives them, by attaching the database file again under those schema names; gives it SQL
// Server's SCHEMA_NAME(); and refuses, as SQL Server does, IDENTITY or PRIMARY KEY on a
// nullable column and a constraint name that another table of the schema already has.
#include <sqlite3ext.h>

#include <cctype>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>
SQLITE_EXTENSION_INIT1

namespace {

// SCHEMA_NAME(): the login's default schema, which has an empty name here.
void schemaName(sqlite3_context* context, int, sqlite3_value**) {
  sqlite3_result_text(context, "", -1, SQLITE_STATIC);
}

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Words, [names] (without brackets) and single symbols of a statement, upper-cased.
std::vector<std::string> words(const std::string& sql) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < sql.size();) {
    const auto c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (c == '[') {
      std::string n;
      for (++i; i < sql.size(); ++i) {
        if (sql[i] == ']' && !(i + 1 < sql.size() && sql[i + 1] == ']')) break;
        if (sql[i] == ']') ++i;
        n += sql[i];
      }
      ++i;
      out.push_back(upper(n));
    } else if (c == '\'') {
      for (++i; i < sql.size() && sql[i] != '\''; ++i) {
      }
      ++i;
      out.push_back("'");
    } else if (std::isalnum(c) || c == '_' || c >= 0x80) {
      const std::size_t b = i;
      while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_' ||
                                static_cast<unsigned char>(sql[i]) >= 0x80))
        ++i;
      out.push_back(upper(sql.substr(b, i - b)));
    } else {
      out.emplace_back(1, static_cast<char>(c));
      ++i;
    }
  }
  return out;
}

// The table a CREATE/ALTER/DROP TABLE statement names (the last part of its name).
std::string tableOf(const std::vector<std::string>& w) {
  if (w.size() < 3 || w[1] != "TABLE") return {};
  std::size_t at = 2;
  while (at + 2 < w.size() && w[at + 1] == ".") at += 2;
  return w[at];
}

struct Rules {
  sqlite3* db;
  std::map<std::string, std::string> constraints;  // name -> its table

  // True when the statement breaks one of SQL Server's rules.
  bool broken(const std::vector<std::string>& w) const {
    const std::string table = tableOf(w);
    std::map<std::string, bool> nullable;  // columns this statement defines
    std::vector<std::string> key;
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (w[i] == "IDENTITY") {
        std::size_t j = i + 1;
        if (j < w.size() && w[j] == "(")
          while (j < w.size() && w[j] != ")") ++j;
        if (j + 1 < w.size() && w[j + 1] == "NULL") return true;
      }
      if (w[i] == "CONSTRAINT" && i + 1 < w.size()) {
        const auto it = constraints.find(w[i + 1]);
        if (it != constraints.end() && it->second != table) return true;
      }
      if (w[i] == "PRIMARY" && i + 2 < w.size() && w[i + 1] == "KEY" && w[i + 2] == "(")
        for (std::size_t j = i + 3; j < w.size() && w[j] != ")"; ++j)
          if (w[j] != ",") key.push_back(w[j]);
      // A column definition: after "(" or "," at the top of the list, or after ADD.
      if ((w[i] == "(" || w[i] == "," || w[i] == "ADD") && i + 1 < w.size() &&
          w[i + 1] != "CONSTRAINT") {
        std::size_t j = i + 2;
        int depth = 0;
        bool isNull = false;
        for (; j < w.size(); ++j) {
          if (w[j] == "(") ++depth;
          if (w[j] == ")" && depth-- == 0) break;
          if (w[j] == "," && depth == 0) break;
          if (w[j] == "NULL" && w[j - 1] != "NOT") isNull = true;
        }
        nullable.emplace(w[i + 1], isNull);
      }
    }
    for (const auto& c : key)
      if (const auto it = nullable.find(c); it != nullable.end() && it->second) return true;
    return false;
  }

  void record(const std::vector<std::string>& w) {
    const std::string table = tableOf(w);
    if (w.size() > 1 && w[0] == "DROP" && w[1] == "TABLE") {
      for (auto it = constraints.begin(); it != constraints.end();)
        it = it->second == table ? constraints.erase(it) : std::next(it);
      return;
    }
    for (std::size_t i = 0; i + 1 < w.size(); ++i)
      if (w[i] == "CONSTRAINT") constraints[w[i + 1]] = table;
  }
};

int onStatement(unsigned type, void* context, void*, void* text) {
  if (type != SQLITE_TRACE_STMT || !text) return 0;
  auto* rules = static_cast<Rules*>(context);
  const auto w = words(static_cast<const char*>(text));
  if (w.size() < 2 || w[1] != "TABLE") return 0;
  if (rules->broken(w))
    sqlite3_interrupt(rules->db);  // the statement stops before it changes anything
  else
    rules->record(w);
  return 0;
}

void noFunction(sqlite3_context*, int, sqlite3_value**) {}

}  // namespace

extern "C" int sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  int rc = sqlite3_create_function(db, "SCHEMA_NAME", 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, schemaName, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;
  // The rules live as long as the connection: a function of its own owns them.
  auto* rules = new Rules{db, {}};
  rc = sqlite3_create_function_v2(db, "brenik_rules", 0, SQLITE_UTF8, rules, noFunction, nullptr,
                                  nullptr, [](void* p) { delete static_cast<Rules*>(p); });
  if (rc != SQLITE_OK) return rc;
  sqlite3_stmt* tables = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type = 'table'", -1, &tables,
                         nullptr) == SQLITE_OK)
    while (sqlite3_step(tables) == SQLITE_ROW)
      if (const auto* sql = sqlite3_column_text(tables, 0))
        rules->record(words(reinterpret_cast<const char*>(sql)));
  sqlite3_finalize(tables);
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatement, rules);

  const char* file = sqlite3_db_filename(db, "main");
  if (!file || !*file) return SQLITE_OK;
  for (const char* schema : {"sys", "INFORMATION_SCHEMA"}) {
    char* sql = sqlite3_mprintf("ATTACH DATABASE %Q AS %s", file, schema);
    rc = sqlite3_exec(db, sql, nullptr, nullptr, error);
    sqlite3_free(sql);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}
