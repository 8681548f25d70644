#pragma once

#include <string>

#include "platform/Catalog.h"
#include "platform/Connection.h"

namespace brenik {

// Name lookups that bind the catalog to the connection anew, so they see the changes made
// earlier in the run. Any failure counts as "not there".
bool existeTabla(const std::string& name, platform::Catalog& catalog,
                 const platform::Connection& connection);
// The table as it is now, or nullptr; valid until the next change made through the connection.
const platform::Table* tablaActual(const std::string& name, platform::Catalog& catalog,
                                   const platform::Connection& connection);

bool existeIndice(const std::string& tabla, const std::string& indice, platform::Catalog& catalog,
                  const platform::Connection& connection);
// Whether the table has a relation (a key with a related table) of that name. Does not bind
// anew; a missing table is a failure.
bool existeRelacion(const std::string& tabla, const std::string& relacion,
                    const platform::Catalog& catalog);

}  // namespace brenik
