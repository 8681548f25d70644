#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/access/changes/TableEdit.h"

// Where an index lies in a table definition: its physical entry (key columns, tree, usage map),
// its logical entry (name, number, and for a relation's index the other table's), its counts.

namespace brenik::jet {

// Kinds of logical index.
namespace indexkind {
constexpr std::uint8_t kPlain = 0;
constexpr std::uint8_t kPrimaryKey = 1;
constexpr std::uint8_t kForeignKey = 2;
}  // namespace indexkind

// A logical index entry. A relation's index names the other table's index of the relation by
// that table's definition page and the index's number; `side` is 1 on the referenced table, 2
// on the referencing one, as Access writes them.
struct LogicalIndex {
  std::uint32_t number = 0;
  std::uint32_t real = 0;
  std::uint8_t kind = indexkind::kPlain;
  std::uint8_t side = 0;
  std::int32_t relatedIndex = -1;
  std::uint32_t relatedTable = 0;
  bool cascadeUpdates = false;
  bool cascadeDeletes = false;
};

ByteString logicalIndexEntry(const Format& f, const LogicalIndex& x);

// Where a name goes among the index names, which Access keeps in name order.
std::size_t placeFor(const std::vector<Index>& indexes, const std::string& name);

// A new physical index at the end of the definition (image only), with its usage map and an
// empty root: its number.
std::uint32_t appendRealIndex(Transaction& t, EditedTable& target,
                              const std::vector<IndexColumn>& key, std::uint8_t flags);
// The same at position `at`: the logical indexes of the physical ones from there on follow them.
void insertRealIndex(Transaction& t, EditedTable& target, std::uint32_t at,
                     const std::vector<IndexColumn>& key, std::uint8_t flags);

// Moves the logical indexes numbered `from` and up by `by` (1 to make room for one, -1 after one
// is taken out) in `image`, the definition at `page` (which the caller writes), and makes each
// relation index that names a moved one by number name it anew: in this image, or in another
// table's definition, written now.
void shiftIndexNumbers(Transaction& t, std::uint32_t page, TableDefImage& image,
                       std::uint32_t from, int by);

// Writes the definition, then fills the tree of physical index `real` from the rows, in the form
// a new index takes, and records its counts; refused on a key twice in a unique index.
void fillRealIndex(Transaction& t, EditedTable& target, std::uint32_t real);

// Takes the logical index named `name` out of the definition at `page`, with its physical index
// when no other logical index shares it (its tree's pages go back to the file). The numbers after
// each move down one, as Access numbers them without gaps, and a relation's index elsewhere that
// names a moved one by its number follows it.
void removeLogicalIndex(Transaction& t, std::uint32_t page, const std::string& name);

}  // namespace brenik::jet
