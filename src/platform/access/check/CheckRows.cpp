#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

#include "platform/access/check/CheckMaps.h"
#include "platform/access/check/CheckTable.h"
#include "platform/access/format/Errors.h"
#include "platform/access/read/DataPage.h"
#include "platform/access/read/LongValue.h"
#include "platform/access/read/Rows.h"
#include "platform/access/write/TableDefImage.h"

namespace brenik::jet {

namespace {

constexpr std::size_t kNextPointer = 4;
constexpr std::uint8_t kUserTable = 0x4E;

std::string at(std::uint32_t pointer) {
  return "página " + std::to_string(pointer >> 8) + ", fila " + std::to_string(pointer & 0xFF);
}

bool isLongValuePage(const Page& p) {
  return p.type() == kDataPage && std::memcmp(p.bytes.data() + 4, "LVAL", 4) == 0;
}

// The long values of one table: the pages of each column's maps, and the rows already used by
// a value, so that two values sharing a row are found.
class LongValues {
 public:
  LongValues(CheckContext& ctx, const CheckedTable& t)
      : ctx_(ctx), owner_{"los valores largos", t.name} {
    for (const ByteString& e : t.image.columnMaps) {
      const std::uint16_t number = le16(e.data());
      if (le32(e.data() + 2) == 0) continue;  // a column that never held a long value
      ctx.attempt(
          t.where + ", mapa de valores largos de la columna número " + std::to_string(number), [&] {
            const UsageBits owned = readUsageBits(ctx, le32(e.data() + 2), t.name);
            if (le32(e.data() + 6) != 0) readUsageBits(ctx, le32(e.data() + 6), t.name);
            for (const std::uint32_t p : owned.set) {
              if (p >= ctx.pager().pageCount())
                ctx.reportOutside(t.where + ": el mapa de valores largos de la columna número " +
                                  std::to_string(number) + " lista la página " +
                                  std::to_string(p) + ", " + kOutsideFile);
              else if (!isLongValuePage(ctx.pager().page(p, "página de valores largos")))
                ctx.report(t.where + ": el mapa de valores largos de la columna número " +
                           std::to_string(number) + " lista la página " + std::to_string(p) +
                           ", que no es de valores largos");
              else
                ctx.claim(p, owner_);
            }
          });
    }
  }

  // The 12-byte field of a memo or OLE value.
  void check(const Bytes& field, const std::string& where) {
    if (field.size() < lvfield::kHeader) {
      ctx_.report(where + ": el valor largo mide " + std::to_string(field.size()) + " bytes, menos que su cabecera");
      return;
    }
    const std::uint32_t head = field.u32(0);
    const std::uint32_t length = head & lvfield::kLengthMask;
    const std::uint32_t pointer = field.u32(4);
    if (head & lvfield::kInline) {
      if (field.size() - lvfield::kHeader != length)
        ctx_.report(where + ": el valor largo dice medir " + std::to_string(length) + " bytes y la fila guarda " +
                    std::to_string(field.size() - lvfield::kHeader));
      return;
    }
    std::uint64_t stored = 0;
    std::uint32_t next = pointer;
    std::unordered_set<std::uint32_t> seen;
    while (next != 0) {
      if (!seen.insert(next).second) {
        ctx_.report(where + ": la cadena del valor largo vuelve a la " + at(next));
        return;
      }
      const std::optional<RowSlot> row = liveRow(next, where);
      if (!row) return;
      if (head & lvfield::kSingleRow) {
        stored = row->bytes.size();
        break;
      }
      if (row->bytes.size() < kNextPointer) {
        ctx_.report(where + ": la " + at(next) + " de la cadena del valor largo es demasiado corta");
        return;
      }
      stored += row->bytes.size() - kNextPointer;
      next = row->bytes.u32(0);
      if (stored > length && next != 0) break;  // longer than it says: no need to walk on
    }
    if (stored != length)
      ctx_.report(where + ": el valor largo dice medir " + std::to_string(length) + " bytes y su cadena guarda " +
                  std::to_string(stored) + (next != 0 ? " o más" : ""));
  }

 private:
  std::optional<RowSlot> liveRow(std::uint32_t pointer, const std::string& where) {
    std::optional<RowSlot> row;
    const bool read = ctx_.attempt(where, [&] { row = rowAt(ctx_.pager(), pointer, "página de valores largos"); });
    if (!read) return std::nullopt;
    if (!isLongValuePage(row->page)) {
      ctx_.report(where + ": el valor largo apunta a la " + at(pointer) + ", que no es una página de valores largos");
      return std::nullopt;
    }
    if (row->deleted) {
      ctx_.report(where + ": el valor largo apunta a la " + at(pointer) + ", que está borrada");
      return std::nullopt;
    }
    if (!used_.insert(pointer).second) {
      ctx_.report(where + ": la " + at(pointer) + " de valores largos la usan dos valores");
      return std::nullopt;
    }
    ctx_.claim(pointer >> 8, owner_);
    return row;
  }

  CheckContext& ctx_;
  PageOwner owner_;
  std::unordered_set<std::uint32_t> used_;
};

void checkRowData(CheckContext& ctx, const CheckedTable& t, LongValues& longValues, const Bytes& row,
                  const std::string& where) {
  ctx.attempt(where, [&] {
    const StoredRow stored(ctx.format(), t.def, row);
    if (stored.columnCount() > t.def.maxColumns)
      ctx.report(where + ": la fila dice tener " + std::to_string(stored.columnCount()) +
                 " columnas y la tabla tiene como mucho " + std::to_string(t.def.maxColumns));
    for (std::size_t i = 0; i < t.def.columns.size(); ++i) {
      const Column& c = t.def.columns[i];
      if (c.kind() == ColumnType::Boolean || !stored.present(i)) continue;
      const Bytes data = stored.data(i);
      // A decimal takes its 17 bytes even where its column is not fixed (calcFieldTestV2010).
      const std::size_t room =
          c.kind() == ColumnType::Numeric && !c.calculated ? std::max<std::size_t>(17, c.length)
                                                           : c.length;
      if (storesLongValues(c)) {
        if (data.size() > 0) longValues.check(data, where + ", columna '" + c.name + "'");
      } else if (!c.fixed() && data.size() > room) {
        ctx.report(where + ", columna '" + c.name + "': guarda " + std::to_string(data.size()) +
                   " bytes y la columna admite " + std::to_string(c.length));
      }
    }
  });
}

}  // namespace

void checkRows(CheckContext& ctx, CheckedTable& t) {
  Pager& pager = ctx.pager();
  const Format& f = ctx.format();
  LongValues longValues(ctx, t);
  // Rows marked only 0x8000 are where moved rows live; deleted rows carry 0x4000 as well, and
  // readers that take 0x4000 alone for "deleted" list an unclaimed 0x8000 row as a row.
  std::set<std::uint32_t> movedHere;
  std::map<std::uint32_t, std::uint32_t> moved;    // overflow pointer -> where the row lives
  std::set<std::uint32_t> pages(t.dataPages.begin(), t.dataPages.end());
  for (const std::uint32_t number : t.dataPages) {
    const Page page = pager.page(number, "página de datos");
    const std::string pageWhere = t.where + ", página " + std::to_string(number);
    const std::uint16_t count = page.bytes.u16(f.dataRowCount);
    const std::size_t tableEnd = f.dataRowTable + 2u * count;
    if (tableEnd > f.pageSize) {
      ctx.report(pageWhere + ": dice tener " + std::to_string(count) + " filas, que no caben en la página");
      continue;
    }
    // Rows lie back to back from the end of the page, each before the previous one.
    std::size_t end = f.pageSize;
    bool sound = true;
    for (std::uint16_t r = 0; r < count && sound; ++r) {
      const std::uint16_t raw = page.bytes.u16(f.dataRowTable + 2u * r);
      const std::size_t start = raw & kRowOffsetMask;
      const std::uint32_t pointer = number << 8 | r;
      if (start < tableEnd || start > end) {
        ctx.report(t.where + ", " + at(pointer) + ": empieza en " + std::to_string(start) + ", fuera de [" +
                   std::to_string(tableEnd) + ", " + std::to_string(end) + "]");
        sound = false;
        break;
      }
      const Bytes bytes = page.bytes.sub(start, end - start);
      end = start;
      if (raw & kRowDeleted) {
        if (!(raw & kRowOverflow)) movedHere.insert(pointer);
      } else if (raw & kRowOverflow) {
        t.rows.push_back(pointer);
        if (bytes.size() < 4)
          ctx.report(t.where + ", " + at(pointer) + ": la fila desplazada no guarda a dónde");
        else
          moved.emplace(pointer, bytes.u32(0));
      } else {
        t.rows.push_back(pointer);
        checkRowData(ctx, t, longValues, bytes, t.where + ", " + at(pointer));
      }
    }
    if (sound && page.bytes.u16(2) != end - tableEnd)
      ctx.report(pageWhere + ": su cabecera dice " + std::to_string(page.bytes.u16(2)) +
                 " bytes libres y tiene " + std::to_string(end - tableEnd));
  }
  // A moved row lives, marked deleted, on a data page of the same table, and only one row
  // points at it.
  std::set<std::uint32_t> targets;
  for (const auto& move : moved) {
    const std::uint32_t to = move.second;  // a plain local: lambdas below capture it
    const std::string where = t.where + ", " + at(move.first);
    if (!pages.count(to >> 8)) {
      ctx.report(where + ": la fila desplazada apunta a la " + at(to) + ", que no es de la tabla");
      continue;
    }
    if (!movedHere.count(to)) {
      ctx.report(where + ": la fila desplazada apunta a la " + at(to) + ", que no es una fila desplazada");
      continue;
    }
    if (!targets.insert(to).second) {
      ctx.report(where + ": la " + at(to) + " la señalan dos filas desplazadas");
      continue;
    }
    ctx.attempt(where, [&] {
      const RowSlot slot = rowAt(pager, to, "fila de datos");
      checkRowData(ctx, t, longValues, slot.bytes, where + " (en la " + at(to) + ")");
    });
  }
  for (const std::uint32_t orphan : movedHere)
    if (!targets.count(orphan))
      ctx.report(t.where + ", " + at(orphan) +
                 ": está marcada como fila desplazada y ninguna fila la señala (otros lectores la ven)");
  // Access leaves the counts of its system tables behind; those of user tables Access 2000-2003
  // keeps, Access 2010 not always (calcFieldTestV2010.accdb). No reader goes by it.
  if (t.def.tableType == kUserTable && t.rows.size() != t.def.rowCount) {
    const std::string said = t.where + ": la definición cuenta " + std::to_string(t.def.rowCount) +
                             " filas y la tabla tiene " + std::to_string(t.rows.size());
    if (ctx.accdb())
      ctx.note(said);
    else
      ctx.report(said);
  }
}

}  // namespace brenik::jet
