/*
 * Gathers the relations whose integrity is enforced and checks rows against them. enforcedLinks
 * merges the per-column relationship records of each relation into one link, with its field pairs
 * ordered by column index. rowsByKey maps each relation key of a table to its row pointers.
 * requireReferenced builds that map for the referenced table only when a checked row first has a
 * non-null key, then refuses any row whose key is not there.
 */
#include "platform/access/changes/RelatedRows.h"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/access/changes/RelationChanges.h"
#include "platform/access/format/Errors.h"
#include "platform/access/read/Rows.h"
#include "platform/access/write/DataPageWriter.h"
#include "util/Text.h"

namespace brenik::jet {

std::vector<Link> enforcedLinks(Database& db) {
  // Grouping is by upper-cased table and name, so case does not split a relation. The 0x1F
  // separator keeps "AB"+"C" apart from "A"+"BC", and the std::map orders links by that key.
  std::map<std::string, std::vector<Relationship>> byName;  // by table and name, upper case
  for (const Relationship& r : db.relationships())
    if (r.enforced()) byName[upper(r.table) + '\x1F' + upper(r.name)].push_back(r);
  std::vector<Link> out;
  for (auto& [key, pairs] : byName) {
    // Sorting by columnIndex lines up field pairs in key order. The cascade rules are taken from
    // the first pair.
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return a.columnIndex < b.columnIndex; });
    const Relationship& first = pairs.front();
    Link link{first.name, first.table, first.referencedTable, {}, {}, first.cascadeUpdates(),
              first.cascadeDeletes()};
    for (const Relationship& p : pairs) {
      link.columns.push_back(p.column);
      link.referencedColumns.push_back(p.referencedColumn);
    }
    out.push_back(std::move(link));
  }
  return out;
}

std::vector<std::size_t> placesOf(const TableDef& def, const std::vector<std::string>& names) {
  std::vector<std::size_t> out;
  for (const std::string& n : names) out.push_back(static_cast<std::size_t>(def.findColumn(n)));
  return out;
}

KeyedRows rowsByKey(Transaction& t, const TableDef& table, const std::vector<std::string>& columns) {
  std::vector<std::size_t> at;
  std::vector<bool> wanted(table.columns.size(), false);
  for (const std::string& c : columns) {
    const int i = table.findColumn(c);
    // A relation field missing from its table is treated as a damaged definition, not a refusal.
    if (i < 0) damaged(table.page, "relación", "falta el campo " + c);
    at.push_back(static_cast<std::size_t>(i));
    wanted[static_cast<std::size_t>(i)] = true;
  }
  KeyedRows out;
  TableRows rows(t, table);
  for (const std::uint32_t pointer : rows.pointers()) {
    const RowSlot slot = rows.data(pointer);
    // When relationKey yields no key the row is skipped. Otherwise pointers are appended in the
    // order pointers() gives them.
    if (auto key = relationKey(decodeRow(t.pager(), table, slot.bytes, wanted), at))
      out[std::move(*key)].push_back(pointer);
  }
  return out;
}

void requireReferenced(Database& db, Transaction& t, const Link& link, const TableDef& table,
                       const std::vector<Row>& rows) {
  const std::vector<std::size_t> at = placesOf(table, link.columns);
  std::optional<KeyedRows> there;
  for (const Row& row : rows) {
    const auto key = relationKey(row, at);
    if (!key) continue;
    // The referenced table is read once, on the first row with a key. If every row has a null key,
    // it is never read.
    if (!there) {
      const CatalogObject* referenced = db.findObject(link.referencedTable);
      if (!referenced) damaged(kCatalogPage, "catálogo", "falta la tabla " + link.referencedTable);
      there = rowsByKey(t, readTableDef(t.pager(), referenced->tablePage()), link.referencedColumns);
    }
    if (!there->contains(*key))
      refuse(kJetIntegrity, "No se puede agregar o cambiar el registro porque se necesita un "
                            "registro relacionado en la tabla '" + link.referencedTable + "'.");
  }
}

void refuseRelatedRows(const Link& link) {
  refuse(kJetIntegrity, "No se puede eliminar o cambiar el registro porque la tabla '" + link.table +
                            "' incluye registros relacionados.");
}

}  // namespace brenik::jet
