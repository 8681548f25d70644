#include "repair/VariosAux.h"

#include "util/Text.h"

namespace brenik {

const platform::Table* tablaActual(const std::string& name, platform::Catalog& catalog,
                                  const platform::Connection& connection) {
  try {
    catalog.SetActiveConnection(connection);
    return catalog.Tables().Find(name);
  } catch (const Failure&) {
    return nullptr;
  }
}

bool existeTabla(const std::string& name, platform::Catalog& catalog,
                 const platform::Connection& connection) {
  return tablaActual(name, catalog, connection) != nullptr;
}

bool existeIndice(const std::string& tabla, const std::string& indice, platform::Catalog& catalog,
                  const platform::Connection& connection) {
  const platform::Table* t = tablaActual(tabla, catalog, connection);
  return t && t->Indexes().Find(indice);
}

bool existeRelacion(const std::string& tabla, const std::string& relacion,
                    const platform::Catalog& catalog) {
  for (const auto& k : catalog.Tables().Item(tabla).Keys())
    if (!k->RelatedTable.empty() && equalsIgnoreCase(k->Name, relacion)) return true;
  return false;
}

}  // namespace brenik
