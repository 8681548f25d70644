// Times opening an Access file and loading its whole catalog (tables, columns, indexes, keys).
//   catalog_load FILE [REPEATS]
// Prints: seconds per load, tables.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/access/session/JetSession.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: catalog_load FICHERO [REPETICIONES]\n");
    return 2;
  }
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
  std::size_t tables = 0, items = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) {
    auto session = brenik::access::openFile(argv[1]);
    tables = static_cast<std::size_t>(session->tables().Count());
    for (const auto& t : session->tables())
      items += static_cast<std::size_t>(t->Columns().Count() + t->Indexes().Count() + t->Keys().Count());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
  std::printf("%.5f %zu %zu\n", seconds, tables, items / static_cast<std::size_t>(repeats));
  return 0;
}
