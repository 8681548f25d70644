#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/access/file/Database.h"
#include "platform/access/write/Transaction.h"

// What a relation with referential integrity asks of the rows of its two tables when rows are
// added, changed or removed.

namespace brenik::jet {

// An enforced relation, its field pairs in order.
struct Link {
  std::string name;
  std::string table;            // the referencing table
  std::string referencedTable;
  std::vector<std::string> columns, referencedColumns;
  bool cascadeUpdates = false;
  bool cascadeDeletes = false;
};

// The relations of the database whose integrity Jet enforces, each with its field pairs in order.
std::vector<Link> enforcedLinks(Database& db);

// Where the fields named so stand in the table's rows (no check: the names come from a relation
// of the table).
std::vector<std::size_t> placesOf(const TableDef& def, const std::vector<std::string>& names);

// The rows of `table` (read through the transaction) by their relation key on the fields
// `columns` (see relationKey), each key's rows in table order; rows with a null there are left out.
using KeyedRows = std::unordered_map<std::string, std::vector<std::uint32_t>>;
KeyedRows rowsByKey(Transaction& t, const TableDef& table, const std::vector<std::string>& columns);

// Refuses `rows` of the link's referencing table when the key of one is not in the referenced
// table, as Jet refuses it.
void requireReferenced(Database& db, Transaction& t, const Link& link, const TableDef& table,
                       const std::vector<Row>& rows);

// Refuses a change of referenced rows that other rows still need, in Jet's words.
[[noreturn]] void refuseRelatedRows(const Link& link);

}  // namespace brenik::jet
