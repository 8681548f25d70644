#pragma once

#include <cstdint>
#include <vector>

#include "platform/access/pages/PageSpace.h"
#include "platform/access/read/IndexPages.h"
#include "platform/access/read/TableDef.h"
#include "platform/access/write/IndexKeys.h"

namespace brenik::jet {

// Writing the trees of a table's real indexes (Jet 4). The first page of an index stays its
// root, so the table definition does not change; the index's usage map lists exactly the pages
// of its tree, and pages the tree no longer needs are released.

// The tree of `table.realIndexes[index]` made anew from every row of the table, with keys of
// the form the index had (see keyFormOf). Refused (kJetIntegrity, with Access's description)
// when a unique index would hold a key twice, or when a key cannot be computed (see
// IndexKeys.h); then nothing is written.
// Returns what the tree holds: its entries and its distinct keys.
struct IndexCounts {
  std::size_t entries = 0;
  std::size_t distinct = 0;
};
IndexCounts rebuildIndex(PageSpace& space, const TableDef& table, std::size_t index,
                         const KeyForm& form);
// Refuses (kJetIntegrity, as Access words it) entries in index order that hold a key twice in a
// unique index; keys of rows whose key columns are all null do not count.
void requireUnique(const Format& f, const TableDef& table, const RealIndex& index,
                   const std::vector<IndexEntry>& entries);

// The form of each real index of the table, read from its entries where it holds the column
// (Column::number), the defaults elsewhere: what rebuildIndexesOf keeps, read before the rows
// change.
std::vector<KeyForm> keyFormsOf(PageSpace& space, const TableDef& table, std::uint16_t column);

// Every real index of the table that holds the column, each with its form.
void rebuildIndexesOf(PageSpace& space, const TableDef& table, std::uint16_t column,
                      const std::vector<KeyForm>& forms);

// One entry more or one less, for a row added to or removed from the table; pages split and
// merge as the entries need.
void insertIndexEntry(PageSpace& space, const TableDef& table, std::size_t index,
                      const IndexEntry& entry);
void removeIndexEntry(PageSpace& space, const TableDef& table, std::size_t index,
                      const IndexEntry& entry);

// The root of a new index of the table at `owner`: an empty leaf on a new page, listed in the
// index's usage map. Returns its number.
std::uint32_t newIndexRoot(PageSpace& space, std::uint32_t owner, std::uint32_t usageMap);

// Writes `entries` (in index order) as the index's tree: leaves filled in order, intermediate
// pages above them as needed, the root on the index's first page.
void writeIndexTree(PageSpace& space, std::uint32_t owner, const RealIndex& index,
                    const std::vector<IndexEntry>& entries);

}  // namespace brenik::jet
