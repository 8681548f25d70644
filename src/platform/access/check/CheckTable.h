#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/access/check/CheckContext.h"
#include "platform/access/read/Catalog.h"
#include "platform/access/read/TableDef.h"
#include "platform/access/write/TableDefImage.h"

namespace brenik::jet {

// One table as the checker walks it.
struct CheckedTable {
  std::string name;   // as the catalog names it
  std::string where;  // "tabla 'Clientes'", how findings name it
  TableDef def;
  TableDefImage image;
  std::vector<std::uint32_t> dataPages;  // the data pages of its owned-pages map
  std::vector<std::uint32_t> rows;       // pointers of its live rows, where each was written
};

// Whether the column's values are long values: memo and OLE columns, and calculated columns whose
// result is one of those (Access 2010 and later store them as the result type is stored).
inline bool storesLongValues(const Column& c) {
  return c.isLongValue() || (c.calculated && (c.resultType == 0x0B || c.resultType == 0x0C));
}

// Checks the definition of the table at `page`, its usage maps against its data pages, and its
// rows with their overflow pointers and long values; claims every page it uses. `object` is its
// catalog row, when it has one (for what the definition alone does not say). False when the
// definition cannot be read at all.
bool checkTable(CheckContext& ctx, std::uint32_t page, const std::string& name,
                const CatalogObject* object, CheckedTable& out);

// The rows and long values of a table whose definition and pages were checked.
void checkRows(CheckContext& ctx, CheckedTable& table);

// Each index tree of a table whose rows were checked: its pages, the order of its entries and
// their links, one entry per row with the row's key.
void checkIndexes(CheckContext& ctx, CheckedTable& table);

}  // namespace brenik::jet
