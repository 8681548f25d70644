#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/access/check/CheckMaps.h"
#include "platform/access/check/CheckTable.h"
#include "platform/access/format/Errors.h"
#include "platform/access/read/DataPage.h"
#include "platform/access/read/IndexPages.h"
#include "platform/access/write/IndexKeys.h"
#include "util/Failure.h"

namespace brenik::jet {

namespace {

constexpr std::size_t kIndexUsageMap = 4;  // bytes before the first page in a real index entry

std::string rowName(std::uint32_t pointer) {
  return "página " + std::to_string(pointer >> 8) + ", fila " + std::to_string(pointer & 0xFF);
}

// The names the table gives real index `r`, for findings.
std::string indexName(const TableDef& t, std::size_t r) {
  std::string names;
  for (const Index& x : t.indexes)
    if (x.realIndex == r) names += (names.empty() ? "'" : ", '") + x.name + "'";
  return "índice " + (names.empty() ? std::to_string(r) : names);
}

using ExpectedKeys = std::vector<std::pair<std::uint32_t, std::optional<ByteString>>>;

// What each live row of the table must have in the index, in the order of the rows' pointers:
// its key, or nothing when the index leaves it out. Rows whose key cannot be computed are left
// unchecked.
ExpectedKeys expectedKeys(CheckContext& ctx, const CheckedTable& t, const RealIndex& index,
                          const KeyForm& form, const std::string& where) {
  ExpectedKeys out;
  out.reserve(t.rows.size());
  bool unkeyable = false;
  for (const std::uint32_t pointer : t.rows) {
    try {
      RowSlot row = rowAt(ctx.pager(), pointer, "fila de datos");
      if (row.overflow) row = rowAt(ctx.pager(), row.bytes.u32(0), "fila de datos");
      out.emplace_back(pointer, rowIndexKey(ctx.format(), t.def, index, row.bytes, form));
    } catch (const Failure& f) {
      // A damaged row is reported by the row checks; a key this program cannot encode (a
      // character outside the sort order it knows) is said once.
      if (f.number() != kJetFailure && !unkeyable) {
        ctx.note(where + ": no se comprueban las claves de algunas filas: " + f.description());
        unkeyable = true;
      }
    }
  }
  return out;
}

void checkIndex(CheckContext& ctx, const CheckedTable& t, std::size_t r) {
  const RealIndex& index = t.def.realIndexes[r];
  const std::string where = t.where + ", " + indexName(t.def, r);
  IndexTree tree;
  if (!ctx.attempt(where, [&] { tree = readIndexTree(ctx.pager(), index.firstPage, t.def.page); })) return;
  const PageOwner owner{"el " + indexName(t.def, r), t.name};
  for (const std::uint32_t p : tree.pages) ctx.claim(p, owner);

  // The tree's pages are the ones its usage map lists.
  const ByteString& entry = t.image.realIndexes[r];
  const std::size_t at = ctx.format().realIndexFirstPage - kIndexUsageMap;
  if (entry.size() >= at + 4) {
    ctx.attempt(where + ", mapa de páginas", [&] {
      const UsageBits map = readUsageBits(ctx, le32(entry.data() + at), t.name);
      for (const std::uint32_t p : tree.pages)
        if (!map.has(p))
          ctx.report(where + ": su mapa de páginas no lista la página " + std::to_string(p) +
                     " del índice");
    });
  }

  // One entry per row, with the row's key.
  // Keys are checked in the form the entries show; a ß no entry shows in either form counts
  // as one position, so that an entry with neither is found.
  KeyForm form = keyFormOf(ctx.pager(), t.def, index, &tree.entries);
  if (form.sharpS == KeyForm::SharpS::Unknown) form.sharpS = KeyForm::SharpS::One;
  const ExpectedKeys expected = expectedKeys(ctx, t, index, form, where);
  // Entries per row, by the row's place among the table's rows (no hashing of 200,000
  // pointers); a pointer that is no row is counted apart.
  std::vector<std::uint8_t> entries(t.rows.size(), 0);
  std::unordered_map<std::uint32_t, int> strays;
  for (const IndexEntry& e : tree.entries) {
    const auto entry = [&](const std::string& finding) {
      ctx.report(where + ": la entrada de la " + rowName(e.pointer) + finding);
    };
    const auto place = std::lower_bound(t.rows.begin(), t.rows.end(), e.pointer);
    const bool isRow = place != t.rows.end() && *place == e.pointer;
    bool twice = false;
    if (isRow) {
      std::uint8_t& n = entries[static_cast<std::size_t>(place - t.rows.begin())];
      twice = n == 1;
      if (n < 2) ++n;
    } else {
      twice = ++strays[e.pointer] == 2;
    }
    if (twice) ctx.report(where + ": la " + rowName(e.pointer) + " tiene más de una entrada");
    const auto row = std::lower_bound(expected.begin(), expected.end(), e.pointer,
                                      [](const auto& x, std::uint32_t p) { return x.first < p; });
    if ((e.pointer >> 8) >= ctx.pager().pageCount())
      entry(std::string(" está ") + kOutsideFile);
    else if (!isRow)
      entry(" no corresponde a ninguna fila de la tabla");
    else if (row == expected.end() || row->first != e.pointer)
      continue;  // a row whose key could not be computed
    else if (!row->second)
      entry(" sobra: el índice no admite filas con la clave nula");
    else if (*row->second != e.key)
      entry(" no tiene la clave de la fila");
  }
  // Both lists in the rows' order: walked together.
  auto place = t.rows.begin();
  for (const auto& [pointer, key] : expected) {
    place = std::lower_bound(place, t.rows.end(), pointer);
    if (key && entries[static_cast<std::size_t>(place - t.rows.begin())] == 0)
      ctx.report(where + ": la " + rowName(pointer) + " no tiene entrada en el índice");
  }
}

}  // namespace

void checkIndexes(CheckContext& ctx, CheckedTable& t) {
  std::sort(t.rows.begin(), t.rows.end());
  for (std::size_t r = 0; r < t.def.realIndexes.size(); ++r) checkIndex(ctx, t, r);
}

}  // namespace brenik::jet
