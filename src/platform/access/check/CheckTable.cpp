#include "platform/access/check/CheckTable.h"

#include <algorithm>
#include <set>

#include "platform/access/check/CheckMaps.h"
#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"
#include "platform/access/read/DataPage.h"

namespace brenik::jet {

namespace {

// Bytes a fixed column of each type takes; 0 where the definition says.
std::uint16_t fixedSize(ColumnType type) {
  switch (type) {
    case ColumnType::Byte: return 1;
    case ColumnType::Integer: return 2;
    case ColumnType::Long:
    case ColumnType::Single: return 4;
    case ColumnType::Money:
    case ColumnType::Double:
    case ColumnType::DateTime: return 8;
    case ColumnType::Guid: return 16;
    case ColumnType::Numeric: return 17;
    default: break;
  }
  switch (static_cast<std::uint8_t>(type)) {
    case acetype::kComplex: return 4;
    case acetype::kBigInt: return 8;
    case acetype::kExtDate: return 42;
    default: return 0;
  }
}

// 0x11 is a binary type Access uses in MSysAccessObjects; Access 2007 and later add their own.
bool knownType(std::uint8_t type, bool accdb) {
  return (type >= 0x01 && type <= 0x0C) || (type >= 0x0F && type <= 0x11) ||
         (accdb && type >= acetype::kComplex && type <= acetype::kExtDate);
}

void checkColumns(CheckContext& ctx, const CheckedTable& t) {
  const TableDef& d = t.def;
  std::set<std::uint16_t> varSlots;
  std::vector<std::pair<std::uint32_t, const Column*>> fixedRanges;
  for (std::size_t i = 0; i < d.columns.size(); ++i) {
    const Column& c = d.columns[i];
    const std::string col = t.where + ", columna '" + c.name + "'";
    if (c.name.empty()) ctx.report(t.where + ": una columna (número " + std::to_string(c.number) + ") no tiene nombre");
    for (std::size_t j = 0; j < i; ++j)
      if (sameName(c.name, d.columns[j].name)) ctx.report(t.where + ": dos columnas se llaman '" + c.name + "'");
    // Access 2007 keeps columns of types it does not know itself (unsupportedFieldsTestV2007):
    // in such a file they are its own, not damage.
    if (!knownType(c.type, ctx.accdb())) {
      if (ctx.accdb())
        ctx.note(col + ": tipo " + std::to_string(c.type) + " que este programa no conoce: no se comprueba");
      else
        ctx.report(col + ": tipo " + std::to_string(c.type) + " desconocido");
    }
    if (c.number >= d.maxColumns)
      ctx.report(col + ": su número " + std::to_string(c.number) + " no es menor que el máximo de columnas (" +
                 std::to_string(d.maxColumns) + ")");
    if (c.fixed()) {
      const std::uint16_t size = fixedSize(c.kind());
      if (size != 0 && c.length != size)
        ctx.report(col + ": mide " + std::to_string(c.length) + " bytes y su tipo ocupa " + std::to_string(size));
      if (c.kind() != ColumnType::Boolean) fixedRanges.emplace_back(c.fixedOffset, &c);
    } else {
      if (c.varIndex >= d.varColumns)
        ctx.report(col + ": su posición variable " + std::to_string(c.varIndex) +
                   " no es menor que el número de columnas variables (" + std::to_string(d.varColumns) + ")");
      if (!varSlots.insert(c.varIndex).second)
        ctx.report(col + ": comparte la posición variable " + std::to_string(c.varIndex) + " con otra columna");
      if (c.kind() == ColumnType::Text && !storesLongValues(c) && (c.length == 0 || c.length > 510))
        ctx.report(col + ": longitud de texto " + std::to_string(c.length) + " fuera de 1 a 510 bytes");
    }
  }
  std::sort(fixedRanges.begin(), fixedRanges.end());
  for (std::size_t i = 1; i < fixedRanges.size(); ++i) {
    const Column& a = *fixedRanges[i - 1].second;
    const Column& b = *fixedRanges[i].second;
    if (std::uint32_t{a.fixedOffset} + a.length > b.fixedOffset)
      ctx.report(t.where + ": las columnas '" + a.name + "' y '" + b.name + "' se solapan en la parte fija de la fila");
  }
}

void checkIndexDefinitions(CheckContext& ctx, const CheckedTable& t) {
  const TableDef& d = t.def;
  std::vector<bool> used(d.realIndexes.size(), false);
  for (std::size_t i = 0; i < d.indexes.size(); ++i) {
    const Index& x = d.indexes[i];
    if (x.name.empty()) ctx.report(t.where + ": el índice número " + std::to_string(x.number) + " no tiene nombre");
    for (std::size_t j = 0; j < i; ++j)
      if (sameName(x.name, d.indexes[j].name)) ctx.report(t.where + ": dos índices se llaman '" + x.name + "'");
    used[x.realIndex] = true;
  }
  for (std::size_t r = 0; r < d.realIndexes.size(); ++r) {
    if (!used[r]) ctx.report(t.where + ": ningún índice usa el índice físico " + std::to_string(r));
    if (d.realIndexes[r].columns.empty())
      ctx.report(t.where + ": el índice físico " + std::to_string(r) + " no tiene columnas");
  }
}

// Each long-value column has its own pair of usage maps, and only those columns.
void checkColumnMaps(CheckContext& ctx, const CheckedTable& t) {
  std::set<std::uint16_t> mapped;
  for (const ByteString& e : t.image.columnMaps) {
    const std::uint16_t number = le16(e.data());
    const auto col = std::find_if(t.def.columns.begin(), t.def.columns.end(),
                                  [&](const Column& c) { return c.number == number; });
    if (!mapped.insert(number).second)
      ctx.report(t.where + ": la columna número " + std::to_string(number) + " tiene dos mapas de valores largos");
    else if (col != t.def.columns.end() && !storesLongValues(*col))
      ctx.report(t.where + ", columna '" + col->name + "': tiene mapa de valores largos y no es memo ni objeto OLE");
  }
  for (const Column& c : t.def.columns)
    if (storesLongValues(c) && !mapped.count(c.number))
      ctx.report(t.where + ", columna '" + c.name + "': no tiene mapa de páginas de valores largos");
}

// The table's owned-pages map lists its data pages and only them; the free-space map lists some
// of them.
void checkDataPages(CheckContext& ctx, CheckedTable& t) {
  UsageBits owned, free;
  if (!ctx.attempt(t.where + ", mapa de páginas",
                   [&] { owned = readUsageBits(ctx, t.def.usageMap, t.name); }))
    return;
  ctx.attempt(t.where + ", mapa de espacio libre",
              [&] { free = readUsageBits(ctx, t.def.freeMap, t.name); });
  Pager& pager = ctx.pager();
  const PageOwner owner{"los datos", t.name};
  for (const std::uint32_t p : owned.set) {
    if (p >= pager.pageCount()) {
      ctx.report(t.where + ": su mapa de páginas lista la página " + std::to_string(p) + ", " + kOutsideFile);
      continue;
    }
    const Page page = pager.page(p, "página de datos");
    if (page.type() != kDataPage || page.bytes.u32(4) != t.def.page) {
      ctx.report(t.where + ": su mapa de páginas lista la página " + std::to_string(p) +
                 ", que no es una página de datos de la tabla");
      continue;
    }
    ctx.claim(p, owner);
    t.dataPages.push_back(p);
  }
  for (const std::uint32_t p : free.set)
    if (!owned.has(p) && p < pager.pageCount())
      ctx.report(t.where + ": su mapa de espacio libre lista la página " + std::to_string(p) +
                 ", que no está en su mapa de páginas");
}

}  // namespace

bool checkTable(CheckContext& ctx, std::uint32_t page, const std::string& name,
                const CatalogObject* object, CheckedTable& t) {
  t.name = name;
  t.where = "tabla '" + name + "'";
  if (!ctx.attempt(t.where, [&] {
        t.def = readTableDef(ctx.pager(), page);
        if (object) applyResultTypes(t.def, *object);
        t.image = readTableDefImage(ctx.pager(), page);
      }))
    return false;
  for (const std::uint32_t p : t.def.pages) ctx.claim(p, {"la definición", name});
  checkColumns(ctx, t);
  checkIndexDefinitions(ctx, t);
  if (ctx.format().version == Version::Jet4) checkColumnMaps(ctx, t);
  checkDataPages(ctx, t);
  return true;
}

}  // namespace brenik::jet
