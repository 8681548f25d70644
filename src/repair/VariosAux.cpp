#include "repair/VariosAux.h"

#include "util/Text.h"

namespace brenik {

bool existeTabla(const std::string& name, platform::Catalog& catalog,
                 const platform::Connection& connection) {
  try {
    catalog.SetActiveConnection(connection);
    return equalsIgnoreCase(catalog.Tables().Item(name).Name, name);
  } catch (const Failure&) {
    return false;
  }
}

bool existeCampo(const std::string& tabla, const std::string& campo, platform::Catalog& catalog,
                 const platform::Connection& connection) {
  try {
    catalog.SetActiveConnection(connection);
    return equalsIgnoreCase(catalog.Tables().Item(tabla).Columns().Item(campo).Name, campo);
  } catch (const Failure&) {
    return false;
  }
}

bool existeIndice(const std::string& tabla, const std::string& indice, platform::Catalog& catalog,
                  const platform::Connection& connection) {
  try {
    catalog.SetActiveConnection(connection);
    return equalsIgnoreCase(catalog.Tables().Item(tabla).Indexes().Item(indice).Name, indice);
  } catch (const Failure&) {
    return false;
  }
}

bool existeRelacion(const std::string& tabla, const std::string& relacion,
                    const platform::Catalog& catalog) {
  for (const auto& k : catalog.Tables().Item(tabla).Keys())
    if (!k->RelatedTable.empty() && equalsIgnoreCase(k->Name, relacion)) return true;
  return false;
}

}  // namespace brenik
