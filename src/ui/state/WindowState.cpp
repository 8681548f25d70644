#include "ui/state/WindowState.h"

namespace brenik::ui {

namespace {

struct CheckBoxSpec {
  CheckBox WindowState::*member;
  const char* name;
  const char* caption;
  int stored;
  const char* tooltip;
};

// Every check box of the window: control name, caption, the value it is built with, tooltip.
const CheckBoxSpec kCheckBoxes[] = {
    {&WindowState::chkOculta, "chkOculta", "Oculta tablas donde no existan diferencias", 1, ""},
    {&WindowState::chkMSys, "chkMSys", "Ocultar tablas del Sistema", 1, ""},
    {&WindowState::chkMCeroSN, "chkMCeroSN", "Ocultar Diferencias CeroSN", 1,
     "Versión 11.31 -> Access establece atributo CeroSN"},
    {&WindowState::chkCambioNombre, "chkCambioNombre", "Ocultar cambio de nombre en Índices", 1,
     "SQL Server importa los índices con distinto nombre desde Access"},
    {&WindowState::chkIdxSN, "chkIdxSN", "Oculta Índices SN", 1,
     "SQL Server no importa los índices tipo SiNo desde Access"},
    {&WindowState::chkIdxCeroSN, "chkIdxCeroSN", "Comparar CeroSN en Índices", 0,
     "SQL Server no admite atributo CeroSN en los Índices"},
    {&WindowState::chkDef, "chkDef", "Comparar valores por defecto (BD mismo Tipo)", 0,
     "SQL Server no importa los índices tipo SiNo desde Access"},
    {&WindowState::chkIdxElim, "chkIdxElim", "Comprobar Índices Eliminados", 1,
     "SQL Server no admite atributo CeroSN en los Índices"},
    {&WindowState::chkRelElim, "chkRelElim", "Comprobar Relaciones Eliminadas", 1, ""},
    {&WindowState::chkRepTableNew, "chkRepTableNew", "Crear Tablas Nuevas", 0,
     "Crea las tablas nuevas en la bd modelo"},
    {&WindowState::chkRepTableElim, "chkRepTableElim", "Borrar Tablas Eliminadas", 0,
     "Elimina las tablas que no existen en la bd modelo"},
    {&WindowState::chkRepFldNew, "chkRepFldNew", "Crear Campos Nuevos", 0,
     "Crea los campos nuevos en la bd modelo"},
    {&WindowState::chkRepFldElim, "chkRepFldElim", "Borrar Campos Eliminados", 0,
     "Elimina los campos que no existen en la bd modelo"},
    {&WindowState::chkRepFldModif, "chkRepFldModif", "Reparar Campos Modificados", 0,
     "Repara los campos modificados en la bd"},
    {&WindowState::chkRepIdxNuevos, "chkRepIdxNuevos", "Crear Índices Nuevos", 0,
     "Crea los índices nuevos en la bd modelo"},
    {&WindowState::chkRepIdxElim, "chkRepIdxElim", "Borrar Índices Eliminados", 0,
     "Elimina los índices que no existen en la bd modelo"},
    {&WindowState::chkRepIdxModif, "chkRepIdxModif", "Reparar Índices Modificados", 0,
     "Repara los campos modificados en la bd"},
    {&WindowState::chkRepRelNuevas, "chkRepRelNuevas", "Crear Relaciones Nuevas", 0,
     "Crea los índices nuevos en la bd modelo"},
    {&WindowState::chkRepRelElim, "chkRepRelElim", "Borrar Relaciones Eliminadas", 0,
     "Elimina los índices que no existen en la bd modelo"},
    {&WindowState::chkRepRelModif, "chkRepRelModif", "Reparar Relaciones Modificadas", 0,
     "Repara los campos modificados en la bd"},
    {&WindowState::chkRepDef, "chkRepDef", "Reparar valores por defecto (BD Access)", 0,
     "SQL Server no importa los índices tipo SiNo desde Access"},
    {&WindowState::chkRepCeroSN, "chkRepCeroSN", "Reparar CeroSN", 0, ""},
};

template <typename T>
struct Named {
  T WindowState::*member;
  const char* name;
};

const Named<ComboBox> kComboBoxes[] = {
    {&WindowState::cmbModelo, "cmbModelo"},       {&WindowState::cmbAct, "cmbAct"},
    {&WindowState::cmbTipoBDMod, "cmbTipoBDMod"}, {&WindowState::cmbTipoBDAct, "cmbTipoBDAct"},
    {&WindowState::cmbServerMod, "cmbServerMod"}, {&WindowState::cmbServerAct, "cmbServerAct"},
};

const Named<TextBox> kTextBoxes[] = {
    {&WindowState::txtUsuarioMod, "txtUsuarioMod"},
    {&WindowState::txtPwdMod, "txtPwdMod"},
    {&WindowState::txtUsuarioAct, "txtUsuarioAct"},
    {&WindowState::txtPwdAct, "txtPwdAct"},
    {&WindowState::txtDif, "txtDif"},
    {&WindowState::txtErr, "txtErr"},
    {&WindowState::txtSQL, "txtSQL"},
    {&WindowState::txtResul, "txtResul"},
};

const Named<Button> kButtons[] = {
    {&WindowState::cmComparar, "cmComparar"},     {&WindowState::cmAbrirMod, "cmAbrirMod"},
    {&WindowState::cmAbrirAct, "cmAbrirAct"},     {&WindowState::cmCargaBDMod, "cmCargaBDMod"},
    {&WindowState::cmCargaBDAct, "cmCargaBDAct"}, {&WindowState::cmCopiaDif, "cmCopiaDif"},
    {&WindowState::cmCopiarErr, "cmCopiarErr"},   {&WindowState::cmEjecutar, "cmEjecutar"},
};

const Named<Label> kLabels[] = {
    {&WindowState::lblVerMod, "lblVerMod"},
    {&WindowState::lblVerAct, "lblVerAct"},
};

template <typename T, std::size_t N>
T* find(WindowState& w, const Named<T> (&table)[N], const std::string& name) {
  for (const auto& entry : table)
    if (name == entry.name) return &(w.*entry.member);
  return nullptr;
}

}  // namespace

WindowState::WindowState(Dialogs& dialogs) : dialogs_(&dialogs) {
  for (const auto& spec : kCheckBoxes) {
    CheckBox& box = this->*spec.member;
    box.Caption = spec.caption;
    box.Value = spec.stored;
    box.ToolTipText = spec.tooltip;
  }
  cmbModelo.Sorted = true;
  cmbAct.Sorted = true;
  cmCopiaDif.Enabled = false;
  cmCopiaDif.ToolTipText = "Copiar Diferencias al Portapapeles";
  cmCopiarErr.ToolTipText = "Copiar Errores al Portapapeles";

  // The window is built with the server inputs off; the kind handlers set them by kind.
  for (ComboBox* c : {&cmbServerMod, &cmbServerAct}) c->Enabled = false;
  for (TextBox* t : {&txtUsuarioMod, &txtPwdMod, &txtUsuarioAct, &txtPwdAct}) t->Enabled = false;
  txtPwdMod.PasswordChar = '*';
  txtPwdAct.PasswordChar = '*';

  cmComparar.Caption = "Comparar";
  cmComparar.Enabled = false;
  cmAbrirMod.Caption = cmAbrirAct.Caption = "...";
  cmCargaBDMod.Caption = cmCargaBDAct.Caption = "Carga BBDD";
  cmCargaBDMod.Enabled = cmCargaBDAct.Enabled = false;
  cmEjecutar.Caption = "Ejecutar SQL";
}

CheckBox* WindowState::checkBox(const std::string& name) {
  for (const auto& spec : kCheckBoxes)
    if (name == spec.name) return &(this->*spec.member);
  return nullptr;
}

ComboBox* WindowState::comboBox(const std::string& name) { return find(*this, kComboBoxes, name); }
TextBox* WindowState::textBox(const std::string& name) { return find(*this, kTextBoxes, name); }
Button* WindowState::button(const std::string& name) { return find(*this, kButtons, name); }
Label* WindowState::label(const std::string& name) { return find(*this, kLabels, name); }

const std::vector<std::string>& WindowState::checkBoxNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& spec : kCheckBoxes) out.emplace_back(spec.name);
    return out;
  }();
  return names;
}

void WindowState::appendError(const std::string& message, const std::string& description) {
  txtErr.Text += message + "\r\n" + description + "\r\n\r\n";
  errorLog.push_back({message, description});
}

}  // namespace brenik::ui
