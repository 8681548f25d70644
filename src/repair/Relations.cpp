#include "repair/Brenik.h"
#include "repair/Outcomes.h"

namespace brenik {

using namespace platform;

std::string creaRelacion(ui::WindowState& frm, Table& td, const Key& km) {
  try {
    auto key = std::make_shared<Key>();
    key->Name = km.Name;
    key->Type = adKeyForeign;
    key->RelatedTable = km.RelatedTable;
    for (int i = 0; i < km.Columns().Count(); ++i) {
      const Column& c = km.Columns().Item(i);
      key->AppendColumn(c.Name);
      key->Columns().Item(c.Name).SetRelatedColumn(c.RelatedColumn());
    }
    key->UpdateRule = km.UpdateRule;
    key->DeleteRule = km.DeleteRule;
    key->OneToOne = km.OneToOne;
    td.AppendKey(key);
    return repair::kCrearOk;
  } catch (const Failure& f) {
    frm.appendError("Error creando relación '" + km.Name + "' en tabla '" + td.Name +
                        "' contra la tabla '" + km.RelatedTable + "'",
                    f.description());
    return repair::kCrearError;
  }
}

std::string modificaRelacion(ui::WindowState& frm, Table& td, const Key& km) {
  const std::string message = "Error modificando relación '" + km.Name + "' en tabla '" + td.Name + "'";
  std::shared_ptr<Key> old;
  try {
    if (const Key* k = td.Keys().Find(km.Name)) old = k->clone();
    td.DeleteKey(km.Name);
  } catch (const Failure& f) {
    frm.appendError(message, f.description());
    return repair::kModificarError;
  }
  if (creaRelacion(frm, td, km) == repair::kCrearOk) return repair::kModificarOk;
  frm.appendError(message, "");
  // Put the old relation back, so a refused copy does not leave the target without its rule;
  // when even that fails, the log says what the target lost.
  if (old) {
    try {
      td.AppendKey(old);
    } catch (const Failure& f) {
      frm.appendError("Error reponiendo relación '" + old->Name + "' en tabla '" + td.Name +
                          "': la tabla se ha quedado sin ella",
                      f.description());
    }
  }
  return repair::kModificarError;
}

std::string dimeRelacion(const Table& td, const Key& k) {
  std::string text = "      Tabla Origen : " + k.RelatedTable + "\r\n" +
                     "      Tabla Destino: " + td.Name + "\r\n";
  if (k.UpdateRule == adRICascade) text += "      Actualizar   : Cascada\r\n";
  if (k.DeleteRule == adRICascade) text += "      Eliminar     : Cascada\r\n";
  text += "      Campos       : \r\n";
  for (int i = 0; i < k.Columns().Count(); ++i) {
    const Column& c = k.Columns().Item(i);
    text += "        '" + k.RelatedTable + "." + c.RelatedColumn() + "' -> '" + td.Name + "." +
            c.Name + "'\r\n";
  }
  return text;
}

}  // namespace brenik
