#pragma once

#include <string>

#include "platform/access/file/Database.h"

namespace brenik::jet {

// Drops a user table or a stored query, whole or not at all (see Database::change): its catalog
// row, its access-control rows and a query's rows in MSysQueries go, each out of its table's
// indexes, and every page a table used (definition, rows, long values, index trees) goes back to
// the file. Refused, as Access refuses it, while the table is in a relation.
void dropTable(Database& db, const std::string& table);

}  // namespace brenik::jet
