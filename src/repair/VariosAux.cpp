#include "repair/VariosAux.h"

#include "util/Text.h"

namespace brenik {

bool existeTabla(const std::string& name, platform::Catalog& catalog,
                 const platform::Connection& connection) {
  try {
    catalog.SetActiveConnection(connection);
    return upper(catalog.Tables().Item(name).Name) == upper(name);
  } catch (const Failure&) {
    return false;
  }
}

bool existeCampo(const std::string& tabla, const std::string& campo, platform::Catalog& catalog,
                 const platform::Connection& connection) {
  try {
    catalog.SetActiveConnection(connection);
    return upper(catalog.Tables().Item(tabla).Columns().Item(campo).Name) == upper(campo);
  } catch (const Failure&) {
    return false;
  }
}

bool existeIndice(const std::string& tabla, const std::string& indice, platform::Catalog& catalog,
                  const platform::Connection& connection) {
  try {
    catalog.SetActiveConnection(connection);
    return upper(catalog.Tables().Item(tabla).Indexes().Item(indice).Name) == upper(indice);
  } catch (const Failure&) {
    return false;
  }
}

bool existeRelacion(const std::string& tabla, const std::string& relacion,
                    const platform::Catalog& catalog) {
  for (const auto& k : catalog.Tables().Item(tabla).Keys())
    if (!k->RelatedTable.empty() && upper(k->Name) == upper(relacion)) return true;
  return false;
}

}  // namespace brenik
