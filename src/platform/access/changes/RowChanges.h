#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/access/read/TableDef.h"
#include "platform/access/write/RowImage.h"
#include "platform/access/write/Transaction.h"

// Rows added to and taken from a table together with their entries in every index of the table,
// so that no index is left behind its rows.

namespace brenik::jet {

// Adds a row holding `cells` (see cellFor) and its entry in each index, in the form each index's
// entries have. Refused as Access refuses it when a unique index would hold its key twice, or
// when an index has keys this program does not compute. Returns the row's pointer.
std::uint32_t insertRow(Transaction& t, const TableDef& table, const Cells& cells);

// Writes rows again, each with its new cells (see cellFor) in place of the old: out of every
// index whose key changes and back in with the new key, the long values of changed cells
// released. Refused as insertRow refuses a key twice.
void replaceRows(Transaction& t, const TableDef& table,
                 const std::vector<std::pair<std::uint32_t, Cells>>& rows);

// Removes rows: each out of every index first, its long values released, then the row itself.
void deleteRows(Transaction& t, const TableDef& table, const std::vector<std::uint32_t>& pointers);

}  // namespace brenik::jet
