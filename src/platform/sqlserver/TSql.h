#pragma once

#include <string>
#include <vector>

#include "platform/Catalog.h"
#include "util/Value.h"

// The T-SQL of the catalog changes. Names are bracketed with "]" doubled; values become
// literals; a default's expression is checked so that it cannot end the statement.
namespace brenik::sqlserver::tsql {

std::string name(const std::string& n);
// "[schema].[table]", or "[table]" when the schema is not known.
std::string object(const std::string& schema, const std::string& table);

// The DEFAULT expression for a property value, in parentheses; empty for no default. Text is
// an expression as a catalog reports defaults (SQL Server's or Access's), turned into T-SQL;
// one with no known form is refused, so that nothing past the parentheses reaches the server.
std::string defaultExpression(const Value& value, const std::string& column);

// Why a default was left out of a new column.
using Notes = std::vector<std::string>;

// "[c] type [IDENTITY(1,1)] NULL|NOT NULL [DEFAULT (...)]". An identity column, and one that
// `inPrimaryKey`, is NOT NULL whatever its Nullable property says: the server refuses both
// on a nullable column. A default with no T-SQL form is left out, and `notes` says why.
std::string columnDefinition(const platform::Column& column, Notes& notes,
                             bool inPrimaryKey = false);

// A new table in `schema` with its columns and primary key (named after the table); its
// other indexes and keys follow as statements of their own.
std::vector<std::string> createTable(const std::string& schema, const platform::Table& table,
                                     Notes& notes);

std::string addColumn(const std::string& target, const platform::Column& column, Notes& notes);
// `table` is the table's own name, which a primary key's constraint name carries.
std::string createIndex(const std::string& target, const std::string& table,
                        const platform::Index& index);
// Primary, unique or foreign key; `related` is the referenced table as a statement names it.
std::string addKey(const std::string& target, const std::string& table, const platform::Key& key,
                   const std::string& related);
std::string dropConstraint(const std::string& target, const std::string& constraint);
std::string addDefault(const std::string& target, const std::string& column,
                       const std::string& expression);
std::string alterNullability(const std::string& target, const std::string& column,
                             const std::string& type, bool nullable);

}  // namespace brenik::sqlserver::tsql
