#include "engine/Engine.h"
#include "repair/Brenik.h"
#include "repair/Outcomes.h"
#include "repair/VariosAux.h"

namespace brenik {

using namespace platform;

bool Engine::relacionesDiferentes(const Key& km, const Key& ka) const {
  if (km.Type != ka.Type || km.RelatedTable != ka.RelatedTable) return true;
  if (km.UpdateRule != ka.UpdateRule || km.DeleteRule != ka.DeleteRule) return true;
  // Only the first pair of columns is compared.
  const Column& cm = km.Columns().Item(0);
  const Column& ca = ka.Columns().Item(0);
  return cm.Name != ca.Name || cm.RelatedColumn() != ca.RelatedColumn();
}

void Engine::comparaRelaciones(Table& tdM, Table& tdA, std::string& sDif) {
  for (const auto& km : tdM.Keys().list()) {
    if (km->RelatedTable.empty()) continue;
    std::string label, outcome, kind;
    std::vector<ReportProperty> properties;  // taken before a repair replaces the target's
    if (!existeRelacion(tdM.Name, km->Name, db_.catAct)) {
      label = "   Relación. Nueva: ";
      kind = "relacion_nueva";
      if (report_.on()) properties = relationProperties(km.get(), nullptr);
      if (frm_.chkRepRelNuevas.Value == 1) outcome = creaRelacion(frm_, tdA, *km);
    } else {
      const Key& ka = db_.catAct.Tables().Item(tdM.Name).Keys().Item(km->Name);
      if (!relacionesDiferentes(*km, ka)) continue;
      label = "   Relación. Modif: ";
      kind = "relacion_modificada";
      if (report_.on()) properties = relationProperties(km.get(), &ka);
      if (frm_.chkRepRelModif.Value == 1) outcome = modificaRelacion(frm_, tdA, *km);
    }
    const std::string line = label + "'" + km->Name + "'   " + shown(outcome);
    sDif += line + "\r\n" + dimeRelacion(tdM, *km) + "\r\n";
    if (report_.on())
      report_.add({{}, kind, km->Name, std::move(properties), shown(outcome), line});
  }
  if (frm_.chkRelElim.Value == 1) EliminaRelacion(tdA, sDif);
}

void Engine::EliminaRelacion(Table& tdA, std::string& sDif) {
  for (const auto& ka : tdA.Keys().list()) {
    if (ka->RelatedTable.empty()) continue;
    if (existeRelacion(tdA.Name, ka->Name, db_.catMod)) continue;
    std::vector<ReportProperty> properties;  // taken before the deletion
    if (report_.on()) properties = relationProperties(nullptr, ka.get());
    std::string outcome;
    if (frm_.chkRepRelElim.Value == 1) {
      try {
        tdA.DeleteKey(ka->Name);
        outcome = repair::kEliminarOk;
      } catch (const Failure& f) {
        outcome = repair::kEliminarError;
        frm_.appendError("Error eliminando relación '" + ka->Name + "' en tabla '" + tdA.Name + "'",
                         f.description());
      }
    }
    const std::string line = "   Relación. Elim: '" + ka->Name + "'.   " + shown(outcome);
    sDif += line + "\r\n" + dimeRelacion(tdA, *ka) + "\r\n";
    if (report_.on())
      report_.add(
          {{}, "relacion_eliminada", ka->Name, std::move(properties), shown(outcome), line});
  }
}

}  // namespace brenik
