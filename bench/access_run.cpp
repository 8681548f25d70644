// Times a whole comparison of two Access files, from opening to the last report line.
//   access_run MODEL TARGET
// Prints: seconds, peak resident KiB, report bytes.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "QuietDialogs.h"
#include "engine/Engine.h"
#include "platform/access/JetSession.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: access_run MODELO ACTUALIZAR\n");
    return 2;
  }
  using namespace brenik;
  platform::Providers providers;
  access::registerJetProvider(providers);
  bench::QuietDialogs dialogs;
  ui::WindowState frm(dialogs);
  // What the window shows once both kinds are Access.
  frm.cmbTipoBDMod.Text = frm.cmbTipoBDAct.Text = "Access";
  frm.chkCambioNombre.Value = 0;
  frm.chkIdxSN.Value = 0;
  frm.chkIdxCeroSN.Value = 1;
  frm.chkIdxElim.Value = 1;
  Databases db(providers);
  Engine engine(frm, db);

  const auto start = std::chrono::steady_clock::now();
  engine.comparaBBDD(argv[1], argv[2]);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.4f %ld %zu\n", seconds, usage.ru_maxrss, frm.txtDif.Text.size());
  return 0;
}
