#pragma once

#include <utility>
#include <vector>

#include "platform/access/changes/TableEdit.h"

// The rules a row's values must keep when INSERT or UPDATE writes them, as Jet checks them.

namespace brenik::jet {

// The fields `values` names, by their place in the table's rows, each with its value as given;
// refused when a field is missing or named twice.
std::vector<std::pair<std::size_t, Value>> placedValues(
    const EditedTable& target, const std::vector<std::pair<std::string, Value>>& values);

// Refuses a row written to a table with validation rules, which this program does not evaluate;
// `outcome` says what is then not done ("no se agrega la fila").
void refuseValidationRules(const EditedTable& target, const char* outcome);

// The value as the field stores it: converted to its type; a null Yes/No is No. Refused as Jet
// refuses it: a value the field cannot hold, a null where the field is required, an empty text
// where it takes none.
Value storedValue(const EditedTable& target, const Column& c, const Value& v);

// Refuses a row with a null in an index that disallows them.
void refuseNullKeys(const TableDef& def, const Row& row);

}  // namespace brenik::jet
