#include "platform/access/changes/TableChanges.h"

#include <set>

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

// Removes rows of `table`: each out of every index of the table first (in the form each index's
// entries have, read once), its long values released, then the row itself.
void deleteRows(Transaction& t, const TableDef& table, const std::vector<std::uint32_t>& pointers) {
  std::vector<KeyForm> forms;
  for (const RealIndex& index : table.realIndexes) {
    if (!keyable(table, index))
      refuse(kJetCommand, "No se puede quitar la fila: un índice de su tabla tiene claves que "
                          "este programa no calcula.");
    forms.push_back(keyFormOf(t.pager(), table, index,
                              readIndexTree(t.pager(), index.firstPage, table.page).entries));
  }
  TableRows rows(t, table);
  for (const std::uint32_t pointer : pointers) {
    const RowSlot slot = rows.data(pointer);  // keeps the page alive while the row is read
    const ByteString stored(slot.bytes.data(), slot.bytes.data() + slot.bytes.size());
    const Bytes row(stored.data(), stored.size(), pointer >> 8, "fila de datos");
    for (std::size_t i = 0; i < table.realIndexes.size(); ++i)
      if (auto key = rowIndexKey(t.format(), table, table.realIndexes[i], row, forms[i]))
        removeIndexEntry(t, table, i, IndexEntry{std::move(*key), pointer});
    const Cells cells = cellsOf(t.format(), table, row);
    for (std::size_t c = 0; c < table.columns.size(); ++c)
      if (table.columns[c].isLongValue() && cells[c].present && !cells[c].bytes.empty())
        releaseLongValue(t, Bytes(cells[c].bytes.data(), cells[c].bytes.size(), pointer >> 8,
                                  "fila de datos"));
    rows.remove(pointer);
  }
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
