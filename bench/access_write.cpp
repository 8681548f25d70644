// Times the field changes on a copy of a large Access file: adding and dropping a column
// (the table definition only), altering one (every row), altering an indexed one (every row and
// its indexes made again), and the first change, which checks the whole file and copies it.
//   access_write FICHERO.mdb TABLA CAMPO_A_CAMBIAR CARPETA [CAMPO_INDEXADO]
// Prints one line per step: name and seconds.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/file/Database.h"

using namespace brenik;
using Clock = std::chrono::steady_clock;

namespace {

template <typename F>
void timed(const char* name, F&& f) {
  const auto start = Clock::now();
  f();
  std::printf("%s %.4f\n", name, std::chrono::duration<double>(Clock::now() - start).count());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "uso: access_write FICHERO.mdb TABLA CAMPO CARPETA [CAMPO_INDEXADO]\n");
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
      jet::setColumnProperty(db, table, column, "AllowZeroLength", Value(false));
    });
    timed("anadir_campo", [&] {
      jet::addColumn(db, table, "BancoNuevo", {jet::ColumnType::Text, 20}, {});
    });
    timed("quitar_campo", [&] { jet::dropColumn(db, table, "BancoNuevo"); });
    timed("cambiar_tipo", [&] {
      jet::alterColumn(db, table, column, {jet::ColumnType::Double}, false);
    });
    if (argc == 6)
      timed("cambiar_tipo_indexado", [&] {
        jet::alterColumn(db, table, argv[5], {jet::ColumnType::Double}, false);
      });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  for (const auto& e : fs::directory_iterator(copy.parent_path()))
    if (e.path().filename().string().rfind("access_write", 0) == 0) fs::remove(e.path());
  return 0;
}
