#include "connect/Conexion.h"
#include "engine/Engine.h"
#include "repair/Brenik.h"
#include "repair/Outcomes.h"
#include "repair/VariosAux.h"
#include "util/Text.h"

namespace brenik {

using namespace platform;

namespace {

std::string kindLabel(const Table& t) { return t.Type == "VIEW" ? "CONSULTA" : "TABLA"; }

// A table-level entry's kind for programs: "tabla_nueva", "consulta_eliminada", ...
std::string entryKind(const std::string& label, const char* what) {
  return (label == "CONSULTA" ? "consulta_" : "tabla_") + std::string(what);
}

void closeQuietly(Connection& cn) {
  try {
    if (cn.State() == adStateOpen) cn.Close();
  } catch (const Failure&) {
  }
}

}  // namespace

void Engine::setEstado(const std::string& estado) {
  frm_.estado = estado;
  frm_.dialogs().RepaintStatus();
}

std::string Engine::shown(const std::string& outcome) const {
  return db_.cnAct.DryRun ? repair::enGuion(outcome) : outcome;
}

bool Engine::hidden(const Table& t) const {
  return frm_.chkMSys.Value == 1 &&
         (upper(leftChars(t.Name, 4)) == "MSYS" || upper(leftChars(t.Type, 6)) == "SYSTEM");
}

RunEnd Engine::comparaBBDD(const std::string& bdmodelo, const std::string& bdact) {
  // What the databases say as they open (a change an interrupted run left half made, undone)
  // stays in the log that the run clears.
  const std::size_t logBefore = frm_.txtErr.Text.size();
  const bool okMod = abreConexion(frm_, db_.cnMod, bdmodelo, kLadoModelo, frm_.cmbServerMod.Text,
                                  frm_.txtUsuarioMod.Text, frm_.txtPwdMod.Text);
  const bool okAct = abreConexion(frm_, db_.cnAct, bdact, kLadoActualizar, frm_.cmbServerAct.Text,
                                  frm_.txtUsuarioAct.Text, frm_.txtPwdAct.Text);
  if (!okMod || !okAct) {
    frm_.dialogs().MsgBox("Error abriendo la base de datos.");
    return RunEnd::NotOpened;
  }
  try {
    // Both catalogs are read before anything else: one that cannot be read (a damaged file)
    // ends the run here, before the report is cleared, instead of every lookup counting its
    // tables as absent.
    step_ = "leyendo el catálogo de la base de datos modelo";
    db_.catMod.SetActiveConnection(db_.cnMod);
    db_.catMod.Tables();
    step_ = "leyendo el catálogo de la base de datos a actualizar";
    db_.catAct.SetActiveConnection(db_.cnAct);
    db_.catAct.Tables();

    step_ = "leyendo las versiones";
    const std::string verMod = dimeVersion(frm_, db_.cnMod, db_.catMod);
    const std::string verAct = dimeVersion(frm_, db_.cnAct, db_.catAct);
    if (verMod != verAct) {
      frm_.lblVerMod.Caption = "Ver: " + dimeVersion(frm_, db_.cnMod, db_.catMod);
      frm_.dialogs().RepaintVersionLabels();
      frm_.lblVerAct.Caption = "Ver: " + dimeVersion(frm_, db_.cnAct, db_.catAct);
      frm_.dialogs().RepaintVersionLabels();
      if (!frm_.dialogs().AskYesNo(
              "Las bases de datos a comparar están en una versión diferente.\r\n"
              "¿Desea continuar con la comparación?"))
        return RunEnd::VersionDeclined;
    }
    runPasses(frm_.txtErr.Text.substr(std::min(logBefore, frm_.txtErr.Text.size())));
    return RunEnd::Completed;
  } catch (const Failure& f) {
    // A failure no comparison step handles ends the run, said plainly, with both sides closed.
    setEstado("");
    frm_.dialogs().MsgBox("Error " + step_ + ": " + f.description() + " (" +
                          std::to_string(f.number()) + ")");
    closeQuietly(db_.cnMod);
    closeQuietly(db_.cnAct);
    return RunEnd::Failed;
  }
}

void Engine::runPasses(const std::string& openingNotices) {
  frm_.txtDif.Text.clear();
  frm_.txtErr.Text = openingNotices;
  frm_.errorLog.clear();
  report_.drop();  // what an ended run left waiting
  frm_.lblVerMod.Caption.clear();
  frm_.lblVerAct.Caption.clear();
  std::string& report = frm_.txtDif.Text;

  step_ = "leyendo las tablas del modelo";
  for (const auto& t : db_.catMod.Tables().list()) {
    step_ = "comparando la tabla '" + t->Name + "'";
    const std::string label = kindLabel(*t);
    if (existeTabla(upper(t->Name), db_.catAct, db_.cnAct)) {
      auto target = db_.catAct.Tables().ItemPtr(t->Name);
      if (label == "TABLA") comparaTablas(*t, *target);
      continue;
    }
    if (hidden(*t)) continue;
    std::string txt;
    const std::string outcome = insertaCamposIdx(txt, *t, db_.cnMod);
    const std::string line = label + " NUEVA: " + t->Name + "   " + shown(outcome);
    report += line + "\r\n";
    report += txt + "\r\n";
    report_.heading({t->Name, entryKind(label, "nueva"), t->Name, {}, shown(outcome), line});
  }

  step_ = "leyendo las tablas de la base de datos a actualizar";
  for (const auto& t2 : db_.catAct.Tables().list()) {
    step_ = "comparando la tabla '" + t2->Name + "'";
    const std::string label = kindLabel(*t2);
    if (existeTabla(upper(t2->Name), db_.catMod, db_.cnMod)) {
      const Table& model = db_.catMod.Tables().Item(t2->Name);
      setEstado("Comparando '" + t2->Name + "' con '" + model.Name + "'");
      continue;
    }
    if (hidden(*t2)) continue;
    std::string outcome;
    if (frm_.chkRepTableElim.Value == 1) outcome = eliminaTabla(frm_, t2->Name, db_.cnAct);
    const std::string line = label + " Eliminada: " + t2->Name + "   " + shown(outcome);
    report += line + "\r\n";
    report_.heading({t2->Name, entryKind(label, "eliminada"), t2->Name, {}, shown(outcome), line});
  }

  setEstado("");
  if (!report.empty())
    frm_.cmCopiaDif.Enabled = true;
  else
    report = "Las bases de datos son idénticas.";
  step_ = "cerrando las conexiones";
  db_.cnMod.Close();
  db_.cnAct.Close();
}

void Engine::comparaTablas(Table& tdM, Table& tdA) {
  std::string sDif;
  if (hidden(tdM)) return;
  setEstado("Comparando '" + tdM.Name + "' con '" + tdA.Name + "'");
  // A link's fields live in the database it links to, which is not opened here: compared as
  // seen (no fields), the other table would read as having lost or gained every field, and a
  // repair would drop them all.
  const auto unseen = [](const Table& t) { return t.Type == "LINK" && t.Columns().Count() == 0; };
  if (!unseen(tdM) && !unseen(tdA)) {
    comparaCampos(tdM, tdA, sDif);
    comparaIndices(tdM, tdA, sDif);
    if (frm_.cmbTipoBDMod.Text == "Access" && frm_.cmbTipoBDAct.Text == "Access")
      comparaRelaciones(tdM, tdA, sDif);
  }
  if (sDif.empty() && frm_.chkOculta.Value == 1) return;
  frm_.txtDif.Text += "Tabla: " + tdM.Name + "\r\n" + sDif + "\r\n";
  report_.heading({tdM.Name, "tabla_comparada", tdM.Name, {}, {}, "Tabla: " + tdM.Name});
}

}  // namespace brenik
