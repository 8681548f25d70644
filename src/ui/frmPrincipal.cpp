#include "ui/frmPrincipal.h"

#include <unistd.h>

#include <exception>

#include "connect/Conexion.h"
#include "connect/vdSQLServer.h"
#include "util/RegularFile.h"

namespace brenik::ui {

namespace {

const char kAccess[] = "Access";
const char kSqlServer[] = "SQL Server";

// The hourglass for as long as a listing holds the window, whatever way it ends.
class Hourglass {
 public:
  explicit Hourglass(Dialogs& d) : d_(d) { d_.SetPointer(Pointer::Hourglass); }
  ~Hourglass() { d_.SetPointer(Pointer::Arrow); }
  Hourglass(const Hourglass&) = delete;
  Hourglass& operator=(const Hourglass&) = delete;

 private:
  Dialogs& d_;
};

bool pressable(const Button& b) { return b.Enabled && b.Visible; }

}  // namespace

std::string whyNotReadable(const std::string& path) {
  if (path.empty()) return "falta el nombre";
  std::string why;
  const int fd = openRegularFile(path, why);
  if (fd >= 0) ::close(fd);
  return why;
}

Discovery Discovery::sqlServer() { return {CargaServidores, CargaBBDD}; }

frmPrincipal::frmPrincipal(Dialogs& dialogs, const platform::Providers& providers,
                           Discovery discovery)
    : state_(dialogs), db_(providers), engine_(state_, db_), discovery_(std::move(discovery)) {
  // What a database says of its own accord (the backup copy before the first change to an
  // Access file, a change an interrupted run left half made) goes into the error log, where the
  // user looks after a run; what must be seen at once is also shown.
  const NoticeSink notice = [this](const Notice& n) {
    state_.txtErr.Text += n.text + "\r\n\r\n";
    if (n.alert) state_.dialogs().MsgBox(n.text, MsgIcon::Information);
  };
  db_.cnMod.Notice = notice;
  db_.cnAct.Notice = notice;
}

frmPrincipal::SideControls frmPrincipal::side(Side s) {
  if (s == Side::Modelo)
    return {state_.cmbTipoBDMod, state_.cmbServerMod, state_.cmbModelo,   state_.txtUsuarioMod,
            state_.txtPwdMod,    state_.cmAbrirMod,   state_.cmCargaBDMod};
  return {state_.cmbTipoBDAct, state_.cmbServerAct, state_.cmbAct,      state_.txtUsuarioAct,
          state_.txtPwdAct,    state_.cmAbrirAct,   state_.cmCargaBDAct};
}

// --- Events

void frmPrincipal::load() { iniciaTiposBD(); }

void frmPrincipal::nameChanged(Side s, const std::string& text) {
  side(s).names.Text = text;
  setBoton();
}

void frmPrincipal::openPressed(Side s) {
  if (!pressable(side(s).open)) return;
  nameChanged(s, solicitaAbrirBD());
}

void frmPrincipal::kindChosen(Side s, int index) {
  ComboBox& kind = side(s).kind;
  if (index < 0 || index >= static_cast<int>(kind.Items.size())) return;
  kind.Text = kind.Items[static_cast<std::size_t>(index)];
  tipoBD(s);
}

void frmPrincipal::cargaBBDDPressed(Side s) {
  SideControls c = side(s);
  if (!pressable(c.carga)) return;
  const std::string before = c.names.Text;
  solicitaCargaBBDD(c.names, c.server.Text, c.user.Text, c.pwd.Text);
  if (c.names.Text != before) setBoton();
}

std::optional<RunEnd> frmPrincipal::compararPressed() {
  if (!pressable(state_.cmComparar)) return std::nullopt;
  if (!compruebaServidor()) {
    dialogs().MsgBox("Indicar Servidor para SQL Server");
    return std::nullopt;
  }
  return engine_.comparaBBDD(state_.cmbModelo.Text, state_.cmbAct.Text);
}

void frmPrincipal::copiaDifPressed() {
  if (pressable(state_.cmCopiaDif)) copiaInforme();
}

void frmPrincipal::copiarErrPressed() {
  if (pressable(state_.cmCopiarErr)) copiaInforme();
}

void frmPrincipal::checkBoxClicked(const std::string& name, int value) {
  CheckBox* box = state_.checkBox(name);
  if (box == nullptr || !box->Enabled) return;
  box->Value = value;
  if (name == "chkRepIdxElim" && value == 1) state_.chkIdxElim.Value = 1;
}

void frmPrincipal::ejecutarPressed() {
  if (!pressable(state_.cmEjecutar)) return;
  state_.txtResul.Text.clear();
  try {
    if (state_.cmbAct.Text.empty() || state_.txtSQL.Text.empty()) {
      dialogs().MsgBox("Faltan Datos.");
      return;
    }
    platform::Connection& cn = db_.cnAct;
    if (cn.State() != platform::adStateOpen) {
      // The console always logs in with the Windows account, not the typed user.
      if (!abreConexion(state_, cn, state_.cmbAct.Text, kLadoActualizar, state_.cmbServerAct.Text,
                        "", "")) {
        dialogs().MsgBox("Error abriendo la Base de Datos a Actualizar.");
        return;
      }
    }
    cn.Execute(state_.txtSQL.Text);
    state_.txtResul.Text = "SQL ejecutada correctamente.";
  } catch (const Failure& f) {
    state_.txtResul.Text =
        "Error Ejectua SQL:  " + std::to_string(f.number()) + "\r\n\r\n" + f.description();
  }
}

// --- Operations

void frmPrincipal::iniciaTiposBD() {
  for (Side s : {Side::Modelo, Side::Actualizar}) {
    ComboBox& kind = side(s).kind;
    kind.AddItem(kAccess);
    kind.AddItem(kSqlServer);
    kindChosen(s, 0);
  }
}

void frmPrincipal::tipoBD(Side s) {
  SideControls c = side(s);
  if (c.kind.Text != kAccess) {
    try {
      Hourglass wait(dialogs());
      discovery_.cargaServidores(c.server);
    } catch (const Failure& f) {
      // The user can still type a server name.
      dialogs().MsgBox("No se pudo obtener la lista de servidores SQL Server: " + f.description());
    }
    if (!c.server.Items.empty()) c.server.Text = c.server.Items.front();
  } else {
    const bool hadText = !c.names.Text.empty();
    c.names.Clear();
    if (hadText) setBoton();
  }
  habilitaPorTipo();
  ajustaOpciones();
}

void frmPrincipal::habilitaPorTipo() {
  for (Side s : {Side::Modelo, Side::Actualizar}) {
    SideControls c = side(s);
    const bool server = c.kind.Text != kAccess;
    c.server.Enabled = server;
    c.user.Enabled = server;
    c.pwd.Enabled = server;
    c.carga.Enabled = server;
    c.open.Visible = !server;
  }
  const bool relations = state_.cmbTipoBDMod.Text == kAccess && state_.cmbTipoBDAct.Text == kAccess;
  for (CheckBox* box :
       {&state_.chkRelElim, &state_.chkRepRelNuevas, &state_.chkRepRelModif, &state_.chkRepRelElim})
    box->Enabled = relations;
}

void frmPrincipal::ajustaOpciones() {
  const std::string& mod = state_.cmbTipoBDMod.Text;
  const std::string& act = state_.cmbTipoBDAct.Text;
  if (mod != act) {
    state_.chkCambioNombre.Value = 1;
    state_.chkIdxSN.Value = 1;
    state_.chkIdxCeroSN.Value = 0;
    state_.chkIdxElim.Value = 0;
    return;
  }
  state_.chkCambioNombre.Value = 0;
  state_.chkIdxElim.Value = 1;
  if (mod != kSqlServer) {
    state_.chkIdxSN.Value = 0;
    state_.chkIdxCeroSN.Value = 1;
  }
}

void frmPrincipal::setBoton() {
  bool ok = !state_.cmbModelo.Text.empty() && !state_.cmbAct.Text.empty();
  if (state_.cmbTipoBDMod.Text == kAccess && !opensForReading(state_.cmbModelo.Text)) ok = false;
  if (state_.cmbTipoBDAct.Text == kAccess && !opensForReading(state_.cmbAct.Text)) ok = false;
  state_.cmComparar.Enabled = ok;
}

std::string frmPrincipal::solicitaAbrirBD() {
  OpenFileRequest request;
  request.DialogTitle = "Abrir una Base de Datos";
  request.DefaultExt = "mdb";
  request.InitDir = "c:\\proy";
  request.CancelError = true;
  request.Flags = 4;
  request.Filter = "Archivos de Bases de Datos(*.mdb;*.accdb)|*.mdb;*.accdb";
  request.FilterIndex = 1;
  try {
    return dialogs().ShowOpen(request).value_or(std::string());
  } catch (const std::exception&) {
    return {};
  }
}

void frmPrincipal::solicitaCargaBBDD(ComboBox& cmb, const std::string& sServerSQL,
                                     const std::string& sUserSQL, const std::string& sPwdSQL) {
  Hourglass wait(dialogs());
  discovery_.cargaBBDD(state_, cmb, sServerSQL, sUserSQL, sPwdSQL);
}

bool frmPrincipal::compruebaServidor() {
  if (state_.cmbTipoBDMod.Text == kSqlServer && state_.cmbServerMod.Text.empty()) return false;
  if (state_.cmbTipoBDAct.Text == kSqlServer && state_.cmbServerAct.Text.empty()) return false;
  return true;
}

void frmPrincipal::copiaInforme() {
  dialogs().ClipboardClear();
  dialogs().ClipboardSetText(state_.txtDif.Text);
}

}  // namespace brenik::ui
