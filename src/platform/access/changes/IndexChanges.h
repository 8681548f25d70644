#pragma once

#include <string>
#include <vector>

#include "platform/access/file/Database.h"

namespace brenik::jet {

// A new index of a table, as Access's CREATE INDEX takes it.
struct IndexSpec {
  struct Key {
    std::string column;
    bool descending = false;
  };
  std::string name;
  std::vector<Key> columns;  // in key order, one to ten
  bool primaryKey = false;   // unique and without nulls as well
  bool unique = false;
  bool disallowNull = false;
  bool ignoreNull = false;  // rows whose key columns are all null get no entry
};

// Adds the index to the definition, with a physical index of its own, and fills its tree from the
// rows, whole or not at all (see Database::change). Refused, with nothing changed, when the name is taken, a column is missing
// or cannot be indexed (memo, OLE object), a primary key exists already, the rows hold a key
// twice where it must be unique, or a null where the index disallows them; and, for now, on a
// table with relations or with physical indexes that logical ones share (see IndexChanges.cpp).
void createIndex(Database& db, const std::string& table, const IndexSpec& spec);

// Removes the index from the definition, with its tree and the pages it used. Refused while a
// relation uses it, and on the tables createIndex refuses.
void dropIndex(Database& db, const std::string& table, const std::string& index);

}  // namespace brenik::jet
