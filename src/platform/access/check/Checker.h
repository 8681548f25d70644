#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/access/format/Header.h"
#include "platform/access/pages/Pager.h"
#include "platform/access/read/Catalog.h"

namespace brenik::jet {

// Walks a Jet 4 or Access 2007 and later database and checks its structure: the global usage map against the pages in
// use, each table's definition, usage maps, data pages, rows, overflow rows and long values,
// and every index against its table's rows. A damaged file gives findings, never a crash or a
// hang. Jet 3 files are not checked: that is a failure.
struct CheckReport {
  // Damage: what misleads a reader or a writer. One Spanish sentence each naming the table, page
  // or row; past a thousand, a last line says how many more. Empty when the file is sound.
  std::vector<std::string> findings;
  std::size_t problems = 0;  // all of them
  // Where the damage lies, each place with its first finding: a table (by its catalog name), or
  // "" for the file's own structures (its header, its global map of pages).
  std::map<std::string, std::string> damaged;
  // Not damage: what Access itself leaves behind and reads past (a data page that no map lists),
  // and what could not be checked (an index key this program cannot compute).
  std::vector<std::string> notes;
};
// The file's catalog objects, read when the check comes to them: reading them may fail.
using CatalogReader = std::function<const std::vector<CatalogObject>&()>;
CheckReport checkStructure(Pager& pager, const Header& header, const CatalogReader& objects);

// The first finding that lies in what a change reads or writes: the table it changes (empty:
// any table), the catalog (MSysObjects, MSysRelationships) and the file's own structures.
// Nothing when no damage stands in its way.
std::optional<std::string> damageInTheWay(const CheckReport& report, const std::string& table);

// Where the damage lies, for a message: "la tabla 'A' y la tabla 'B'".
std::string damagedPlaces(const CheckReport& report);

}  // namespace brenik::jet
