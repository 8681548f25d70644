#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/access/changes/TableEdit.h"

// The rows of the system tables that describe an object: its catalog row, its access-control
// rows, and cells of system tables set by column name.

namespace brenik::jet {

// Where a new object of a container goes, read before the change.
struct CatalogPlaces {
  std::int32_t container = 0;  // the container's Id: the new object's ParentId
  std::int32_t database = 0;   // MSysDb's Id: its row's owner owns new objects
  std::uint32_t aces = 0;      // MSysACEs' definition page
};
// The places of a new object of the container named so ("Tables", "Relationships"); a catalog
// without them is damage.
CatalogPlaces catalogPlaces(Database& db, const char* container);

struct NewObject {
  std::int32_t id = 0;
  std::string name;
  int type = 0;
  ByteString properties;  // LvProp; none when empty
};
// Adds the object's catalog row (to the catalog's indexes too), dated now, and the access-control
// rows Access gives a new object of the container.
void addCatalogObject(Transaction& t, const CatalogPlaces& places, const NewObject& o);

// Removes the object's catalog row and the rows of the system tables at `others` (definition
// pages: MSysACEs, MSysQueries) whose ObjectId names it, each out of its table's indexes.
void removeCatalogObject(Transaction& t, std::int32_t id, const std::vector<std::uint32_t>& others);

// What "now" is when an object is stamped (days since 30 December 1899, local time); nothing:
// the computer's clock. Tests that compare a change made twice fix it.
void setCatalogClock(std::function<double()> clock);

// A system table, to add rows to.
EditedTable systemTable(Transaction& t, std::uint32_t page);
// The place of a column a system table must have; its absence is damage.
std::size_t columnAt(const TableDef& def, const char* name);
void setCell(Transaction& t, const EditedTable& table, Cells& cells, const char* column,
             const Value& v);

}  // namespace brenik::jet
