#pragma once

#include <optional>
#include <string>

#include "platform/Connection.h"
#include "ui/state/Dialogs.h"
#include "ui/state/WindowState.h"

namespace brenik::cli {

// The control name of the check box `text` names: its control name, or its caption exactly as
// the window shows it (accents and case included). Nothing when it names none.
std::optional<std::string> checkBoxNamed(ui::WindowState& s, const std::string& text);

// Every check box of the window for --help: control name, the value it starts with for each
// pair of database kinds ("-" where it does not apply), and its caption.
std::string checkBoxTable(ui::Dialogs& dialogs, const platform::Providers& providers);

}  // namespace brenik::cli
