#pragma once

#include <string>

namespace brenik::platform {

// The name this system gives the primary-key constraint it creates on a SQL Server table.
// Constraint names are unique in a schema, so the table's name is in it.
inline std::string primaryKeyConstraint(const std::string& table) { return "PK_" + table; }

}  // namespace brenik::platform
