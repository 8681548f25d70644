#include "app/CheckBoxes.h"

#include <array>

#include "ui/frmPrincipal.h"

namespace brenik::cli {

std::optional<std::string> checkBoxNamed(ui::WindowState& s, const std::string& text) {
  if (s.checkBox(text)) return text;
  for (const std::string& name : ui::WindowState::checkBoxNames())
    if (s.checkBox(name)->Caption == text) return name;
  return std::nullopt;
}

std::string checkBoxTable(ui::Dialogs& dialogs, const platform::Providers& providers) {
  // The window's own presets decide the starting values: each pair of kinds is chosen as a user
  // would choose it, model first, with no server discovery.
  struct Kinds {
    bool modelServer, targetServer;
  };
  constexpr std::array<Kinds, 3> kinds{{{false, false}, {true, true}, {false, true}}};
  std::array<std::vector<char>, 3> starts;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    ui::frmPrincipal frm(dialogs, providers, {[](ui::ComboBox&) {}, {}});
    frm.load();
    if (kinds[k].modelServer) frm.kindChosen(ui::Side::Modelo, 1);
    if (kinds[k].targetServer) frm.kindChosen(ui::Side::Actualizar, 1);
    for (const std::string& name : ui::WindowState::checkBoxNames()) {
      const ui::CheckBox& box = *frm.state().checkBox(name);
      starts[k].push_back(!box.Enabled ? '-' : box.Value == 1 ? '1' : '0');
    }
  }
  std::string out =
      "Casillas (--set CONTROL=0|1): CONTROL es el nombre de la casilla o su texto tal como lo\n"
      "muestra la ventana, con sus acentos y mayúsculas. Valor inicial con bases de datos\n"
      "Access y Access, SQL Server y SQL Server, o de tipos distintos (- no se aplica):\n";
  ui::WindowState shown(dialogs);
  const auto& names = ui::WindowState::checkBoxNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string line = "  " + names[i];
    line.resize(19, ' ');
    for (const auto& column : starts) line += std::string(1, column[i]) + ' ';
    out += line + ' ' + shown.checkBox(names[i])->Caption + '\n';
  }
  return out;
}

}  // namespace brenik::cli
