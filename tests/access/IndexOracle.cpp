#include "IndexOracle.h"

#include <algorithm>

#include "platform/access/read/DataPage.h"
#include "platform/access/read/UsageMap.h"

namespace brenik::jet::test {

std::vector<IndexEntry> entriesOfRows(Pager& pager, const TableDef& table, const RealIndex& index,
                                      const KeyForm& form) {
  std::vector<IndexEntry> out;
  for (const std::uint32_t number : usageMapPages(pager, table.usageMap, table.page)) {
    const Page page = tableDataPage(pager, number, table.page);
    for (std::uint16_t r = 0; r < rowCount(page, pager.format()); ++r) {
      RowSlot row = rowOf(page, pager.format(), r);
      if (row.deleted) continue;
      if (row.overflow) row = rowAt(pager, row.bytes.u32(0), "fila de datos");
      if (auto key = rowIndexKey(pager.format(), table, index, row.bytes, form))
        out.push_back({std::move(*key), number << 8 | r});
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace brenik::jet::test
