#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/access/check/CheckContext.h"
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

// Checks the definition of the table at `page`, its usage maps against its data pages, and its
// rows with their overflow pointers and long values; claims every page it uses. False when the
// definition cannot be read at all.
bool checkTable(CheckContext& ctx, std::uint32_t page, const std::string& name, CheckedTable& out);

// The rows and long values of a table whose definition and pages were checked.
void checkRows(CheckContext& ctx, CheckedTable& table);

// Each index tree of a table whose rows were checked: its pages, the order of its entries and
// their links, one entry per row with the row's key.
void checkIndexes(CheckContext& ctx, CheckedTable& table);

}  // namespace brenik::jet
