#pragma once

#include <string>

#include "platform/access/file/Database.h"

namespace brenik::jet {

// Drops a user table, whole or not at all (see Database::change): its catalog row and its
// access-control rows go, each out of its table's indexes, and every page it used (definition,
// rows, long values, index trees) goes back to the file. Refused, as Access refuses it, while
// the table is in a relation; refused for a query, which this program does not drop yet.
void dropTable(Database& db, const std::string& table);

}  // namespace brenik::jet
