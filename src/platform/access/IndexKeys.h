#pragma once

#include <optional>
#include <string>

#include "platform/access/IndexPages.h"
#include "platform/access/PageSpace.h"
#include "platform/access/RowImage.h"
#include "platform/access/TableDef.h"

namespace brenik::jet {

// Index keys of Jet 4 files, as the entries of an index store them before the row pointer.
// Each column adds a flag (0x7F ascending, 0x80 descending; a null is 0x00 or 0xFF alone) and
// its bytes; a descending column inverts every byte of its part.
//
// The key of a row for a real index, from the row's cells as stored (RowImage's cellsOf).
// Fails (kJetIntegrity) with a Spanish description when a column's value cannot be keyed
// exactly: a text character outside the General sort order this program knows, or a column type
// it does not key (memo, OLE, decimal).
ByteString indexKey(const Format& format, const TableDef& table, const RealIndex& index,
                    const Cells& cells);

// One column's part of a key.
void appendColumnKey(ByteString& out, const Format& format, const Column& column, const Cell& cell,
                     bool ascending);

// The key a stored row has in the index, or nothing when the index leaves the row out: it
// ignores nulls and every key column of the row is null. Fails as indexKey does.
std::optional<ByteString> rowIndexKey(const Format& format, const TableDef& table,
                                      const RealIndex& index, const Bytes& row);

// Every row's entry in the index, in index order: what its leaves must hold (see rowIndexKey).
std::vector<IndexEntry> indexEntries(PageSpace& space, const TableDef& table,
                                     const RealIndex& index);

// Whether every column of the index has a key encoding (memo, OLE and decimal have none here).
bool keyable(const TableDef& table, const RealIndex& index);

// A text in the General sort order (Jet 4, 1033 version 0), ascending, without the flag.
ByteString generalTextKey(const std::string& utf8);

}  // namespace brenik::jet
