#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/access/file/Database.h"

namespace brenik::jet {

// Adds a row as Jet's INSERT adds it, whole or not at all (see Database::change): `values` by
// field name; a field left out takes its AutoNumber, its default (when a plain literal) or null.
// Refused as Access refuses it: a value the field cannot hold, a null in a required field or in
// an index that disallows them, an empty text where the field takes none, a key twice in a unique
// index, a value a relation needs in another table that it has not; and, since this program does
// not compute expressions, a default that is not a literal or a validation rule.
void insertValues(Database& db, const std::string& table,
                  const std::vector<std::pair<std::string, Value>>& values);

}  // namespace brenik::jet
