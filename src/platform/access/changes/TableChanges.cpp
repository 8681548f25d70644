#include "platform/access/changes/TableChanges.h"

#include <set>

#include "platform/access/changes/CatalogRows.h"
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
    add(readIndexTree(t.pager(), r.firstPage, def.page, false).pages);
  return pages;
}

}  // namespace

void createTable(Database& db, const std::string& table, const std::vector<NewColumn>& columns) {
  requireValidName(table, "tabla");
  const CatalogPlaces places = catalogPlaces(db, "Tables");
  // Tables, linked tables and queries share the container's names.
  for (const CatalogObject& o : db.objects())
    if (o.parentId == places.container && sameName(o.name, table))
      refuse(kJetCommand, "La tabla '" + o.name + "' ya existe.");
  if (columns.empty()) refuse(kJetCommand, "La tabla '" + table + "' no tiene campos.");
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
      placeColumn(t, fresh, newColumn(fresh.def, table, c.name, c.spec), db.header());
      setNewColumnProperties(properties, c.name, c.properties);
    }
    writeTableDefImage(t, fresh.image);
    // Its Id names the definition's page.
    addCatalogObject(t, places, {static_cast<std::int32_t>(fresh.def.page), table, objtype::kTable,
                                 properties.empty() ? ByteString{} : properties.bytes()});
  });
}

void dropTable(Database& db, const std::string& table) {
  // A table, a stored query, or a link to another database's table (the link alone goes).
  const CatalogObject* o = db.findObject(table);
  for (const int kind : {objtype::kQuery, objtype::kLinkedTable, objtype::kLinkedOdbc})
    if (!o) o = db.findObject(table, kind);
  if (!o) refuse(-2147217865, "No se encontró la tabla o la consulta de entrada '" + table + "'.");
  if (o->isSystem()) refuse(kJetIntegrity, "La tabla '" + o->name + "' es del sistema: no se modifica.");
  for (const Relationship& r : db.relationships())
    if (sameName(r.table, o->name) || sameName(r.referencedTable, o->name))
      refuse(kJetIntegrity, "No se puede eliminar la tabla '" + o->name +
                                "'; participa en una o más relaciones.");
  const bool query = o->isQuery(), pages = o->isTable();
  const std::string name = o->name;
  const std::int32_t id = o->id;
  const std::uint32_t page = o->tablePage();
  // A query's rows in MSysQueries go with it.
  std::vector<std::uint32_t> others;
  for (const char* name : {"MSysACEs", query ? "MSysQueries" : nullptr})
    if (name)
      if (const CatalogObject* s = db.findObject(name)) others.push_back(s->tablePage());
  db.change(table, [&](Transaction& t) {
    std::set<std::uint32_t> owned;
    if (pages) {
      const TableDef def = readTableDef(t.pager(), page);
      refuseHiddenValues(def, name, outcomeOf(StructureEdit::DropTable, {}));
      owned = pagesOf(t, def, readTableDefImage(t, page));
    }
    removeCatalogObject(t, id, others);
    for (const std::uint32_t p : owned) t.release(p);
  });
}

}  // namespace brenik::jet
