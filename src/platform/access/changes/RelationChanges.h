#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/access/file/Database.h"

namespace brenik::jet {

// A relation with referential integrity, as Access's Keys.Append makes it.
struct RelationSpec {
  struct Pair {
    std::string column;            // of the referencing table
    std::string referencedColumn;  // of the referenced table; all empty: its primary key's
  };
  std::string name;
  std::string table;            // the referencing table, which holds the foreign key
  std::string referencedTable;  // may be the same table
  std::vector<Pair> columns;    // one to ten, in order
  bool cascadeUpdates = false;
  bool cascadeDeletes = false;
  // Whether its index on the referencing table is to be unique. Unset: as Access makes it,
  // sharing any index on the same columns, unique or not.
  std::optional<bool> unique = std::nullopt;
};

// Relations whose rules set the related fields to null or to their default are refused: no file
// made by Access shows how it keeps them.
[[noreturn]] void refuseNullOrDefaultRule();

// The key of a row on the fields at `at` as a relation matches it (text ignoring letter case, as
// the General order does); nothing when one is null, as such a row needs no match.
std::optional<std::string> relationKey(const Row& row, const std::vector<std::size_t>& at);

// Makes the relation, whole or not at all (see Database::change), as Access keeps one: a row of
// MSysRelationships per column pair, its catalog and access-control rows, an index of the
// relation on the referencing table (sharing a physical index on the same columns; a plain index
// of the relation's name on those columns gives way to it) and a hidden one on the referenced
// table that shares its unique index, each naming the other. Refused when a table or column is missing, the pairs differ in type, the referenced
// columns have no unique index, or a row of the referencing table has values the referenced one
// has not (the description names the row).
void createRelation(Database& db, const RelationSpec& spec);

// Takes the relation of `table` named so out, with its rows and its indexes (an index the
// relation shares with another stays).
void deleteRelation(Database& db, const std::string& table, const std::string& name);

}  // namespace brenik::jet
