#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/access/file/Database.h"

namespace brenik::jet {

// An output column of a stored select query that is a plain column of one of its tables.
struct QueryColumn {
  std::string name;    // as the query shows it (its alias, or the column's own name)
  std::string table;   // the table it comes from
  std::string column;  // its name there
};

// The output columns of every stored query, by the query's object id, read from MSysQueries.
// Computed expressions are left out: their type is not stored anywhere.
std::map<std::int32_t, std::vector<QueryColumn>> queryColumns(Database& db);

}  // namespace brenik::jet
