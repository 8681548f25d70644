#pragma once

#include <string>

#include "platform/Catalog.h"
#include "platform/Connection.h"

namespace brenik {

// Name lookups that bind the catalog to the connection anew, so they see the changes made
// earlier in the run. Any failure counts as "not there".
bool existeTabla(const std::string& name, platform::Catalog& catalog,
                 const platform::Connection& connection);
bool existeCampo(const std::string& tabla, const std::string& campo, platform::Catalog& catalog,
                 const platform::Connection& connection);

}  // namespace brenik
