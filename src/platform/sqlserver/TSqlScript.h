#pragma once

#include <memory>

#include "platform/Script.h"

namespace brenik::sqlserver {

// T-SQL for the changes a run makes through the catalog of a SQL Server database; the script
// runs each table's changes in a transaction of their own, batches separated by GO.
std::shared_ptr<const platform::Statements> tsqlStatements();

}  // namespace brenik::sqlserver
