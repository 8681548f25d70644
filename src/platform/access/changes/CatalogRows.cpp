#include "platform/access/changes/CatalogRows.h"

#include <algorithm>
#include <ctime>

#include "platform/access/changes/RowChanges.h"
#include "platform/access/format/Errors.h"
#include "platform/access/write/DataPageWriter.h"

namespace brenik::jet {

EditedTable systemTable(Transaction& t, std::uint32_t page) {
  EditedTable s;
  s.image = readTableDefImage(t, page);
  s.def = readTableDef(t.pager(), page);
  return s;
}

std::size_t columnAt(const TableDef& def, const char* name) {
  const int at = def.findColumn(name);
  if (at < 0) damaged(def.page, "definición de tabla", std::string("no tiene la columna ") + name);
  return static_cast<std::size_t>(at);
}

void setCell(Transaction& t, const EditedTable& table, Cells& cells, const char* column,
             const Value& v) {
  const std::size_t at = columnAt(table.def, column);
  cells[at] = cellFor(t, table, table.def.columns[at], v);
}

namespace {

// MSysObjects Type of the containers ("Tables", "Relationships") and of MSysDb.
constexpr int kContainer = 3;
constexpr int kDatabaseObject = 2;
// The rights a container gives the creator of a new object: every Access-made file holds them on
// its Tables and Relationships containers (for a SID no other row names), and every table and
// relation Access made there holds, in their place, the owner's row.
constexpr double kCreatorRights = 0x000F00FE;

// The stored cells of the one row of `table` whose `column` holds `id`.
Cells cellsWith(Transaction& t, const TableDef& table, const char* column, std::int32_t id) {
  const std::vector<std::uint32_t> found = rowsWith(t, table, column, id, 1);
  if (found.empty()) damaged(table.page, "catálogo", "no está el objeto " + std::to_string(id));
  return cellsOf(t.format(), table, TableRows(t, table).data(found.front()).bytes);
}

std::function<double()>& catalogClock() {
  static std::function<double()> clock;
  return clock;
}

// Now, as Access stamps objects: local time as days since 30 December 1899.
Value now() {
  if (catalogClock()) return Value::date(catalogClock()());
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  constexpr double kUnixEpoch = 25569;
  return Value::date(static_cast<double>(seconds + local.tm_gmtoff) / 86400.0 + kUnixEpoch);
}

// The access-control rows of a new object, as Access writes them: the rows its container passes
// on (inheritable), no longer inheritable, the creator's rights given to the owner.
void addAccessRows(Transaction& t, std::uint32_t acesPage, std::int32_t container,
                   std::int32_t id, const Cell& owner) {
  const EditedTable aces = systemTable(t, acesPage);
  const std::size_t sid = columnAt(aces.def, "SID"), acm = columnAt(aces.def, "ACM"),
                    inheritable = columnAt(aces.def, "FInheritable");
  std::vector<Cells> rows;
  TableRows stored(t, aces.def);
  for (const std::uint32_t p : rowsWith(t, aces.def, "ObjectId", container)) {
    Cells cells = cellsOf(t.format(), aces.def, stored.data(p).bytes);
    if (!cells[inheritable].present) continue;
    cells[inheritable] = {};
    setCell(t, aces, cells, "ObjectId", Value(id));
    rows.push_back(std::move(cells));
  }
  const auto rights = [&](const Cells& c) {
    return valueOf(t.pager(), aces.def.columns[acm], c[acm]).number();
  };
  const auto ofOwner = [&](const Cells& c) { return c[sid].bytes == owner.bytes; };
  const auto creator = std::find_if(rows.begin(), rows.end(), [&](const Cells& c) {
    return !ofOwner(c) && rights(c) == kCreatorRights;
  });
  if (creator != rows.end()) {
    const auto own = std::find_if(rows.begin(), rows.end(), ofOwner);
    if (own == rows.end()) {
      (*creator)[sid] = owner;
    } else {
      const auto merged = static_cast<std::int32_t>(static_cast<std::uint32_t>(rights(*own)) |
                                                    static_cast<std::uint32_t>(rights(*creator)));
      setCell(t, aces, *own, "ACM", Value(merged));
      rows.erase(creator);
    }
  }
  for (const Cells& cells : rows) insertRow(t, aces.def, cells);
}

}  // namespace

void setCatalogClock(std::function<double()> clock) { catalogClock() = std::move(clock); }

CatalogPlaces catalogPlaces(Database& db, const char* container) {
  const CatalogObject* c = db.findObject(container, kContainer);
  const CatalogObject* database = db.findObject("MSysDb", kDatabaseObject);
  const CatalogObject* aces = db.findObject("MSysACEs");
  if (!c || !database || !aces)
    damaged(kCatalogPage, "catálogo", std::string("falta el contenedor ") + container +
                                          ", MSysDb o MSysACEs");
  return {c->id, database->id, aces->tablePage()};
}

void addCatalogObject(Transaction& t, const CatalogPlaces& places, const NewObject& o) {
  const EditedTable catalog = systemTable(t, kCatalogPage);
  const std::size_t ownerAt = columnAt(catalog.def, "Owner");
  const Cell owner = cellsWith(t, catalog.def, "Id", places.database)[ownerAt];
  Cells row(catalog.def.columns.size());
  setCell(t, catalog, row, "Id", Value(o.id));
  setCell(t, catalog, row, "ParentId", Value(places.container));
  setCell(t, catalog, row, "Name", Value(o.name));
  setCell(t, catalog, row, "Type", Value(o.type));
  setCell(t, catalog, row, "Flags", Value(0));
  setCell(t, catalog, row, "DateCreate", now());
  setCell(t, catalog, row, "DateUpdate", now());
  row[ownerAt] = owner;
  if (!o.properties.empty()) setCell(t, catalog, row, "LvProp", Value::binary(o.properties));
  insertRow(t, catalog.def, row);
  addAccessRows(t, places.aces, places.container, o.id, owner);
}

void removeCatalogObject(Transaction& t, std::int32_t id, const std::vector<std::uint32_t>& others) {
  const TableDef catalog = readTableDef(t.pager(), kCatalogPage);
  const std::vector<std::uint32_t> own = rowsWith(t, catalog, "Id", id);
  if (own.size() != 1)
    damaged(kCatalogPage, "catálogo", "el objeto " + std::to_string(id) + " no tiene una fila");
  for (const std::uint32_t page : others) {
    const TableDef rows = readTableDef(t.pager(), page);
    deleteRows(t, rows, rowsWith(t, rows, "ObjectId", id));
  }
  deleteRows(t, catalog, own);
}

}  // namespace brenik::jet
