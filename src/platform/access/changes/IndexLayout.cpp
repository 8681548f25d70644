/*
 * Builds and edits the index entries of a table definition image: physical index entries with
 * their usage map and tree root, their count entries, and logical index entries. insertRealIndex
 * and removeLogicalIndex keep each logical entry's physical number in step through
 * shiftRealIndexes, while shiftIndexNumbers renumbers logical indexes and re-points the partner
 * references of relation indexes, in this image or in other tables' definitions. fillRealIndex
 * must follow the insertion of the physical entry. It writes the image, rereads the definition,
 * builds the tree, then rereads the image to record the counts.
 */
#include "platform/access/changes/IndexLayout.h"

#include "platform/access/changes/ColumnLayout.h"
#include "platform/access/format/Bytes.h"
#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"
#include "platform/access/read/IndexPages.h"
#include "platform/access/write/DataPageWriter.h"
#include "platform/access/write/IndexWriter.h"
#include "platform/access/write/UsageMapWriter.h"
#include "util/Text.h"

namespace brenik::jet {

namespace {

// Leading fields Access writes in every entry of the kind.
constexpr std::uint32_t kRealIndexMagic = 1923;
constexpr std::uint32_t kLogicalIndexMagic = 1625;

// Each of the ten column slots takes 3 bytes: a 16-bit column number, or 0xFFFF when unused, then
// 1 for ascending and 0 for descending or unused. For a two-column key, slots 0 and 1 are filled
// and slots 2 to 9 hold 0xFFFF. The usage map page goes in the 4 bytes just before the root page.
ByteString realIndexEntry(const Format& f, const std::vector<IndexColumn>& key,
                          std::uint32_t usageMap, std::uint32_t root, std::uint8_t flags) {
  ByteString e(f.realIndexEntry, 0);
  put32(e.data(), kRealIndexMagic);
  for (std::size_t slot = 0; slot < 10; ++slot) {
    std::uint8_t* p = e.data() + f.realIndexColumns + 3 * slot;
    put16(p, slot < key.size() ? key[slot].number : 0xFFFF);
    p[2] = slot < key.size() && key[slot].ascending ? 0x01 : 0x00;
  }
  put32(e.data() + f.realIndexFirstPage - 4, usageMap);
  put32(e.data() + f.realIndexFirstPage, root);
  e[f.realIndexFlags] = flags;
  return e;
}

// The rows and the distinct keys of a real index, as Access counts them: every row of the table,
// those an index that ignores nulls leaves out included.
ByteString countEntry(Transaction& t, const TableDef& def, std::size_t real, const IndexCounts& counts) {
  // An index that ignores nulls records the table's full row count, read through TableRows,
  // instead of the number of entries the rebuild produced.
  const bool all = !(def.realIndexes[real].flags & idxflag::kIgnoreNulls);
  ByteString e(t.format().realIndexCountEntry, 0);
  put32(e.data(), static_cast<std::uint32_t>(all ? counts.entries : TableRows(t, def).pointers().size()));
  put32(e.data() + 4, static_cast<std::uint32_t>(counts.distinct));
  return e;
}

// The logical indexes of the physical ones numbered `from` and up follow them as they move by `by`.
void shiftRealIndexes(const Format& f, TableDefImage& image, std::uint32_t from, int by) {
  // The physical index number sits 4 bytes into the logical part of each entry. Inserting at 2
  // with by = 1 turns entries pointing at 2 and 3 into 3 and 4.
  for (ByteString& e : image.logicalIndexes) {
    std::uint8_t* p = e.data() + f.logicalIndexStart + 4;
    if (le32(p) >= from) put32(p, static_cast<std::uint32_t>(static_cast<int>(le32(p)) + by));
  }
}

}  // namespace

// Layout from logicalIndexStart: number, physical number at +4, side at +8, related index at +9
// (-1 is written as 0xFFFFFFFF), related table at +13, the two rule bytes at +17 and +18, and kind
// at +19.
ByteString logicalIndexEntry(const Format& f, const LogicalIndex& x) {
  ByteString e(f.logicalIndexEntry, 0);
  std::uint8_t* p = e.data() + f.logicalIndexStart;
  put32(e.data(), kLogicalIndexMagic);
  put32(p, x.number);
  put32(p + 4, x.real);
  p[8] = x.side;
  put32(p + 9, static_cast<std::uint32_t>(x.relatedIndex));
  put32(p + 13, x.relatedTable);
  if (x.kind == indexkind::kForeignKey) {
    p[17] = x.cascadeUpdates ? 1 : 0;
    p[18] = x.cascadeDeletes ? 1 : 0;
  } else {
    p[17] = p[18] = 0x04;  // the bytes of the rules, as Access leaves them on other indexes
  }
  p[19] = x.kind;
  return e;
}

// Names are compared upper-cased and byte by byte, and the result is the first position not
// sorting before the name. With "A" and "C" present, "b" gets 1, and a name after all others gets
// indexes.size().
std::size_t placeFor(const std::vector<Index>& indexes, const std::string& name) {
  const std::string key = upper(name);
  std::size_t at = 0;
  while (at < indexes.size() && upper(indexes[at].name) < key) ++at;
  return at;
}

std::uint32_t appendRealIndex(Transaction& t, EditedTable& target,
                              const std::vector<IndexColumn>& key, std::uint8_t flags) {
  const auto real = static_cast<std::uint32_t>(target.image.realIndexes.size());
  insertRealIndex(t, target, real, key, flags);
  return real;
}

void insertRealIndex(Transaction& t, EditedTable& target, std::uint32_t at,
                     const std::vector<IndexColumn>& key, std::uint8_t flags) {
  const Format& f = t.format();
  // The tree's root is tied to a new usage map of its own. The count entry stays zeroed until
  // fillRealIndex records counts.
  const std::uint32_t map = addUsageMaps(t, target, 1).front();
  const std::uint32_t root = newIndexRoot(t, target.def.page, map);
  target.image.realIndexes.insert(target.image.realIndexes.begin() + at,
                                  realIndexEntry(f, key, map, root, flags));
  target.image.indexCounts.insert(target.image.indexCounts.begin() + at,
                                  ByteString(f.realIndexCountEntry, 0));
  // This runs after the insertion, so logical entries that pointed at `at` or beyond now point one
  // further, past the new physical index.
  shiftRealIndexes(f, target.image, at, 1);
}

void shiftIndexNumbers(Transaction& t, std::uint32_t page, TableDefImage& image,
                       std::uint32_t from, int by) {
  const Format& f = t.format();
  // The arithmetic goes through int, so by = -1 works.
  const auto shifted = [&](std::uint32_t n) { return static_cast<std::uint32_t>(static_cast<int>(n) + by); };
  // A relation's index whose number moves: its partner (table, number) names it anew.
  struct Moved {
    std::uint32_t table;
    std::uint32_t partner;
    std::uint32_t number;
  };
  std::vector<Moved> moved;
  for (ByteString& e : image.logicalIndexes) {
    std::uint8_t* p = e.data() + f.logicalIndexStart;
    if (le32(p) < from) continue;
    put32(p, shifted(le32(p)));
    // For a moved foreign-key entry, this keeps its related table (+13), its partner's number (+9)
    // and its own new number, so the partner can be re-pointed.
    if (p[19] == indexkind::kForeignKey) moved.push_back({le32(p + 13), le32(p + 9), le32(p)});
  }
  // In `in`, this finds the entry numbered `partner` whose related table is this definition's page
  // and sets its related index to `number`.
  const auto rename = [&](TableDefImage& in, std::uint32_t partner, std::uint32_t number) {
    for (ByteString& e : in.logicalIndexes) {
      std::uint8_t* p = e.data() + f.logicalIndexStart;
      if (le32(p) == partner && le32(p + 13) == page) put32(p + 9, number);
    }
  };
  for (const Moved& m : moved) {
    if (m.table == page) {
      // A relation of the table with itself: its partner is in this image, perhaps moved too.
      rename(image, m.partner >= from ? shifted(m.partner) : m.partner, m.number);
      continue;
    }
    // The other table's definition is read, updated and written here, while this image is left for
    // the caller to write.
    TableDefImage other = readTableDefImage(t, m.table);
    rename(other, m.partner, m.number);
    writeTableDefImage(t, other);
  }
}

void fillRealIndex(Transaction& t, EditedTable& target, std::uint32_t real) {
  // The image is written first so that readTableDef sees the new physical index, and it is read
  // again after the rebuild before the count entry is set.
  writeTableDefImage(t, target.image);
  target.def = readTableDef(t.pager(), target.def.page);
  const IndexCounts counts = rebuildIndex(t, target.def, real, KeyForm{});
  target.image = readTableDefImage(t, target.def.page);
  target.image.indexCounts[real] = countEntry(t, target.def, real, counts);
  writeTableDefImage(t, target.image);
}

void removeLogicalIndex(Transaction& t, std::uint32_t page, const std::string& name) {
  TableDefImage image = readTableDefImage(t, page);
  const TableDef def = readTableDef(t.pager(), page);
  std::size_t at = 0;
  while (at < def.indexes.size() && !sameName(def.indexes[at].name, name)) ++at;
  // A name that is absent is reported as a damaged definition, not a refusal.
  if (at == def.indexes.size()) damaged(page, "definición de tabla", "falta el índice " + name);
  const std::uint32_t number = def.indexes[at].number, real = def.indexes[at].realIndex;
  std::size_t users = 0;
  // This counts the logical indexes sharing the physical one. Only the sole user takes the tree,
  // usage map entry and count entry with it.
  for (const Index& x : def.indexes) users += x.realIndex == real;
  image.logicalIndexes.erase(image.logicalIndexes.begin() + static_cast<long>(at));
  image.indexNames.erase(image.indexNames.begin() + static_cast<long>(at));
  const bool dropReal = users == 1;
  if (dropReal) {
    const RealIndex& r = def.realIndexes[real];
    // Every page of the tree is removed from the index's usage map and released to the file.
    for (const std::uint32_t p : readIndexTree(t.pager(), r.firstPage, def.page, false).pages) {
      removeFromUsageMap(t, r.usageMap, p);
      t.release(p);
    }
    image.realIndexes.erase(image.realIndexes.begin() + static_cast<long>(real));
    image.indexCounts.erase(image.indexCounts.begin() + static_cast<long>(real));
    // Dropping physical index 1 of 0 to 3 moves the logical entries pointing at 2 and 3 down to 1
    // and 2.
    shiftRealIndexes(t.format(), image, real + 1, -1);
  }
  // The shift starts at number + 1 because the removed entry is already erased. The image is then
  // written once.
  shiftIndexNumbers(t, page, image, number + 1, -1);
  writeTableDefImage(t, image);
}

}  // namespace brenik::jet
