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

}  // namespace brenik
