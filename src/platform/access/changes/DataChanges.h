#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/access/file/Database.h"

// Rows added, changed and removed as Jet's INSERT, UPDATE and DELETE do it, each statement
// whole or not at all (see Database::change), keeping every index and relation rule.

namespace brenik::jet {

// Values of fields by name.
using FieldValues = std::vector<std::pair<std::string, Value>>;
// Which rows a statement touches, from all their values.
// Which rows a change takes: `accepts` sees each row decoded in the fields `reads` marks (by
// place in the table; every field when empty), so that a condition on a few fields of a large
// table reads no others. The rows taken are then read whole.
struct RowTest {
  std::function<bool(const Row&)> accepts;
  std::vector<bool> reads;

  template <class F>
    requires std::is_invocable_r_v<bool, F&, const Row&>
  RowTest(F f) : accepts(std::move(f)) {}
  RowTest(std::function<bool(const Row&)> f, std::vector<bool> fields)
      : accepts(std::move(f)), reads(std::move(fields)) {}
};

// Adds a row: a field left out takes its AutoNumber, its default (when a plain literal) or null.
// Refused as Access refuses it: a value the field cannot hold, a null in a required field or in
// an index that disallows them, an empty text where the field takes none, a key twice in a unique
// index, a value a relation needs in another table that it has not; and, since this program does
// not compute expressions, a default that is not a literal or a validation rule.
void insertValues(Database& db, const std::string& table, const FieldValues& values);

// Sets fields of the rows `where` accepts, refused as insertValues refuses a row and when an
// AutoNumber would change. A changed key that other rows refer to carries them along where their
// relation cascades updates, else is refused. Returns how many rows of `table` changed.
std::size_t updateValues(Database& db, const std::string& table, const FieldValues& values,
                         const RowTest& where);

// Removes the rows `where` accepts, with the rows of other tables that refer to them where their
// relation cascades deletes; refused when a relation that does not cascade still needs one.
// Returns how many rows of `table` went.
std::size_t deleteValues(Database& db, const std::string& table, const RowTest& where);

}  // namespace brenik::jet
