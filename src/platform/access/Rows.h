#pragma once

#include <functional>
#include <vector>

#include "platform/access/TableDef.h"
#include "util/Value.h"

namespace brenik::jet {

// A row's values in TableDef::columns order.
using Row = std::vector<Value>;

// Decodes one stored row. Columns whose `wanted` entry is false come back empty (saves reading
// their long values); an empty `wanted` means all.
Row decodeRow(Pager& pager, const TableDef& table, const Bytes& row,
              const std::vector<bool>& wanted = {});

// Visits the stored bytes of every live row of the table, page by page as its usage map lists
// them, until `visit` returns false. Deleted rows are skipped; overflow rows are followed to
// where they live.
void scanStoredRows(Pager& pager, const TableDef& table,
                    const std::function<bool(const Bytes&)>& visit);

// The same, decoded.
void scanRows(Pager& pager, const TableDef& table, const std::function<bool(const Row&)>& visit,
              const std::vector<bool>& wanted = {});

}  // namespace brenik::jet
