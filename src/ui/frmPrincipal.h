#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/Engine.h"
#include "platform/Connection.h"
#include "ui/state/WindowState.h"

namespace brenik::ui {

enum class Side { Modelo, Actualizar };

// Empty when `path` names a regular file that can be opened for reading (the test an Access
// name passes before "Comparar" is enabled); else why not, in Spanish. Never blocks.
std::string whyNotReadable(const std::string& path);
inline bool opensForReading(const std::string& path) { return whyNotReadable(path).empty(); }

// Where the server and database lists come from. The window uses SQL Server discovery;
// tests put lists of their own in.
struct Discovery {
  std::function<void(ComboBox&)> cargaServidores;
  std::function<void(WindowState&, ComboBox&, const std::string&, const std::string&,
                     const std::string&)>
      cargaBBDD;

  static Discovery sqlServer();
};

// The main window without a toolkit: the controls' state, the databases the window shares
// between runs and the console, and the handlers of the events the window reacts to. A
// toolkit binding mirrors state() and forwards the events; it decides nothing itself.
class frmPrincipal {
 public:
  frmPrincipal(Dialogs& dialogs, const platform::Providers& providers,
               Discovery discovery = Discovery::sqlServer());
  frmPrincipal(const frmPrincipal&) = delete;
  frmPrincipal& operator=(const frmPrincipal&) = delete;

  WindowState& state() { return state_; }
  const WindowState& state() const { return state_; }
  Databases& databases() { return db_; }
  Engine& engine() { return engine_; }
  Dialogs& dialogs() const { return state_.dialogs(); }

  // --- Events. A press of a disabled or hidden button does nothing, as on screen.
  void load();
  // The name text of a side changed, by typing or by choosing an item.
  void nameChanged(Side side, const std::string& text);
  // "..." of a side.
  void openPressed(Side side);
  // An item chosen in a side's kind list. Typing into the list is not an event: the
  // binding only stores the text.
  void kindChosen(Side side, int index);
  // "Carga BBDD" of a side.
  void cargaBBDDPressed(Side side);
  // How the run it started ended; nothing when no run started.
  std::optional<RunEnd> compararPressed();
  // cmCopiaDif and cmCopiarErr; both copy the report.
  void copiaDifPressed();
  void copiarErrPressed();
  // A check box clicked to `value`; only chkRepIdxElim has a rule of its own.
  void checkBoxClicked(const std::string& name, int value);
  // "Ejecutar SQL" on the console tab.
  void ejecutarPressed();

  // --- Operations.
  void setBoton();
  // The chosen path, or the empty text when the dialog is cancelled or fails.
  std::string solicitaAbrirBD();
  void solicitaCargaBBDD(ComboBox& cmb, const std::string& sServerSQL, const std::string& sUserSQL,
                         const std::string& sPwdSQL);

 private:
  struct SideControls {
    ComboBox& kind;
    ComboBox& server;
    ComboBox& names;
    TextBox& user;
    TextBox& pwd;
    Button& open;
    Button& carga;
  };
  SideControls side(Side s);

  void iniciaTiposBD();
  void tipoBD(Side side);  // the kind handler
  void habilitaPorTipo();
  void ajustaOpciones();
  bool compruebaServidor();
  void copiaInforme();

  WindowState state_;
  Databases db_;
  Engine engine_;
  Discovery discovery_;
};

}  // namespace brenik::ui
