#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/sqlserver/CatalogRead.h"

namespace brenik::sqlserver {

// The table of a statement as the catalog read it; nullptr when it has none of that name.
using DetailFn = std::function<const TableDetail*(const std::string& table)>;

// The statements that carry out a repair statement of this system as SQL Server accepts it,
// to run as one transaction. The table is named with its schema; a view is dropped with DROP
// VIEW; a column's default constraint is dropped before the column is dropped or altered, and
// put back after an alteration; an index that backs a PRIMARY KEY or UNIQUE constraint is
// dropped through its constraint. Any other text is left as it is.
std::vector<std::string> repairStatements(const std::string& sql, const DetailFn& detail);

}  // namespace brenik::sqlserver
