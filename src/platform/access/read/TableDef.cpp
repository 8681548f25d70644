#include "platform/access/read/TableDef.h"

#include <algorithm>

#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"

namespace brenik::jet {

namespace {

constexpr const char* kWhat = "definición de tabla";
constexpr std::uint8_t kTdefPage = 0x02;
constexpr std::size_t kTdefHeader = 8;  // type, unknown, free space / "VC", next page
constexpr int kIndexKeySlots = 10;
// 255 columns and their indexes take a few pages; a longer chain is damage, not a table.
constexpr std::size_t kMaxTdefPages = 64;

// Concatenates the chain: the first page whole, the next ones without their 8-byte header.
std::vector<std::uint8_t> readChain(Pager& pager, std::uint32_t first,
                                    std::vector<std::uint32_t>& pages) {
  std::vector<std::uint8_t> out;
  std::uint32_t number = first;
  while (number != 0) {
    // A chain is a few pages long: the ones read so far are searched in order.
    if (std::find(pages.begin(), pages.end(), number) != pages.end())
      damaged(first, kWhat, "la cadena de páginas vuelve a la página " + std::to_string(number));
    if (pages.size() == kMaxTdefPages)
      damaged(first, kWhat, "más de " + std::to_string(kMaxTdefPages) + " páginas");
    const Page p = pager.page(number, kWhat);
    if (p.type() != kTdefPage)
      damaged(number, kWhat,
              "la página no es de definición de tabla (tipo " + std::to_string(p.type()) + ")");
    const std::uint8_t* d = p.bytes.data();
    out.insert(out.end(), out.empty() ? d : d + kTdefHeader, d + p.bytes.size());
    pages.push_back(number);
    number = p.bytes.u32(4);
  }
  return out;
}

// A name with its length prefix; advances pos.
std::string readName(const Bytes& b, const Format& f, std::size_t& pos) {
  const std::size_t len = f.nameLengthBytes == 1 ? b.u8(pos) : b.u16(pos);
  pos += f.nameLengthBytes;
  const Bytes name = b.sub(pos, len);
  pos += len;
  return decodeText(f.unicode, name.data(), name.size());
}

// count * size must fit in what is left of the definition, so a damaged count cannot allocate.
void requireEntries(const Bytes& b, std::size_t pos, std::uint64_t count, std::size_t size,
                    const char* entries) {
  if (count * size > b.size() - std::min(pos, b.size()))
    b.fail(std::to_string(count) + " " + entries + " no caben en la definición");
}

}  // namespace

int TableDef::findColumn(const std::string& name) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (sameName(columns[i].name, name)) return static_cast<int>(i);
  return -1;
}

TableDef readTableDef(Pager& pager, std::uint32_t page) {
  const Format& f = pager.format();
  TableDef t;
  t.page = page;
  const std::vector<std::uint8_t> buf = readChain(pager, page, t.pages);
  const Bytes b(buf.data(), buf.size(), page, kWhat);

  t.rowCount = b.u32(f.tdefRowCount);
  t.nextAutoNumber = b.u32(f.tdefAutoNumber);
  t.tableType = b.u8(f.tdefTableType);
  t.maxColumns = b.u16(f.tdefMaxColumns);
  t.varColumns = b.u16(f.tdefVarColumns);
  const std::uint16_t columnCount = b.u16(f.tdefColumnCount);
  const std::uint32_t indexCount = b.u32(f.tdefIndexCount);
  const std::uint32_t realIndexCount = b.u32(f.tdefRealIndexCount);
  t.usageMap = b.u32(f.tdefUsageMap);
  t.freeMap = b.u32(f.tdefFreeMap);

  std::size_t pos = f.tdefBlockEnd;
  requireEntries(b, pos, realIndexCount, f.realIndexCountEntry, "índices");
  pos += std::size_t{realIndexCount} * f.realIndexCountEntry;

  requireEntries(b, pos, columnCount, f.columnEntry, "columnas");
  t.columns.resize(columnCount);
  for (Column& c : t.columns) {
    const Bytes e = b.sub(pos, f.columnEntry);
    c.type = e.u8(0);
    c.number = e.u16(f.colNumber);
    c.varIndex = e.u16(f.colVarIndex);
    c.misc = e.u16(f.colMisc);
    c.scale = e.u8(f.colScale);
    c.precision = e.u8(f.colPrecision);
    c.flags = e.u8(f.colFlags);
    if (f.unicode) {
      const std::uint8_t extra = e.u8(f.colFlags + 1);
      c.compressedUnicode = extra & 0x01;
      c.calculated = extra & 0xC0;
      if (c.kind() == ColumnType::Text || c.kind() == ColumnType::Memo)
        c.sortVersion = e.u8(f.colMisc + 3);
    }
    c.fixedOffset = e.u16(f.colFixedOffset);
    c.length = e.u16(f.colLength);
    pos += f.columnEntry;
  }
  for (Column& c : t.columns) c.name = readName(b, f, pos);
  // Stored in definition order already in practice; sorting makes it a guarantee.
  const auto byNumber = [](const Column& x, const Column& y) { return x.number < y.number; };
  if (!std::is_sorted(t.columns.begin(), t.columns.end(), byNumber))
    std::stable_sort(t.columns.begin(), t.columns.end(), byNumber);
  for (std::size_t i = 1; i < t.columns.size(); ++i)
    if (t.columns[i].number == t.columns[i - 1].number)
      b.fail("dos columnas con el número " + std::to_string(t.columns[i].number));

  requireEntries(b, pos, realIndexCount, f.realIndexEntry, "índices");
  t.realIndexes.resize(realIndexCount);
  for (RealIndex& r : t.realIndexes) {
    const Bytes e = b.sub(pos, f.realIndexEntry);
    std::size_t k = f.realIndexColumns;
    for (int slot = 0; slot < kIndexKeySlots; ++slot, k += 3) {
      const std::uint16_t number = e.u16(k);
      if (number == 0xFFFF) continue;
      IndexColumn ic;
      ic.number = number;
      ic.ascending = e.u8(k + 2) == 0x01;
      const auto col = std::find_if(t.columns.begin(), t.columns.end(),
                                    [&](const Column& c) { return c.number == number; });
      if (col == t.columns.end())
        b.fail("un índice usa la columna " + std::to_string(number) + ", que no existe");
      ic.name = col->name;
      r.columns.push_back(std::move(ic));
    }
    r.usageMap = e.u32(f.realIndexFirstPage - 4u);
    r.firstPage = e.u32(f.realIndexFirstPage);
    r.flags = e.u8(f.realIndexFlags);
    pos += f.realIndexEntry;
  }

  requireEntries(b, pos, indexCount, f.logicalIndexEntry, "índices");
  t.indexes.resize(indexCount);
  for (Index& x : t.indexes) {
    const Bytes e = b.sub(pos + f.logicalIndexStart, f.logicalIndexEntry - f.logicalIndexStart);
    x.number = e.u32(0);
    x.realIndex = e.u32(4);
    x.relatedTableType = e.u8(8);
    x.relatedIndex = e.i32(9);
    x.relatedTablePage = e.u32(13);
    x.cascadeUpdates = e.u8(17) != 0;
    x.cascadeDeletes = e.u8(18) != 0;
    x.kind = e.u8(19);
    if (x.realIndex >= t.realIndexes.size())
      b.fail("el índice " + std::to_string(x.number) + " apunta al índice físico " +
             std::to_string(x.realIndex) + ", que no existe");
    const RealIndex& r = t.realIndexes[x.realIndex];
    x.columns = r.columns;
    x.flags = r.flags;
    pos += f.logicalIndexEntry;
  }
  for (Index& x : t.indexes) x.name = readName(b, f, pos);
  return t;
}

}  // namespace brenik::jet
