#include "platform/access/changes/RowChanges.h"

#include "platform/access/format/Errors.h"
#include "platform/access/read/IndexPages.h"
#include "platform/access/write/DataPageWriter.h"
#include "platform/access/write/IndexKeys.h"
#include "platform/access/write/IndexWriter.h"
#include "platform/access/write/LongValueWriter.h"

namespace brenik::jet {

namespace {

// The form of each index's keys, read once from its entries.
std::vector<KeyForm> keyFormsOf(Transaction& t, const TableDef& table, const char* refusal) {
  std::vector<KeyForm> forms;
  for (const RealIndex& index : table.realIndexes) {
    if (!keyable(table, index)) refuse(kJetCommand, refusal);
    forms.push_back(keyFormOf(t.pager(), table, index,
                              readIndexTree(t.pager(), index.firstPage, table.page).entries));
  }
  return forms;
}

}  // namespace

std::uint32_t insertRow(Transaction& t, const TableDef& table, const Cells& cells) {
  const std::vector<KeyForm> forms = keyFormsOf(
      t, table, "No se puede agregar la fila: un índice de su tabla tiene claves que este "
                "programa no calcula.");
  const ByteString stored = buildRow(t.format(), table, cells);
  const std::uint32_t pointer = TableRows(t, table).insert(stored);
  const Bytes row(stored.data(), stored.size(), pointer >> 8, "fila de datos");
  for (std::size_t i = 0; i < table.realIndexes.size(); ++i)
    if (auto key = rowIndexKey(t.format(), table, table.realIndexes[i], row, forms[i]))
      insertIndexEntry(t, table, i, IndexEntry{std::move(*key), pointer});
  return pointer;
}

void deleteRows(Transaction& t, const TableDef& table, const std::vector<std::uint32_t>& pointers) {
  const std::vector<KeyForm> forms = keyFormsOf(
      t, table, "No se puede quitar la fila: un índice de su tabla tiene claves que este "
                "programa no calcula.");
  TableRows rows(t, table);
  for (const std::uint32_t pointer : pointers) {
    const RowSlot slot = rows.data(pointer);  // keeps the page alive while the row is read
    const ByteString stored(slot.bytes.data(), slot.bytes.data() + slot.bytes.size());
    const Bytes row(stored.data(), stored.size(), pointer >> 8, "fila de datos");
    for (std::size_t i = 0; i < table.realIndexes.size(); ++i)
      if (auto key = rowIndexKey(t.format(), table, table.realIndexes[i], row, forms[i]))
        removeIndexEntry(t, table, i, IndexEntry{std::move(*key), pointer});
    const Cells cells = cellsOf(t.format(), table, row);
    for (std::size_t c = 0; c < table.columns.size(); ++c)
      if (table.columns[c].isLongValue() && cells[c].present && !cells[c].bytes.empty())
        releaseLongValue(t, Bytes(cells[c].bytes.data(), cells[c].bytes.size(), pointer >> 8,
                                  "fila de datos"));
    rows.remove(pointer);
  }
}

}  // namespace brenik::jet
