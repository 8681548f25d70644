#pragma once

#include <cstdint>
#include <vector>

#include "platform/access/DataPage.h"
#include "platform/access/TableDefImage.h"
#include "platform/access/TableDef.h"

namespace brenik::jet {

// The live rows of a table by their pointers (page << 8 | row): where each row was first
// written, which is what indexes point at even when the row has since moved (overflow).
std::vector<std::uint32_t> rowPointers(PageSpace& space, const TableDef& table);

// Where the row a pointer names lives now, following an overflow pointer.
RowSlot rowData(PageSpace& space, std::uint32_t pointer);

// Adds a row to the table (on its last page with room, else on a new page of its own) and
// counts it in the definition. Returns its pointer.
std::uint32_t insertRow(PageSpace& space, const TableDef& table, const ByteString& row);

// Gives the row a pointer names new bytes, keeping the pointer: in its place when its page has
// room, else moved to another page behind an overflow pointer, as Access does.
void replaceRow(PageSpace& space, const TableDef& table, std::uint32_t pointer,
                const ByteString& row);

// Marks the row deleted and no longer counts it in the definition.
void deleteRow(PageSpace& space, const TableDef& table, std::uint32_t pointer);

// A new page of `owner` type 1 for rows (owner: a table's definition page; for long values the
// page is marked "LVAL" instead). Returns its number.
std::uint32_t newRowPage(PageSpace& space, std::uint32_t owner, bool longValues);

// Adds a row to a page that has room for it (see roomFor) and returns its row number.
std::uint16_t addRowToPage(PageSpace& space, std::uint32_t page, const ByteString& row,
                           std::uint16_t flags);
bool roomFor(PageSpace& space, std::uint32_t page, std::size_t rowSize);

}  // namespace brenik::jet
