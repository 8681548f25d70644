/*
 * Writes table rows through a Transaction while keeping every physical index of the table in step
 * with them. Each operation first works out one key form per physical index, refusing up front
 * when any index's keys cannot be computed; rowIndexKey then derives a row's key for each index
 * from the row's stored bytes, and entries are inserted or removed by index position and row
 * pointer. Long values a row stops holding are released as it changes or goes.
 */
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
  // One form per physical index in realIndexes order, so forms[i] goes with realIndexes[i]; an
  // unkeyable index refuses the whole operation before anything is written.
  std::vector<KeyForm> forms;
  for (const RealIndex& index : table.realIndexes) {
    if (!keyable(table, index)) refuse(kJetCommand, refusal);
    forms.push_back(keyFormOf(t.pager(), table, index));
  }
  return forms;
}

// Gives back the long values of a row's cells (those not in `kept`, when given): the row that
// held them goes or takes others.
void releaseLongValues(Transaction& t, const TableDef& table, const Cells& cells,
                       std::uint32_t pointer, const Cells* kept = nullptr) {
  // Skips columns that are not long values, absent and empty cells and, when kept is given, any
  // long value whose bytes the new cells still hold.
  for (std::size_t c = 0; c < table.columns.size(); ++c)
    if (table.columns[c].isLongValue() && cells[c].present && !cells[c].bytes.empty() &&
        !(kept && (*kept)[c].bytes == cells[c].bytes))
      releaseLongValue(t, Bytes(cells[c].bytes.data(), cells[c].bytes.size(), pointer >> 8,
                                "fila de datos"));
}

}  // namespace

std::uint32_t insertRow(Transaction& t, const TableDef& table, const Cells& cells) {
  const std::vector<KeyForm> forms = keyFormsOf(
      t, table, "No se puede agregar la fila: un índice de su tabla tiene claves que este "
                "programa no calcula.");
  // The row is stored before any index entry, since each entry needs the pointer the insert
  // returns.
  const ByteString stored = buildRow(t.format(), table, cells);
  const std::uint32_t pointer = TableRows(t, table).insert(stored);
  const Bytes row(stored.data(), stored.size(), pointer >> 8, "fila de datos");
  // An index for which rowIndexKey yields no key gets no entry for this row.
  for (std::size_t i = 0; i < table.realIndexes.size(); ++i)
    if (auto key = rowIndexKey(t.format(), table, table.realIndexes[i], row, forms[i]))
      insertIndexEntry(t, table, i, IndexEntry{std::move(*key), pointer});
  return pointer;
}

void replaceRows(Transaction& t, const TableDef& table,
                 const std::vector<std::pair<std::uint32_t, Cells>>& rows) {
  const std::vector<KeyForm> forms = keyFormsOf(
      t, table, "No se puede cambiar la fila: un índice de su tabla tiene claves que este "
                "programa no calcula.");
  const Format& f = t.format();
  TableRows stored(t, table);
  // Every old key goes before any new one comes, so that rows trading keys are no duplicates.
  std::vector<std::vector<std::optional<ByteString>>> fresh(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& [pointer, cells] = rows[r];
    const ByteString image = buildRow(f, table, cells);
    const Bytes after(image.data(), image.size(), pointer >> 8, "fila de datos");
    const RowSlot slot = stored.data(pointer);
    // The old bytes are copied out before the replace below overwrites the slot.
    const ByteString old(slot.bytes.data(), slot.bytes.data() + slot.bytes.size());
    const Bytes before(old.data(), old.size(), pointer >> 8, "fila de datos");
    for (std::size_t i = 0; i < table.realIndexes.size(); ++i) {
      auto was = rowIndexKey(f, table, table.realIndexes[i], before, forms[i]);
      auto now = rowIndexKey(f, table, table.realIndexes[i], after, forms[i]);
      // An unchanged key, or none before and after, leaves that index alone.
      if (was == now) {
        fresh[r].emplace_back();
        continue;
      }
      if (was) removeIndexEntry(t, table, i, IndexEntry{std::move(*was), pointer});
      fresh[r].push_back(std::move(now));
    }
    // Long values of the old row that the new cells do not keep are released before the row is
    // overwritten.
    releaseLongValues(t, table, cellsOf(f, table, before), pointer, &cells);
    stored.replace(pointer, image);
  }
  // Second pass: the new keys go in only after every row's old keys are out.
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t i = 0; i < table.realIndexes.size(); ++i)
      if (fresh[r][i]) insertIndexEntry(t, table, i, IndexEntry{std::move(*fresh[r][i]), rows[r].first});
}

void deleteRows(Transaction& t, const TableDef& table, const std::vector<std::uint32_t>& pointers) {
  const std::vector<KeyForm> forms = keyFormsOf(
      t, table, "No se puede quitar la fila: un índice de su tabla tiene claves que este "
                "programa no calcula.");
  TableRows rows(t, table);
  for (const std::uint32_t pointer : pointers) {
    const RowSlot slot = rows.data(pointer);  // keeps the page alive while the row is read
    // A copy, so the row's bytes stay readable while its entries and long values are removed.
    const ByteString stored(slot.bytes.data(), slot.bytes.data() + slot.bytes.size());
    const Bytes row(stored.data(), stored.size(), pointer >> 8, "fila de datos");
    for (std::size_t i = 0; i < table.realIndexes.size(); ++i)
      if (auto key = rowIndexKey(t.format(), table, table.realIndexes[i], row, forms[i]))
        removeIndexEntry(t, table, i, IndexEntry{std::move(*key), pointer});
    releaseLongValues(t, table, cellsOf(t.format(), table, row), pointer);
    // The row goes last, after its index entries and long values, both found from its bytes.
    rows.remove(pointer);
  }
}

}  // namespace brenik::jet
