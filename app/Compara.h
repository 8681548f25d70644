#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Connection.h"
#include "ui/frmPrincipal.h"

namespace brenik::cli {

// Exit statuses of brenik-compara.
constexpr int kIdenticas = 0;
constexpr int kDiferencias = 1;
constexpr int kNoRealizada = 2;
constexpr int kDetenida = 3;  // stopped at the version question
constexpr int kReparacionFallida = 4;  // differences, and at least one repair failed
// Exit statuses of --comprobar; a file that cannot be checked is kNoRealizada.
constexpr int kSano = 0;
constexpr int kDanado = 1;
// Exit statuses of --ejecutar; a script that cannot be run at all is kNoRealizada.
constexpr int kEjecutada = 0;
constexpr int kInstruccionFallida = 1;  // the statements before it stay made

// What the front end takes from the process; tests give their own.
struct Environment {
  // An environment variable, or nothing when it is unset.
  std::function<std::optional<std::string>(const std::string& name)> variable;
  // A password read without echo after showing `prompt`; nothing when standard input is not
  // a terminal.
  std::function<std::optional<std::string>(const std::string& prompt)> askSecret;
  // Called with the exit status once a run's report and log are written, before the schemas
  // read are freed; a process may end there (tests leave it empty).
  std::function<void(int status)> finished;
};

// brenik-compara: `args` are the arguments after the program's name. The report goes to
// `out`, messages and (unless --errores) the error log to `err`. Returns the exit status.
int compara(const std::vector<std::string>& args, const platform::Providers& providers,
            std::ostream& out, std::ostream& err, const Environment& env,
            ui::Discovery discovery = ui::Discovery::sqlServer());

}  // namespace brenik::cli
