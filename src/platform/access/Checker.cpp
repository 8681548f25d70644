#include "platform/access/Checker.h"

#include <map>

#include "platform/access/CheckMaps.h"
#include "platform/access/CheckTable.h"
#include "platform/access/DataPage.h"
#include "platform/access/Errors.h"

namespace brenik::jet {

namespace {

constexpr std::uint32_t kCatalogPage = 2;
constexpr std::uint32_t kGlobalMap = 1u << 8;  // page 1, row 0

// Every page in use is marked used (its bit clear) in the global map of free pages; pages past
// the map's window count as free, so none in use may lie there.
void checkGlobalMap(CheckContext& ctx) {
  UsageBits freeBits;
  if (!ctx.attempt("mapa global de páginas", [&] { freeBits = readUsageBits(ctx, kGlobalMap); })) return;
  std::uint64_t last = 0;
  for (const auto& r : freeBits.covered) last = std::max(last, r.second);
  for (const auto& [page, owner] : ctx.owners()) {
    if (freeBits.has(page))
      ctx.report("página " + std::to_string(page) + ": la usa " + owner + ", pero el mapa global la da por libre");
    else if (page >= last)
      ctx.report("página " + std::to_string(page) + ": la usa " + owner + ", pero queda fuera del mapa global, que llega a la página " +
                 std::to_string(last));
  }
}

// A data page that says it belongs to a table and is in use must be in the table's map, or its
// rows are lost to every reader.
void checkUnlistedPages(CheckContext& ctx, const std::map<std::uint32_t, std::string>& tables) {
  UsageBits freeBits;
  if (!ctx.attempt("mapa global de páginas", [&] { freeBits = readUsageBits(ctx, kGlobalMap); })) return;
  Pager& pager = ctx.pager();
  for (std::uint32_t p = 0; p < pager.pageCount(); ++p) {
    if (freeBits.has(p) || ctx.owners().count(p)) continue;
    ctx.attempt("página " + std::to_string(p), [&] {
      const Page page = pager.page(p, "página");
      if (page.type() != kDataPage) return;
      const auto table = tables.find(page.bytes.u32(4));
      if (table != tables.end())
        ctx.report("página " + std::to_string(p) + ": es una página de datos en uso de la tabla '" + table->second +
                   "', pero su mapa de páginas no la lista");
    });
  }
}

}  // namespace

CheckReport checkDatabase(Database& db) {
  if (db.format().version == Version::Jet3) fail("No se comprueban ficheros de Access 97 (Jet 3).");
  // Their calculated and complex columns are not checked yet, and would read as damage.
  if (db.header().accdb()) fail("No se comprueban ficheros de Access 2007 o posterior (.accdb).");
  CheckContext ctx(db.pager());
  ctx.claim(0, "la cabecera");
  // The tables the catalog names, MSysObjects itself first.
  std::map<std::uint32_t, std::string> tables{{kCatalogPage, "MSysObjects"}};
  ctx.attempt("catálogo (MSysObjects)", [&] {
    for (const CatalogObject& o : db.objects()) {
      if (!o.isTable()) continue;
      const auto [it, fresh] = tables.emplace(o.tablePage(), o.name);
      if (!fresh && it->first != kCatalogPage)
        ctx.report("tabla '" + o.name + "': su definición, en la página " + std::to_string(o.tablePage()) +
                   ", es también la de la tabla '" + it->second + "'");
    }
  });
  for (const auto& [page, name] : tables) {
    CheckedTable t;
    if (!checkTable(ctx, page, name, t)) continue;
    checkRows(ctx, t);
    checkIndexes(ctx, t);
  }
  checkGlobalMap(ctx);
  checkUnlistedPages(ctx, tables);
  return {ctx.findings(), ctx.problems(), ctx.notes()};
}

}  // namespace brenik::jet
