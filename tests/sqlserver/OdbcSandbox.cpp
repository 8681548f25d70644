/*
 * Sets up one temporary ODBC environment per test process, with driver and data-source files,
 * FreeTDS configuration and the environment variables that point unixODBC and FreeTDS at them.
 * SQLite databases made here get a set of views shaped like SQL Server's catalog views, so catalog
 * queries written for SQL Server can run against SQLite through its ODBC driver. get() builds the
 * sandbox on first use, and the constructor writes every file and sets the variables before making
 * the shared database. newDatabase() gives each test its own numbered database file, and
 * closedPort() finds a loopback port where nothing listens.
 */
#include "OdbcSandbox.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace brenik::test {

namespace {

// Names SQL Server's catalog views the way the catalog queries read them. SQLite keeps no
// constraint names, so keys and defaults get the names the tests give them:
// PK_<table>, FK_<table>_<related table>, DF_<table>_<column>. The login's default schema has
// an empty name, so that statements name tables as SQLite takes them (it has no
// "CREATE INDEX ... ON [schema].[table]"); a table named "otro$T" stands for table T of
// schema "otro".
const char* const kShape[] = {
    "CREATE VIEW schemas AS SELECT 1 AS schema_id, '' AS name "
    "UNION ALL SELECT 3, 'INFORMATION_SCHEMA' UNION ALL SELECT 4, 'sys' "
    "UNION ALL SELECT 5, 'otro'",

    "CREATE VIEW types AS SELECT column1 AS user_type_id, column1 AS system_type_id, "
    "column2 AS name FROM (VALUES (56, 'int'), (52, 'smallint'), (48, 'tinyint'), "
    "(127, 'bigint'), (104, 'bit'), (59, 'real'), (62, 'float'), (60, 'money'), "
    "(122, 'smallmoney'), (106, 'decimal'), (108, 'numeric'), (61, 'datetime'), "
    "(58, 'smalldatetime'), (36, 'uniqueidentifier'), (175, 'char'), (167, 'varchar'), "
    "(239, 'nchar'), (231, 'nvarchar'), (35, 'text'), (99, 'ntext'), (173, 'binary'), "
    "(165, 'varbinary'), (34, 'image'), (241, 'xml'))",

    "CREATE VIEW all_objects AS SELECT m.rowid AS object_id, m.name AS raw_name, "
    "CASE WHEN m.name LIKE 'otro$%' THEN substr(m.name, 6) ELSE m.name END COLLATE NOCASE "
    "AS name, "
    "CASE WHEN m.name IN (SELECT name FROM shape_views) THEN 4 "
    "WHEN m.name LIKE 'otro$%' THEN 5 ELSE 1 END AS schema_id, "
    "CASE WHEN m.type = 'view' THEN 'V' WHEN m.name LIKE 'sqlite!_%' ESCAPE '!' THEN 'S' "
    "ELSE 'U' END AS type, "
    "CASE WHEN m.name IN (SELECT name FROM shape_views) THEN 1 ELSE 0 END AS is_ms_shipped "
    "FROM sqlite_master m WHERE m.type IN ('table', 'view')",

    // Declared types are written as in T-SQL: "nvarchar(50)", "decimal(18,2)",
    // "int IDENTITY(1,1)"; SQLite takes only numbers in a type, so (max) is written (-1).
    "CREATE VIEW column_decls AS SELECT o.object_id, p.cid + 1 AS column_id, "
    "p.name COLLATE NOCASE AS name, lower(p.type) AS decl, "
    "lower(trim(substr(p.type || ' ', 1, min(instr(p.type || '(', '('), "
    "instr(p.type || ' ', ' ')) - 1))) AS base, "
    "CAST(substr(p.type, instr(p.type, '(') + 1) AS INTEGER) AS n, "
    "CASE WHEN instr(p.type, ',') > 0 THEN CAST(substr(p.type, instr(p.type, ',') + 1) "
    "AS INTEGER) ELSE 0 END AS s, p.\"notnull\" AS not_null, p.dflt_value "
    "FROM all_objects o JOIN pragma_table_info(o.raw_name) p",

    "CREATE VIEW all_columns AS SELECT d.object_id, d.column_id, d.name, "
    "t.system_type_id, t.user_type_id, "
    "CASE WHEN d.n = -1 THEN -1 WHEN d.base IN ('nvarchar', 'nchar') THEN 2 * d.n "
    "ELSE d.n END AS max_length, d.n AS precision, d.s AS scale, "
    "1 - d.not_null AS is_nullable, "
    "CASE WHEN d.decl LIKE '%identity%' THEN 1 ELSE 0 END AS is_identity, "
    "CASE WHEN d.dflt_value IS NULL THEN 0 ELSE d.object_id * 1000 + d.column_id END "
    "AS default_object_id "
    "FROM column_decls d LEFT JOIN types t ON t.name = d.base",

    "CREATE VIEW default_constraints AS SELECT d.object_id * 1000 + d.column_id AS object_id, "
    "'DF_' || o.name || '_' || d.name AS name, d.object_id AS parent_object_id, "
    "d.column_id AS parent_column_id, "
    // As SQL Server keeps a default: a number in two pairs of parentheses, "((0))".
    "CASE WHEN d.dflt_value GLOB '[0-9]*' OR d.dflt_value GLOB '-[0-9]*' "
    "THEN '((' || d.dflt_value || '))' ELSE '(' || d.dflt_value || ')' END AS definition "
    "FROM column_decls d JOIN all_objects o ON o.object_id = d.object_id "
    "WHERE d.dflt_value IS NOT NULL",

    "CREATE VIEW indexes AS SELECT o.object_id, l.seq + 1 AS index_id, "
    "CASE WHEN l.origin = 'pk' THEN 'PK_' || o.name ELSE l.name END AS name, "
    "CASE WHEN l.origin = 'pk' THEN 1 ELSE 0 END AS is_primary_key, "
    "l.\"unique\" AS is_unique, CASE WHEN l.origin = 'u' THEN 1 ELSE 0 END "
    "AS is_unique_constraint, 0 AS is_hypothetical, "
    // A partial index's WHERE, in parentheses as SQL Server keeps a filter.
    "CASE WHEN l.partial = 1 THEN '(' || trim(substr(m.sql, instr(upper(m.sql), ' WHERE ') + 7)) "
    "|| ')' END AS filter_definition "
    "FROM all_objects o JOIN pragma_index_list(o.raw_name) l "
    "LEFT JOIN sqlite_master m ON m.type = 'index' AND m.name = l.name WHERE o.type = 'U'",

    "CREATE VIEW index_columns AS SELECT o.object_id, l.seq + 1 AS index_id, "
    "c.seqno + 1 AS index_column_id, c.cid + 1 AS column_id, c.seqno + 1 AS key_ordinal, "
    "0 AS is_included_column, c.\"desc\" AS is_descending_key "
    "FROM all_objects o JOIN pragma_index_list(o.raw_name) l JOIN pragma_index_xinfo(l.name) c "
    "WHERE o.type = 'U' AND c.key = 1",

    "CREATE VIEW fk_list AS SELECT o.object_id * 1000 + 500 + f.id AS object_id, "
    "'FK_' || o.name || '_' || f.\"table\" AS name, o.object_id AS parent_object_id, "
    "r.object_id AS referenced_object_id, f.seq, f.\"from\" AS from_column, "
    "f.\"to\" AS to_column, "
    "CASE f.on_update WHEN 'CASCADE' THEN 1 WHEN 'SET NULL' THEN 2 WHEN 'SET DEFAULT' THEN 3 "
    "ELSE 0 END AS update_referential_action, "
    "CASE f.on_delete WHEN 'CASCADE' THEN 1 WHEN 'SET NULL' THEN 2 WHEN 'SET DEFAULT' THEN 3 "
    "ELSE 0 END AS delete_referential_action "
    "FROM all_objects o JOIN pragma_foreign_key_list(o.raw_name) f "
    "JOIN all_objects r ON r.raw_name = f.\"table\" WHERE o.type = 'U'",

    "CREATE VIEW foreign_keys AS SELECT object_id, name, parent_object_id, "
    "referenced_object_id, update_referential_action, delete_referential_action "
    "FROM fk_list WHERE seq = 0",

    "CREATE VIEW foreign_key_columns AS SELECT f.object_id AS constraint_object_id, "
    "f.seq + 1 AS constraint_column_id, f.parent_object_id, pc.column_id AS parent_column_id, "
    "f.referenced_object_id, rc.column_id AS referenced_column_id FROM fk_list f "
    "JOIN column_decls pc ON pc.object_id = f.parent_object_id AND pc.name = f.from_column "
    "JOIN column_decls rc ON rc.object_id = f.referenced_object_id AND rc.name = f.to_column",

    "CREATE VIEW databases AS SELECT column1 AS name FROM (VALUES ('Ventas'), ('master'), "
    "('Compras'))",

    "CREATE VIEW COLUMNS AS SELECT s.name AS TABLE_SCHEMA, o.name AS TABLE_NAME, c.name AS "
    "COLUMN_NAME, "
    "t.name AS DATA_TYPE, dc.definition AS COLUMN_DEFAULT, "
    "CASE c.is_nullable WHEN 1 THEN 'YES' ELSE 'NO' END AS IS_NULLABLE "
    "FROM all_objects o JOIN schemas s ON s.schema_id = o.schema_id "
    "JOIN all_columns c ON c.object_id = o.object_id "
    "LEFT JOIN types t ON t.user_type_id = c.system_type_id "
    "LEFT JOIN default_constraints dc ON dc.object_id = c.default_object_id",

    // Which objects are the catalog's own: listed as system views, in schema sys.
    "CREATE VIEW shape_views AS SELECT column1 AS name FROM (VALUES ('schemas'), ('types'), "
    "('all_objects'), ('column_decls'), ('all_columns'), ('default_constraints'), "
    "('indexes'), ('index_columns'), ('fk_list'), ('foreign_keys'), "
    "('foreign_key_columns'), ('databases'), ('COLUMNS'), ('shape_views'))",
};

// Creates or overwrites the file with the given text; the stream closes at the end of the
// statement.
void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// An empty path counts as absent without asking the filesystem.
bool exists(const char* path) { return *path && std::filesystem::exists(path); }

}  // namespace

OdbcSandbox& OdbcSandbox::get() {
  // A function-local static: built on the first call, once, and destroyed at program exit, which
  // removes the folder.
  static OdbcSandbox sandbox;
  return sandbox;
}

OdbcSandbox::OdbcSandbox() {
  // mkdtemp replaces the six X's in place, so the pattern has to be a writable array rather than a
  // string literal.
  char pattern[] = "/tmp/brenik-odbc-XXXXXX";
  folder_ = mkdtemp(pattern);
  std::filesystem::create_directories(folder_ + "/home");
  // The SQLite side needs both the driver and the extension that loads the catalog views; FreeTDS
  // needs only its driver.
  sqliteReady_ = exists(BRENIK_SQLITE_ODBC) && exists(BRENIK_SYS_SCHEMA_EXT);
  freeTdsReady_ = exists(BRENIK_TDS_ODBC);

  write(folder_ + "/odbcinst.ini", std::string("[SQLite3]\nDriver=") + BRENIK_SQLITE_ODBC +
                                       "\n\n[FreeTDS]\nDriver=" + BRENIK_TDS_ODBC + "\n");
  // Settings shared by the two SQLite sources: the extension to load, a 2000 ms busy timeout and
  // synchronous writes turned off.
  const std::string sqliteSource = std::string("Driver=SQLite3\nLoadExt=") + BRENIK_SYS_SCHEMA_EXT +
                                   "\nTimeout=2000\nSyncPragma=OFF\n";
  // Three system sources: Pruebas and Hojas on SQLite files in the folder, and Ventas2019 on
  // FreeTDS through the server name Almacen, which freetds.conf defines below.
  write(folder_ + "/odbc.ini", "[Pruebas]\n" + sqliteSource + "Database=" + folder_ +
                                   "/servidor.db\n\n[Ventas2019]\nDriver=FreeTDS\n"
                                   "Servername=Almacen\n\n[Hojas]\n" +
                                   sqliteSource + "Database=" + folder_ + "/hojas.db\n");
  // A user-level source, kept apart from the system ones, so both lists are read.
  write(folder_ + "/user-odbc.ini", "[Contabilidad]\nDriver=FreeTDS\nServer=127.0.0.1\n");
  // SRV1 points at port 1 on loopback; a comment line sits between sections.
  write(freeTdsConf(),
        "[global]\n\ttds version = auto\n; a comment\n[SRV1]\n\thost = 127.0.0.1\n"
        "\tport = 1\n\n[Almacen]\n\thost = 127.0.0.1\n");
  // The second file repeats srv1 in another case and adds a name written with spaces inside its
  // brackets.
  write(homeFreeTdsConf(),
        "# the same server again, and one more\n[srv1]\n\thost = h\n"
        "[ Oficina ]\n\thost = 127.0.0.1\n");
  // ODBCSYSINI names the folder holding odbcinst.ini and odbc.ini, ODBCINI the user file, and
  // FREETDSCONF the FreeTDS file; HOME is moved into the sandbox as well.
  setenv("ODBCSYSINI", folder_.c_str(), 1);
  setenv("ODBCINI", (folder_ + "/user-odbc.ini").c_str(), 1);
  setenv("FREETDSCONF", freeTdsConf().c_str(), 1);
  setenv("HOME", (folder_ + "/home").c_str(), 1);

  // servidor.db, which the Pruebas source opens by default, gets the views only when the SQLite
  // driver and extension are present.
  if (sqliteReady_) newDatabaseAt(folder_ + "/servidor.db", {});
}

OdbcSandbox::~OdbcSandbox() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal at exit from throwing.
  std::filesystem::remove_all(folder_, ignored);
}

std::string OdbcSandbox::newDatabase(const std::vector<std::string>& statements) {
  // The counter is raised before use, so the first database is bd1.db, the next bd2.db, and so on.
  const std::string path = folder_ + "/bd" + std::to_string(++databases_) + ".db";
  newDatabaseAt(path, statements);
  return path;
}

void OdbcSandbox::newDatabaseAt(const std::string& path,
                                const std::vector<std::string>& statements) {
  // Reaches the file through the Pruebas source with its Database replaced by this path.
  auto l = link(path);
  // The views are made first, then the caller's statements; tables created by those statements
  // appear in all_objects with schema_id 1, or schema_id 5 when named otro$ followed by the table
  // name.
  for (const char* s : kShape) l->run(s);
  for (const auto& s : statements) l->run(s);
}

// A new link is made on every call, and the caller owns it.
std::unique_ptr<sqlserver::Link> OdbcSandbox::link(const std::string& path) const {
  return std::make_unique<sqlserver::Link>(
      sqlserver::LinkSettings{"DSN=Pruebas;Database=" + path + ";", {}, 5, false});
}

// Binding to port 0 lets the system pick a free loopback port, which getsockname reads back; the
// socket is closed without listening, so a connection to that port is refused unless something
// else takes it in the meantime.
int closedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  close(s);  // bound but never listening: now nothing answers there
  // sin_port is in network byte order, so ntohs turns it into the number callers use.
  return ntohs(a.sin_port);
}

}  // namespace brenik::test
