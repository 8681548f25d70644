#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ui/frmPrincipal.h"

namespace brenik::cli {

// One statement of a script file and the line it starts on.
struct ScriptStatement {
  std::string text;
  int line = 0;
};

// The statements of a script in the target's language, as --guion writes them: T-SQL batches
// between "GO" lines; Jet SQL statements ended by ";" outside quotes, brackets and #dates#.
std::vector<ScriptStatement> splitScript(const std::string& text, bool tsql);

// --ejecutar: runs each statement of `file` on the target named `target` as the console runs
// it, in order, each on its own (an Access change is all or nothing), and stops at the first that
// fails, saying which. Returns the exit status.
int ejecuta(const std::string& file, const std::string& target, ui::frmPrincipal& frm,
            std::ostream& out, std::ostream& err);

}  // namespace brenik::cli
