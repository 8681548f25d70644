// Times a whole comparison run over generated in-memory schemas.
//   memory_run TABLES [repairs]
// Prints: tables, repairs, seconds, microseconds per table, peak resident KiB.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "QuietDialogs.h"
#include "SchemaGen.h"
#include "engine/Engine.h"
#include "platform/memory/Server.h"

namespace {


const char* kRepairs[] = {"chkRepTableNew", "chkRepTableElim", "chkRepFldNew", "chkRepFldElim",
                          "chkRepFldModif", "chkRepIdxNuevos", "chkRepIdxElim", "chkRepIdxModif",
                          "chkRepRelNuevas", "chkRepRelElim", "chkRepRelModif", "chkRepDef",
                          "chkRepCeroSN"};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: memory_run TABLAS [reparar]\n");
    return 2;
  }
  const int tables = std::atoi(argv[1]);
  const bool repairs = argc > 2 && std::string(argv[2]) == "1";
  using namespace brenik;

  auto pair = bench::generate(tables);
  memory::Server server;
  server.add("modelo", pair.model);
  server.add("destino", pair.target);
  platform::Providers providers;
  server.serve(providers);
  bench::QuietDialogs dialogs;
  ui::WindowState frm(dialogs);
  frm.cmbTipoBDMod.Text = frm.cmbTipoBDAct.Text = "Access";
  frm.chkIdxSN.Value = 0;
  frm.chkDef.Value = 1;
  if (repairs)
    for (const char* name : kRepairs) frm.checkBox(name)->Value = 1;
  Databases db(providers);
  Engine engine(frm, db);

  const auto start = std::chrono::steady_clock::now();
  engine.comparaBBDD("modelo", "destino");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%d %d %.4f %.2f %ld %zu\n", tables, repairs ? 1 : 0, seconds,
              seconds * 1e6 / tables, usage.ru_maxrss, frm.txtDif.Text.size());
  return 0;
}
