#pragma once

#include <string>
#include <vector>

#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/file/Database.h"

namespace brenik::jet {

// A field of a new table.
struct NewColumn {
  std::string name;
  ColumnSpec spec;
  ColumnProperties properties;
};

// Creates a user table with its fields and their properties, whole or not at all (see
// Database::change): its definition and usage maps, its catalog row (in the catalog's indexes),
// the access-control rows Access gives a new table, its property list. Indexes are made
// afterwards, one by one (createIndex). Refused when the name is not valid or another table or
// query has it, or when a field is refused as addColumn refuses it.
void createTable(Database& db, const std::string& table, const std::vector<NewColumn>& columns);

// Drops a user table, a stored query or a link to another database's table, whole or not at all
// (see Database::change): its catalog row, its access-control rows and a query's rows in
// MSysQueries go, each out of its table's indexes, and every page a table used (definition,
// rows, long values, index trees) goes back to the file. Refused, as Access refuses it, while the table is in a relation.
void dropTable(Database& db, const std::string& table);

}  // namespace brenik::jet
