#pragma once

#include <optional>
#include <string>

#include "platform/access/pages/PageSpace.h"
#include "platform/access/read/IndexPages.h"
#include "platform/access/read/TableDef.h"
#include "platform/access/write/RowImage.h"

namespace brenik::jet {

// Index keys of Jet 4 files, as the entries of an index store them before the row pointer.
// Each column adds a flag (0x7F ascending, 0x80 descending; a null is 0x00 or 0xFF alone) and
// its bytes; a descending column inverts every byte of its part but the 09 between the segments
// of a binary or GUID value.

// What has been written two ways, as the entries of one index show it. A new or empty index
// takes the defaults.
struct KeyForm {
  // GUIDs in the order of their text ({00112233-4455-6677-...}: the first three groups big
  // endian), as the Java library for Jet files writes them; else in the row's byte order.
  bool guidAsText = true;
  // ß: one position weighing "ss" (Access 2003, testUnicodeCompV2003.mdb), or two, one per s
  // (northwind.mdb, last written by Access 2007). Unknown until an entry shows it: a key the
  // two forms give differently is then refused. With two, Æ, Œ, Þ and their small letters
  // (also weighed as two letters) are refused: no file shows how that Access weighs them.
  enum class SharpS { Unknown, One, Two } sharpS = SharpS::Unknown;
};

// The form the index's entries use: the entry of each row whose key differs in the two ways of
// a part settles that part. Rows are read in the table's order, and the entries (`entries`, the
// tree's, or else read from the file) only once a row needs them: an index whose rows hold no
// GUID and no ß is settled without them. Entries that match no form settle nothing (they are
// damage, which the checker reports).
KeyForm keyFormOf(Pager& pager, const TableDef& table, const RealIndex& index,
                  const std::vector<IndexEntry>* entries = nullptr);

// The key of a row for a real index, from the row's cells as stored (RowImage's cellsOf).
// Fails (kJetIntegrity) with a Spanish description when a column's value cannot be keyed
// exactly: a text character outside the General sort order this program knows, a text column of
// another sort order, or a column type it does not key (memo, OLE, decimal).
ByteString indexKey(const Format& format, const TableDef& table, const RealIndex& index,
                    const Cells& cells, const KeyForm& form);

// One column's part of a key.
void appendColumnKey(ByteString& out, const Format& format, const Column& column, const Cell& cell,
                     bool ascending, const KeyForm& form);

// The key a stored row has in the index, or nothing when the index leaves the row out: it
// ignores nulls and every key column of the row is null. Fails as indexKey does.
std::optional<ByteString> rowIndexKey(const Format& format, const TableDef& table,
                                      const RealIndex& index, const Bytes& row,
                                      const KeyForm& form);

// Every row's entry in the index, in index order: what its leaves must hold (see rowIndexKey).
std::vector<IndexEntry> indexEntries(PageSpace& space, const TableDef& table,
                                     const RealIndex& index, const KeyForm& form);

// Whether every column of the index has a key encoding (memo, OLE, decimal and the types of
// Access 2007 and later have none here).
bool keyable(const TableDef& table, const RealIndex& index);

// A text in the General sort order (1033; version 0 of Access 2000 to 2007, 1 of Access 2010
// and later), ascending, without the flag.
ByteString generalTextKey(const std::string& utf8, KeyForm::SharpS sharpS, int version = 0);

}  // namespace brenik::jet
