#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/access/file/Database.h"
#include "platform/access/write/PropertyBlob.h"
#include "platform/access/write/RowImage.h"
#include "platform/access/write/TableDefImage.h"

// What every change of a table works with: the table as the transaction sees it, its property
// list, and its rows written again.

namespace brenik::jet {

// The table being changed, as the transaction sees it.
struct EditedTable {
  const CatalogObject* object = nullptr;
  TableDefImage image;
  TableDef def;
};

// Refuses a change to the structure of a table linked to another database, named so.
void refuseLinked(Database& db, const std::string& name);
// The user table named so; refused when there is none (a link, which says so) or it is a system
// table.
EditedTable openTable(Database& db, Transaction& t, const std::string& name);
const Column& requireColumn(const EditedTable& target, const std::string& name);
// The entry of the column numbered so in the stored definition.
std::size_t entryOf(const EditedTable& target, std::uint16_t number);
// Whether an index holds the column (and which), or a relation of the database uses it.
bool inIndex(const TableDef& def, const Column& column, std::string& indexName);
bool inRelation(Database& db, const std::string& table, const std::string& column);

// The fields of Access 2007 and later a change must keep right. The values of attachments and
// multi-valued fields live in hidden tables this program does not change: refuses, with
// `outcome` saying what is not done, a change of the rows of a table that has such a field, or
// of the table itself, or (with `column`) of that field alone.
void refuseHiddenValues(const TableDef& def, const std::string& table, const std::string& outcome,
                        const Column* column = nullptr);
// Calculated fields keep an expression's result, which this program does not compute: refuses a
// change of the fields `changed` when one is calculated or named by a calculated field's
// expression (one that cannot be read names them all), and, with `changed` empty, a row added to
// a table that has calculated fields.
void refuseCalculatedInputs(const EditedTable& target, const std::vector<const Column*>& changed,
                            const std::string& outcome);

// What a change of structure is, and the words its refusals end with.
enum class StructureEdit { DropTable, DropColumn, AlterColumn };
std::string outcomeOf(StructureEdit edit, const std::string& column);
// The refusals above for such a change, read without a transaction: a dry run's. Says nothing of
// a table or field that is not there.
void refuseKeptStructure(Database& db, const std::string& table, const std::string& column,
                         StructureEdit edit);

// The rows of `table` whose column `column` holds `id`, in table order, `most` at the most.
std::vector<std::uint32_t> rowsWith(Transaction& t, const TableDef& table, const std::string& column,
                                    std::int32_t id, std::size_t most = SIZE_MAX);

// Refuses a name Access does not take (see validAccessName); `what` names the kind for the
// message ("tabla", "campo", "índice").
void requireValidName(const std::string& name, const char* what);

// The value of an expression when it is a plain literal, as a default Access stores in a row or
// a value of INSERT: a number, a quoted text, Yes/No; nothing for anything else.
std::optional<Value> literal(const std::string& expression);

// Types of property values.
constexpr std::uint8_t kJetBoolean = 0x01;
constexpr std::uint8_t kJetMemo = 0x0C;
ByteString boolProperty(bool v);
// Applies `edit` to the property list of catalog object `id`, stored again as a long value.
void editProperties(Transaction& t, std::int32_t id,
                    const std::function<void(PropertyBlob&)>& edit);

// Every row of the table made again for the definition `after`: cells of columns both
// definitions share are kept as stored, but for column `changed` (its place in `after`), whose
// cell `fill` makes from the row's old cell of that column (none for a new column), into the
// cell it is given, whose room is kept from row to row.
void rewriteRows(Transaction& t, const TableDef& before, const TableDef& after, std::size_t changed,
                 const std::function<void(const Cell& old, Cell& made)>& fill);
// The cell a value takes in a column: its bytes, a long value, or for a boolean its bit.
Cell cellFor(Transaction& t, const EditedTable& target, const Column& c, const Value& v);
// The same into `out`.
void cellInto(Transaction& t, const EditedTable& target, const Column& c, const Value& v,
              Cell& out);
// The value a cell of the column holds.
Value valueOf(Pager& pager, const Column& c, const Cell& cell);

}  // namespace brenik::jet
