#pragma once

#include <string>

#include "platform/Catalog.h"

namespace brenik::sqlserver {

// A SQL Server column as the catalog reads it.
struct ServerColumnType {
  std::string name;    // the system type's name: int, nvarchar, decimal...
  long maxLength = 0;  // bytes; -1 for the (max) types
  int precision = 0;
  int scale = 0;
};

// The ADO type number as the SQL Server provider reports it with DataTypeCompatibility=80
// (the newer types as their SQL Server 2000 equivalents).
int adoType(const ServerColumnType& t);

// Characters for text, bytes for binary, storage bytes for fixed types, 0 for long types: the
// same number the Access backend gives the same column.
long definedSize(const ServerColumnType& t);

// Fixed and nullable flags as ADOX reports them.
int attributes(int adoType, bool nullable);

// The column's type as T-SQL writes it: "nvarchar(50)", "decimal(18,2)", "varchar(max)".
std::string typeText(const ServerColumnType& t);

// The T-SQL type for a new column of the given ADO type, size, precision and scale; long
// types are the (max) ones. Fails for a type SQL Server has no equivalent for.
std::string typeTextFor(const platform::Column& column);

}  // namespace brenik::sqlserver
