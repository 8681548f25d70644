#pragma once

#include <string>
#include <vector>

#include "ui/state/Controls.h"
#include "ui/state/Dialogs.h"

namespace brenik::ui {

// The inputs, options and actions of the main window and the boxes the comparison writes,
// with the values the window is built with.
class WindowState {
 public:
  explicit WindowState(Dialogs& dialogs);

  Dialogs& dialogs() const { return *dialogs_; }

  // Names and kinds of the two sides.
  ComboBox cmbModelo, cmbAct;
  ComboBox cmbTipoBDMod, cmbTipoBDAct;
  ComboBox cmbServerMod, cmbServerAct;
  TextBox txtUsuarioMod, txtPwdMod, txtUsuarioAct, txtPwdAct;

  // Options.
  CheckBox chkOculta, chkMSys, chkMCeroSN, chkCambioNombre, chkIdxSN, chkIdxCeroSN, chkDef,
      chkIdxElim, chkRelElim;
  // Actions.
  CheckBox chkRepTableNew, chkRepTableElim, chkRepFldNew, chkRepFldElim, chkRepFldModif,
      chkRepIdxNuevos, chkRepIdxElim, chkRepIdxModif, chkRepRelNuevas, chkRepRelElim,
      chkRepRelModif, chkRepDef, chkRepCeroSN;

  // What a run writes.
  TextBox txtDif, txtErr;
  Label lblVerMod, lblVerAct;
  Button cmCopiaDif;
  std::string estado;  // the status panel

  // The remaining buttons, and the SQL console's boxes.
  Button cmComparar, cmAbrirMod, cmAbrirAct, cmCargaBDMod, cmCargaBDAct, cmCopiarErr, cmEjecutar;
  TextBox txtSQL, txtResul;

  // A check box by its control name, or nullptr.
  CheckBox* checkBox(const std::string& name);
  // The other controls by name, or nullptr.
  ComboBox* comboBox(const std::string& name);
  TextBox* textBox(const std::string& name);
  Button* button(const std::string& name);
  Label* label(const std::string& name);

  // Control names of every check box, in the window's order.
  static const std::vector<std::string>& checkBoxNames();

  // Appends an entry to the error log: the message line, the failure's description, an
  // empty line.
  void appendError(const std::string& message, const std::string& description);
  // The same entries apart, for programs; cleared with the log.
  struct LogEntry {
    std::string message, description;
  };
  std::vector<LogEntry> errorLog;

 private:
  Dialogs* dialogs_;
};

}  // namespace brenik::ui
