#include <unordered_set>

#include "engine/Engine.h"
#include "repair/Brenik.h"
#include "repair/Outcomes.h"
#include "repair/VariosAux.h"
#include "util/Text.h"

namespace brenik {

using namespace platform;

bool Engine::dimeIdxNull(long IndexNulls, int BD) const {
  const std::string kind = BD == 1 ? frm_.cmbTipoBDMod.Text
                           : BD == 0 ? frm_.cmbTipoBDAct.Text
                                     : std::string();
  if (kind == "Access") return IndexNulls != adIndexNullsDisallow;
  if (kind == "SQL Server") return IndexNulls != 58325440;
  return false;
}

bool Engine::indicesDiferentes(const Index& im, const Index& ia) const {
  if (frm_.chkIdxCeroSN.Value == 1 && dimeIdxNull(im.IndexNulls, 1) != dimeIdxNull(ia.IndexNulls, 0))
    return true;
  if (im.PrimaryKey != ia.PrimaryKey || im.Unique != ia.Unique) return true;
  if (im.Columns().Count() != ia.Columns().Count() || im.Filter != ia.Filter) return true;
  for (int i = 0; i < im.Columns().Count(); ++i)
    if (!equalsIgnoreCase(im.Columns().Item(i).Name, ia.Columns().Item(i).Name) ||
        im.Columns().Item(i).Descending != ia.Columns().Item(i).Descending)
      return true;
  return false;
}

void Engine::cargaCamposIndice(const std::string& tabla, const std::string& indice, vdLst& campos) {
  campos.deleteAll();
  campos.xcfg_addCampo("Col", false);
  const Index& im = db_.catMod.Tables().Item(tabla).Indexes().Item(indice);
  for (int i = 0; i < im.Columns().Count(); ++i) {
    campos.addItem();
    campos.addItCampo("Col", Value(im.Columns().Item(i).Name));
    campos.addItUpdate();
  }
}

std::string Engine::dimeNombreIndex(const std::string& tabla, vdLst& campos) {
  if (campos.Count() == 0) return {};
  try {
    for (const auto& ia : db_.catAct.Tables().Item(tabla).Indexes()) {
      if (ia->Columns().Count() != campos.Count()) continue;
      // Field order plays no part: each field must be one of the listed ones.
      bool all = true;
      for (int i = 0; all && i < ia->Columns().Count(); ++i) {
        const std::string field = upper(ia->Columns().Item(i).Name);
        bool found = false;
        for (std::int16_t r = 0; !found && r < campos.Count(); ++r)
          found = upper(campos.item(r)->campo("Col").text()) == field;
        all = found;
      }
      if (all) return ia->Name;
    }
    return {};
  } catch (const Failure& f) {
    frm_.dialogs().MsgBox("dimeNombreIndex: " + f.description(), ui::MsgIcon::Information);
    return {};
  }
}

void Engine::comparaIndices(Table& tdM, Table& tdA, std::string& sDif) {
  vdLst campos([this](const std::string& text) { frm_.dialogs().MsgBox(text); });
  const bool byFields = frm_.cmbTipoBDMod.Text == "Access" && frm_.cmbTipoBDAct.Text != "Access";
  const bool sqlRoute = frm_.cmbTipoBDAct.Text != "Access";
  // The target indexes that stand for a model index: never reported as deleted nor dropped.
  std::unordered_set<std::string> counterparts;
  for (const auto& im : tdM.Indexes().list()) {
    if (startsWith(im->Name, "{")) continue;
    if (frm_.chkIdxSN.Value == 1 && esIndiceSN(*im, tdM)) continue;
    std::string counterpart;
    bool exists = false;
    bool nameChange = false;
    if (existeIndice(tdM.Name, im->Name, db_.catAct, db_.cnAct)) {
      counterpart = im->Name;
      exists = true;
    } else {
      if (existeRelacion(tdM.Name, im->Name, db_.catMod)) continue;  // a relation's index
      if (byFields) {
        cargaCamposIndice(tdM.Name, im->Name, campos);
        counterpart = dimeNombreIndex(tdM.Name, campos);
      }
      if (startsWith(counterpart, "{")) continue;
      exists = nameChange = !counterpart.empty();
      // The index an earlier run created for it on the SQL route: its counterpart, under the
      // name that route gives, and no change of name.
      if (!exists && sqlRoute &&
          existeIndice(tdM.Name, nombreIndiceSQL(tdM.Name, *im), db_.catAct, db_.cnAct)) {
        counterpart = db_.catAct.Tables().Item(tdM.Name).Indexes().Item(nombreIndiceSQL(tdM.Name, *im)).Name;
        exists = true;
      }
    }
    if (exists) counterparts.insert(upper(counterpart));
    if (nameChange && frm_.chkCambioNombre.Value == 0) {
      const std::string line = "   Idx. Cambio Nombre: " + im->Name + " -> " + counterpart;
      sDif += line + "\r\n";
      if (report_.on())
        report_.add({{}, "indice_cambio_nombre", im->Name, {{"Nombre", im->Name, counterpart, {}}},
                     {}, line});
    }

    std::string label, outcome;
    std::vector<ReportProperty> properties;
    if (!exists) {
      label = "   Idx. Nuevo: ";
      if (frm_.chkRepIdxNuevos.Value == 1) {
        outcome = creaIndice(frm_, tdA, *im, db_.cnAct);
        if (outcome == repair::kCrearOk && sqlRoute) counterparts.insert(upper(nombreIndiceSQL(tdM.Name, *im)));
      }
    } else {
      const Index& ia = db_.catAct.Tables().Item(tdM.Name).Indexes().Item(counterpart);
      if (!indicesDiferentes(*im, ia)) continue;
      label = "   Idx. Modif: ";
      // Taken before the repair replaces the target's index.
      if (report_.on()) properties = indexProperties(im.get(), &ia);
      if (frm_.chkRepIdxModif.Value == 1) {
        outcome = modificaIndice(frm_, tdA, *im, ia, db_.cnAct);
        if (outcome == repair::kModificarOk && sqlRoute)
          counterparts.insert(upper(nombreIndiceSQL(tdM.Name, *im)));
      }
    }
    const std::string line = label + "'" + im->Name + "'   " + shown(outcome);
    sDif += line + "\r\n" + dimeIndice(*im) + "\r\n";
    if (report_.on())
      report_.add({{}, exists ? "indice_modificado" : "indice_nuevo", im->Name,
                   exists ? std::move(properties) : indexProperties(im.get(), nullptr),
                   shown(outcome), line});
  }
  if (frm_.chkIdxElim.Value == 1) {
    std::string linea;
    EliminaIndex(tdA, db_.cnAct, linea, sDif, counterparts);
  }
}

void Engine::EliminaIndex(Table& tdA, Connection& cnAct, std::string& linea, std::string& sDif,
                          const std::unordered_set<std::string>& counterparts) {
  const bool sqlRoute = frm_.cmbTipoBDAct.Text != "Access";
  for (const auto& ia : tdA.Indexes().list()) {
    if (startsWith(ia->Name, "{")) continue;
    if (counterparts.count(upper(ia->Name))) continue;
    if (existeRelacion(tdA.Name, ia->Name, db_.catAct)) continue;
    if (existeIndice(tdA.Name, ia->Name, db_.catMod, db_.cnMod)) continue;
    // Named as the SQL route names the index it creates for a model index: that index's.
    if (sqlRoute && createdFor(tdA.Name, ia->Name)) continue;
    std::vector<ReportProperty> properties;  // taken before the drop
    if (report_.on()) properties = indexProperties(nullptr, ia.get());
    std::string outcome;
    if (frm_.chkRepIdxElim.Value == 1) {
      try {
        cnAct.ExecuteRepair("Drop Index " + bracketName(ia->Name) + " On " +
                      bracketName(tdA.Name));
        outcome = repair::kEliminarOk;
      } catch (const Failure& f) {
        outcome = repair::kEliminarError;
        frm_.appendError("Error eliminando índice '" + ia->Name + "' en tabla '" + tdA.Name + "'",
                         f.description());
      }
    }
    linea = "   Idx. Elim: '" + ia->Name + "'.   " + shown(outcome);
    sDif += linea + "\r\n";
    if (report_.on())
      report_.add({{}, "indice_eliminado", ia->Name, std::move(properties), shown(outcome), linea});
  }
}

bool Engine::createdFor(const std::string& tabla, const std::string& indice) {
  const Table* t = db_.catMod.Tables().Find(tabla);
  if (!t) return false;
  for (const auto& im : t->Indexes())
    if (equalsIgnoreCase(nombreIndiceSQL(t->Name, *im), indice)) return true;
  return false;
}

}  // namespace brenik
