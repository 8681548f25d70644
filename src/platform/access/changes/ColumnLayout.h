#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/changes/TableEdit.h"
#include "platform/access/format/Header.h"

// Where a column lies in a table definition: its entry, its place among the fixed bytes or the
// variable slots, the usage maps of its long values.

namespace brenik::jet {

// The column as the definition will hold it; offsets are filled in by the caller. Refuses a
// type or size Access does not take.
Column columnFor(const ColumnSpec& spec, const std::string& name);
// The column `name` as the table named `table` (its definition `def`) can take it: refused when
// the name is not valid or taken, the table has the most columns, or a second AutoNumber.
Column newColumn(const TableDef& def, const std::string& table, const std::string& name,
                 const ColumnSpec& spec);
// Refuses a decimal column in an Access 2007 or later file.
void refuseDecimalIn(const Header& header, ColumnType type, const std::string& name);
// The definition's entry for the column.
ByteString columnEntry(const Column& c, std::uint16_t sortOrder);
// The first fixed offset that no live column uses. Old rows may hold a deleted column's bytes
// past it, but the new column's null bit lies beyond their column count, so they read it null.
std::uint16_t nextFixedOffset(const TableDef& def);
// Gives the column its number and its place (the next fixed offset or variable slot) and adds
// it to the definition, in memory (image and def alike), with a long-value column's usage maps.
void placeColumn(PageSpace& space, EditedTable& target, Column c, const Header& header);
// `count` new empty inline usage maps, side by side on a page that already holds the table's
// maps when one has room, else on a new one: their row pointers.
std::vector<std::uint32_t> addUsageMaps(PageSpace& space, const EditedTable& target,
                                        std::size_t count);
// Two inline usage maps for a new long-value column, on a page that already holds the table's
// maps when one has room, else on a new one. Returns the definition's entry for them.
ByteString addLongValueMaps(PageSpace& space, const EditedTable& target, std::uint16_t number);
// Every row is about to be written again without the variable slot `slot`: the variable
// columns after it move down one.
void closeVarSlot(EditedTable& target, std::uint16_t slot);

}  // namespace brenik::jet
