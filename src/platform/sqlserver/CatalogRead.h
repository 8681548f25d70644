#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Catalog.h"
#include "platform/sqlserver/Odbc.h"

namespace brenik::sqlserver {

// What the catalog model does not hold but the T-SQL of a change needs.
struct ColumnDetail {
  std::string name;
  std::string type;         // as T-SQL writes it: "nvarchar(50)"
  std::string defaultName;        // the column's default constraint, if any
  std::string defaultDefinition;  // its expression, as the server keeps it
  bool identity = false;
};

struct TableDetail {
  std::string schema;
  bool view = false;
  std::vector<ColumnDetail> columns;
  std::vector<std::string> constraintIndexes;  // indexes that back a PRIMARY KEY or UNIQUE

  const ColumnDetail* column(const std::string& name) const;
};

struct CatalogTable {
  std::shared_ptr<platform::Table> table;
  TableDetail detail;
};

using QueryFn = std::function<Rows(const std::string& sql, const std::vector<Value>& params)>;

// Reads the catalog with four queries whatever the number of tables: objects, columns with
// their defaults, index columns, foreign key columns. Tables and views are those of the
// login's default schema; system objects come from any schema but never stand for a table of
// the same name. With a name, only the tables of that name (in any letter case, whatever the
// collation). Tables come in the order the provider lists them: by type text, then name.
std::vector<CatalogTable> readCatalog(const QueryFn& query,
                                      const std::optional<std::string>& onlyName = std::nullopt);

}  // namespace brenik::sqlserver
