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
  std::string defaultName;  // the column's default constraint, if any
  bool identity = false;
};

struct TableDetail {
  std::string schema;
  std::vector<ColumnDetail> columns;

  const ColumnDetail* column(const std::string& name) const;
};

struct CatalogTable {
  std::shared_ptr<platform::Table> table;
  TableDetail detail;
};

using QueryFn = std::function<Rows(const std::string& sql, const std::vector<Value>& params)>;

// Reads the catalog with four queries whatever the number of tables: objects, columns with
// their defaults, index columns, foreign key columns. With a name, only the tables of that
// name (in every schema). Tables come in the order the provider lists them: by type text,
// then schema and name.
std::vector<CatalogTable> readCatalog(const QueryFn& query,
                                      const std::optional<std::string>& onlyName = std::nullopt);

}  // namespace brenik::sqlserver
