#pragma once

// What an index must hold, found by the reader's own walk of its table, apart from the writer's
// list of rows: the independent side of every comparison with an index tree.

#include <vector>

#include "platform/access/write/IndexKeys.h"

namespace brenik::jet::test {

// One entry for each live row of the table (the pages its usage map lists, each row where it was
// first written), with the row's key in `form`, in index order. Fails as rowIndexKey does.
std::vector<IndexEntry> entriesOfRows(Pager& pager, const TableDef& table, const RealIndex& index,
                                      const KeyForm& form);

}  // namespace brenik::jet::test
