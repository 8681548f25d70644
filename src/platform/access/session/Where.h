#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/access/read/Rows.h"
#include "platform/access/read/TableDef.h"
#include "platform/access/session/JetDml.h"

namespace brenik::access {

// Whether a row of the table meets a WHERE condition, as Jet decides it: a comparison with a
// null is unknown and unknown rows are left out; texts compare in the General order, ignoring
// letter case; numbers, dates and Yes/No as numbers.
using RowFilter = std::function<bool(const jet::Row&)>;

// The condition bound to the fields of `def` (every row, without one); `reads`, when given,
// marks the fields it looks at (none marked: it looks at none). Refused as Jet refuses the
// statement: a field the table has not, a literal of another kind than its field ("No coinciden
// los tipos de datos en la expresión de criterios.").
RowFilter bindCondition(const std::optional<Condition>& where, const jet::TableDef& def,
                        const std::string& table, std::vector<bool>* reads = nullptr);

}  // namespace brenik::access
