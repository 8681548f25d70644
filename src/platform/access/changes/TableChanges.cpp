#include "platform/access/changes/TableChanges.h"

#include <algorithm>
#include <ctime>
#include <set>

#include "platform/access/changes/ColumnLayout.h"
#include "platform/access/changes/RowChanges.h"
#include "platform/access/changes/TableEdit.h"
#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"
#include "platform/access/read/IndexPages.h"
#include "platform/access/read/UsageMap.h"
#include "platform/access/write/DataPageWriter.h"
#include "platform/access/write/IndexKeys.h"
#include "platform/access/write/IndexWriter.h"
#include "platform/access/write/LongValueWriter.h"
#include "platform/access/write/RowImage.h"
#include "util/Failure.h"

namespace brenik::jet {

namespace {

// MSysObjects Type of the containers ("Tables", "Relationships") and of MSysDb.
constexpr int kContainer = 3;
constexpr int kDatabaseObject = 2;
// The rights a container gives the creator of a new object: every Access-made file holds them on
// its Tables container (for a SID no other row names), and every table Access made there holds,
// in their place, the owner's row alone.
constexpr double kCreatorRights = 0x000F00FE;

// A system table, to add rows to.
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

// The stored cells of the one row of `table` whose `column` holds `id`.
Cells cellsWith(Transaction& t, const TableDef& table, const char* column, std::int32_t id) {
  const std::vector<std::uint32_t> found = rowsWith(t, table, column, id, 1);
  if (found.empty()) damaged(table.page, "catálogo", "no está el objeto " + std::to_string(id));
  return cellsOf(t.format(), table, TableRows(t, table).data(found.front()).bytes);
}

// Now, as Access stamps objects: local time as days since 30 December 1899.
Value now() {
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
  const auto rights = [&](const Cells& c) { return valueOf(t, aces.def.columns[acm], c[acm]).number(); };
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

// Every page the table uses: its definition, its rows, its long values, its index trees.
std::set<std::uint32_t> pagesOf(Transaction& t, const TableDef& def, const TableDefImage& image) {
  std::set<std::uint32_t> pages(def.pages.begin(), def.pages.end());
  const auto add = [&](const std::vector<std::uint32_t>& more) {
    pages.insert(more.begin(), more.end());
  };
  add(usageMapPages(t.pager(), def.usageMap, def.page));
  for (const ByteString& e : image.columnMaps)
    add(usageMapPages(t.pager(), le32(e.data() + 2), def.page));
  for (const RealIndex& r : def.realIndexes)
    add(readIndexTree(t.pager(), r.firstPage, def.page).pages);
  return pages;
}

}  // namespace

void createTable(Database& db, const std::string& table, const std::vector<NewColumn>& columns) {
  requireValidName(table, "tabla");
  const CatalogObject* container = db.findObject("Tables", kContainer);
  const CatalogObject* database = db.findObject("MSysDb", kDatabaseObject);
  const CatalogObject* aces = db.findObject("MSysACEs");
  if (!container || !database || !aces)
    damaged(kCatalogPage, "catálogo", "falta el contenedor Tables, MSysDb o MSysACEs");
  // Tables, linked tables and queries share the container's names.
  for (const CatalogObject& o : db.objects())
    if (o.parentId == container->id && sameName(o.name, table))
      refuse(kJetCommand, "La tabla '" + o.name + "' ya existe.");
  if (columns.empty()) refuse(kJetCommand, "La tabla '" + table + "' no tiene campos.");
  const std::int32_t containerId = container->id, databaseId = database->id;
  const std::uint32_t acesPage = aces->tablePage();
  const auto sortOrder = static_cast<std::uint16_t>(db.header().sortOrder);
  db.change("MSysACEs", [&](Transaction& t) {
    // The definition, with its usage maps on a page of their own, as Access starts a table.
    EditedTable fresh;
    fresh.def.page = t.allocate();
    const std::vector<std::uint32_t> maps = addUsageMaps(t, fresh, 2);
    fresh.def.usageMap = maps[0];
    fresh.def.freeMap = maps[1];
    fresh.image = newTableDefImage(fresh.def.page, maps[0], maps[1]);
    PropertyBlob properties({});
    for (const NewColumn& c : columns) {
      placeColumn(t, fresh, newColumn(fresh.def, table, c.name, c.spec), sortOrder);
      const ColumnProperties& p = c.properties;
      if (p.defaultValue && !p.defaultValue->empty())
        properties.set(c.name, "DefaultValue", kJetMemo, encodeUnicode(*p.defaultValue));
      if (p.required) properties.set(c.name, "Required", kJetBoolean, boolProperty(*p.required));
      if (p.allowZeroLength) properties.set(c.name, "AllowZeroLength", kJetBoolean, boolProperty(true));
    }
    writeTableDefImage(t, fresh.image);

    // Its catalog row: its Id names the definition's page; the owner is the database's.
    const auto id = static_cast<std::int32_t>(fresh.def.page);
    const EditedTable catalog = systemTable(t, kCatalogPage);
    const Cell owner = cellsWith(t, catalog.def, "Id", databaseId)[columnAt(catalog.def, "Owner")];
    Cells row(catalog.def.columns.size());
    setCell(t, catalog, row, "Id", Value(id));
    setCell(t, catalog, row, "ParentId", Value(containerId));
    setCell(t, catalog, row, "Name", Value(table));
    setCell(t, catalog, row, "Type", Value(objtype::kTable));
    setCell(t, catalog, row, "Flags", Value(0));
    setCell(t, catalog, row, "DateCreate", now());
    setCell(t, catalog, row, "DateUpdate", now());
    row[columnAt(catalog.def, "Owner")] = owner;
    if (!properties.empty()) setCell(t, catalog, row, "LvProp", Value::binary(properties.bytes()));
    insertRow(t, catalog.def, row);
    addAccessRows(t, acesPage, containerId, id, owner);
  });
}

void dropTable(Database& db, const std::string& table) {
  const CatalogObject* o = db.findObject(table);
  if (!o) o = db.findObject(table, objtype::kQuery);
  if (!o) refuse(-2147217865, "No se encontró la tabla o la consulta de entrada '" + table + "'.");
  if (o->isSystem()) refuse(kJetIntegrity, "La tabla '" + o->name + "' es del sistema: no se modifica.");
  for (const Relationship& r : db.relationships())
    if (sameName(r.table, o->name) || sameName(r.referencedTable, o->name))
      refuse(kJetIntegrity, "No se puede eliminar la tabla '" + o->name +
                                "'; participa en una o más relaciones.");
  const bool query = o->isQuery();
  const std::int32_t id = o->id;
  const std::uint32_t page = o->tablePage();
  // A query's rows in MSysQueries go with it.
  std::vector<std::uint32_t> systemTables;
  for (const char* name : {"MSysACEs", query ? "MSysQueries" : nullptr})
    if (name)
      if (const CatalogObject* s = db.findObject(name)) systemTables.push_back(s->tablePage());
  db.change(table, [&](Transaction& t) {
    std::set<std::uint32_t> pages;
    if (!query) pages = pagesOf(t, readTableDef(t.pager(), page), readTableDefImage(t, page));
    // The catalog row and the rows that name the object, each out of its table's indexes.
    const TableDef catalog = readTableDef(t.pager(), kCatalogPage);
    const std::vector<std::uint32_t> own = rowsWith(t, catalog, "Id", id);
    if (own.size() != 1)
      damaged(kCatalogPage, "catálogo", "el objeto " + std::to_string(id) + " no tiene una fila");
    for (const std::uint32_t systemPage : systemTables) {
      const TableDef rows = readTableDef(t.pager(), systemPage);
      deleteRows(t, rows, rowsWith(t, rows, "ObjectId", id));
    }
    deleteRows(t, catalog, own);
    for (const std::uint32_t p : pages) t.release(p);
  });
}

}  // namespace brenik::jet
