#pragma once

#include <functional>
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

// The refusal createIndex gives where a row holds a null in a key field of an index that
// disallows them, read without a transaction: a dry run's. A key field the table does not have
// yet is one a dry run adds: null on every row unless `filled` says its rows take a value.
// Says nothing of a table that is not there.
void refuseNullKeys(Database& db, const std::string& table, const IndexSpec& spec,
                    const std::function<bool(const std::string& column)>& filled);

// The refusal createIndex gives where the rows hold a key twice in a unique index, read without
// a transaction: a dry run's. An index on a field the table does not have yet (one a dry run
// adds) is left to the real run, as is a table that is not there.
void refuseDuplicateKeys(Database& db, const std::string& table, const IndexSpec& spec);

// The refusal createIndex and dropIndex give on a table whose indexes are numbered otherwise
// than Access numbers them, read without a transaction: a dry run's. Says nothing of a table
// that is not there.
void refuseIndexRenumbering(Database& db, const std::string& table);

// Removes the index from the definition, with its tree and the pages it used. Refused while a
// relation uses it, and on the tables createIndex refuses.
void dropIndex(Database& db, const std::string& table, const std::string& index);

}  // namespace brenik::jet
