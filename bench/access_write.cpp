// Times the changes on a copy of a large Access file: the first change, which checks the whole
// file and copies it; a table made and dropped; adding and dropping a column (the table
// definition only); an index made on a text and on a Long column, each beside the time to sort
// the same keys in memory, and dropped again; a row added, changed and removed; altering a column without index (every row), altering an indexed one (every row and
// its indexes made again).
//   access_write FICHERO.mdb TABLA CAMPO_A_CAMBIAR CARPETA [CAMPO_INDEXADO [CAMPO_TEXTO]]
// With TABLA "-", only the first change and the table made and dropped (a file without tables).
// Prints one line per step: name and seconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/access/changes/DataChanges.h"
#include "platform/access/changes/IndexChanges.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/changes/TableChanges.h"
#include "platform/access/file/Database.h"
#include "platform/access/write/IndexKeys.h"

using namespace brenik;
using Clock = std::chrono::steady_clock;

namespace {

template <typename F>
void timed(const std::string& name, F&& f) {
  const auto start = Clock::now();
  f();
  std::printf("%s %.4f\n", name.c_str(), std::chrono::duration<double>(Clock::now() - start).count());
}

// The keys an index on `column` holds, in row order: General text keys or Long keys.
std::vector<std::string> keysOf(jet::Database& db, const std::string& table,
                                const std::string& column) {
  const jet::TableDef def = db.tableDef(table);
  const auto at = static_cast<std::size_t>(def.findColumn(column));
  std::vector<std::string> keys;
  db.scan(def, [&](const jet::Row& r) {
    const Value& v = r[at];
    if (v.isNull()) {
      keys.emplace_back();
    } else if (v.kind() == Value::Kind::Text) {
      const jet::ByteString key = jet::generalTextKey(v.text(), jet::KeyForm::SharpS::One);
      keys.emplace_back(key.begin(), key.end());
    } else {
      const auto n = static_cast<std::uint32_t>(static_cast<std::int32_t>(v.number())) ^ 0x80000000u;
      keys.push_back({static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                      static_cast<char>(n >> 8), static_cast<char>(n)});
    }
    return true;
  });
  return keys;
}

// An index made on the column, after the time to sort its keys in memory.
void indexAndSort(jet::Database& db, const std::string& table, const std::string& column,
                  const std::string& kind) {
  std::vector<std::string> keys = keysOf(db, table, column);
  timed("ordenar_claves_" + kind, [&] { std::sort(keys.begin(), keys.end()); });
  timed("crear_indice_" + kind,
        [&] { jet::createIndex(db, table, {"Banco" + kind, {{column}}}); });
  // The column is left as it was: the type change timed next is that of a column without index.
  timed("quitar_indice_" + kind, [&] { jet::dropIndex(db, table, "Banco" + kind); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 7) {
    std::fprintf(stderr,
                 "uso: access_write FICHERO.mdb TABLA CAMPO CARPETA [CAMPO_INDEXADO [CAMPO_TEXTO]]\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const std::string table = argv[2], column = argv[3];
  const fs::path copy = fs::path(argv[4]) / "access_write.mdb";
  fs::remove(copy);
  try {
    timed("copiar", [&] { fs::copy_file(argv[1], copy); });
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
    jet::Database db = jet::Database::open(copy.string());
    timed("primer_cambio_con_comprobacion_y_copia", [&] {
      jet::createTable(db, "BancoPrimera", {{"Id", {jet::ColumnType::Long}, {}}});
    });
    timed("crear_tabla", [&] {
      jet::createTable(db, "BancoTabla", {{"Id", {jet::ColumnType::Long, 0, false, true}, {}},
                                          {"Nombre", {jet::ColumnType::Text, 50}, {}}});
    });
    timed("quitar_tabla", [&] { jet::dropTable(db, "BancoTabla"); });
    if (table != "-") {
      timed("anadir_campo", [&] {
        jet::addColumn(db, table, "BancoNuevo", {jet::ColumnType::Text, 20}, {});
      });
      timed("quitar_campo", [&] { jet::dropColumn(db, table, "BancoNuevo"); });
      if (argc == 7) indexAndSort(db, table, argv[6], "texto");
      indexAndSort(db, table, column, "long");
      if (argc >= 6) {  // one row added, changed and removed, as the console does on a large table
        const std::string key = argv[5];
        // As a WHERE on the key reads the rows: that field alone, until one is taken.
        const jet::TableDef def = db.tableDef(table);
        const auto at = static_cast<std::size_t>(def.findColumn(key));
        std::vector<bool> reads(def.columns.size(), false);
        reads[at] = true;
        const jet::RowTest added{[at](const jet::Row& r) { return r[at].number() == -1; }, reads};
        timed("insertar_fila", [&] { jet::insertValues(db, table, {{key, Value(-1)}, {column, Value(1)}}); });
        timed("cambiar_fila", [&] { jet::updateValues(db, table, {{column, Value(2)}}, added); });
        timed("quitar_fila", [&] { jet::deleteValues(db, table, added); });
      }
      timed("cambiar_tipo", [&] {
        jet::alterColumn(db, table, column, {jet::ColumnType::Double}, false);
      });
      if (argc >= 6)
        timed("cambiar_tipo_indexado", [&] {
          jet::alterColumn(db, table, argv[5], {jet::ColumnType::Double}, false);
        });
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  for (const auto& e : fs::directory_iterator(copy.parent_path()))
    if (e.path().filename().string().rfind("access_write", 0) == 0) fs::remove(e.path());
  return 0;
}
