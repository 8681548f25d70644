#include "platform/access/check/Checker.h"

#include <map>

#include "platform/access/check/CheckMaps.h"
#include "platform/access/check/CheckTable.h"
#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"
#include "platform/access/read/DataPage.h"

namespace brenik::jet {

namespace {

constexpr std::uint32_t kGlobalMap = 1u << 8;  // page 1, row 0

// Every page in use is marked used (its bit clear) in the global map of free pages. Inline,
// pages past the map's window count as free, so none in use may lie there; by reference, a page
// no map page covers is not listed as free.
void checkGlobalMap(CheckContext& ctx) {
  UsageBits freeBits;
  if (!ctx.attempt("mapa global de páginas",
                   [&] { freeBits = readUsageBits(ctx, kGlobalMap, ""); }))
    return;
  std::uint64_t last = 0;
  for (const auto& r : freeBits.covered) last = std::max(last, r.second);
  for (const auto& [page, owner] : ctx.owners()) {
    if (freeBits.has(page))
      ctx.report("página " + std::to_string(page) + ": la usa " + owner.text() +
                 ", pero el mapa global la da por libre");
    else if (freeBits.inlineForm && page >= last)
      ctx.report("página " + std::to_string(page) + ": la usa " + owner.text() +
                 ", pero queda fuera del mapa global, que llega a la página " +
                 std::to_string(last));
  }
}

// A data page in use that names a table but that the table's map does not list: no reader sees
// its rows, and Access leaves such pages behind (northwind.mdb, MSysNavPaneObjectIDs). Said, not
// damage: nothing reads or allocates it.
void noteUnlistedPages(CheckContext& ctx, const std::map<std::uint32_t, std::string>& tables) {
  UsageBits freeBits;
  if (!ctx.attempt("mapa global de páginas",
                   [&] { freeBits = readUsageBits(ctx, kGlobalMap, ""); }))
    return;
  Pager& pager = ctx.pager();
  for (std::uint32_t p = 0; p < pager.pageCount(); ++p) {
    if (freeBits.has(p) || ctx.owners().count(p)) continue;
    const Page page = pager.page(p, "página");
    if (page.type() != kDataPage) continue;
    const auto table = tables.find(page.bytes.u32(4));
    if (table != tables.end())
      ctx.note("página " + std::to_string(p) + ": es una página de datos de la tabla '" +
               table->second +
               "' que su mapa de páginas no lista; ningún lector ve sus filas (Access deja páginas "
               "así)");
  }
}

}  // namespace

CheckReport checkStructure(Pager& pager, const Header& header, const CatalogReader& objects) {
  if (pager.format().version == Version::Jet3)
    fail("No se comprueban ficheros de Access 97 (Jet 3).");
  CheckContext ctx(pager, header.accdb());
  ctx.claim(0, {"la cabecera", ""});
  // The tables the catalog names, MSysObjects itself first.
  std::map<std::uint32_t, std::string> tables{{kCatalogPage, "MSysObjects"}};
  std::map<std::uint32_t, const CatalogObject*> catalogRows;
  ctx.within("MSysObjects");
  ctx.attempt("catálogo (MSysObjects)", [&] {
    for (const CatalogObject& o : objects()) {
      if (!o.isTable()) continue;
      const auto [it, fresh] = tables.emplace(o.tablePage(), o.name);
      if (fresh) catalogRows[o.tablePage()] = &o;
      if (!fresh && it->first != kCatalogPage)
        ctx.report("tabla '" + o.name + "': su definición, en la página " + std::to_string(o.tablePage()) +
                   ", es también la de la tabla '" + it->second + "'");
    }
  });
  for (const auto& [page, name] : tables) {
    ctx.within(name);
    CheckedTable t;
    const auto row = catalogRows.find(page);
    if (!checkTable(ctx, page, name, row == catalogRows.end() ? nullptr : row->second, t))
      continue;
    checkRows(ctx, t);
    checkIndexes(ctx, t);
  }
  ctx.within("");
  checkGlobalMap(ctx);
  noteUnlistedPages(ctx, tables);
  return {ctx.findings(), ctx.problems(), ctx.damaged(), ctx.notes()};
}

std::string damagedPlaces(const CheckReport& report) {
  std::string out;
  std::size_t left = report.damaged.size();
  for (const auto& place : report.damaged) {
    out += place.first.empty() ? "las estructuras propias del archivo"
                               : "la tabla '" + place.first + "'";
    --left;
    out += left > 1 ? ", " : left == 1 ? " y " : "";
  }
  return out;
}

std::optional<std::string> damageInTheWay(const CheckReport& report, const std::string& table) {
  for (const auto& [place, finding] : report.damaged)
    if (table.empty() || place.empty() || sameName(place, table) ||
        sameName(place, "MSysObjects") || sameName(place, "MSysRelationships"))
      return finding;
  return std::nullopt;
}

}  // namespace brenik::jet
