#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/access/changes/IndexChanges.h"
#include "platform/access/changes/RelationChanges.h"
#include "platform/access/changes/SchemaChanges.h"
#include "platform/access/changes/TableChanges.h"
#include "util/Value.h"

namespace brenik::access {

// A field statement of Jet's data-definition language.
struct FieldStatement {
  enum class Kind { AddColumn, DropColumn, AlterColumn, SetProperty };
  Kind kind = Kind::DropColumn;
  std::string table;
  std::string column;
  jet::ColumnSpec spec;  // the type, for AddColumn and AlterColumn
  bool notNull = false;
  std::optional<std::string> defaultValue;  // ADD COLUMN ... DEFAULT expression
  // SetProperty: "DefaultValue" (a null value removes it), "AllowZeroLength" or "Required".
  std::string property;
  Value value;
};

// "ALTER TABLE t DROP [COLUMN] c" and "ALTER TABLE t ADD|ALTER [COLUMN] c type[(n)] [NOT NULL]"
// (ADD with "DEFAULT expression" at the end), and the property forms of a dry run's script:
// "ALTER TABLE t ALTER [COLUMN] c SET DEFAULT expression | DROP DEFAULT | SET|DROP ALLOW ZERO
// LENGTH | SET|DROP NOT NULL", with names bare or in brackets; nothing for any other statement (constraints included). A field statement that is not
// well formed, or names a type Jet has not, fails as Jet's parser does.
std::optional<FieldStatement> parseFieldStatement(const std::string& sql);

// An index statement of Jet's data-definition language.
struct IndexStatement {
  bool create = true;  // else DROP INDEX
  std::string table;
  jet::IndexSpec spec;  // CREATE: the whole index; DROP: its name alone
};

// "CREATE [UNIQUE] INDEX i ON t (c [ASC|DESC], ...) [WITH PRIMARY | DISALLOW NULL | IGNORE
// NULL]" and "DROP INDEX i ON t", names bare or in brackets; nothing for any other statement.
// One that is not well formed fails as Jet's parser does.
std::optional<IndexStatement> parseIndexStatement(const std::string& sql);

// A constraint: an index (PRIMARY KEY, UNIQUE) or a relation (FOREIGN KEY, REFERENCES). An
// unnamed primary key is "PrimaryKey", an unnamed unique index is named by its fields joined with
// "_", an unnamed relation by the referenced table and the table, as Access names one.
struct Constraint {
  jet::IndexSpec index;
  std::optional<jet::RelationSpec> relation;
};

// A new table of Jet's data-definition language: its fields, the indexes and the relations its
// constraints make.
struct TableStatement {
  std::string table;
  std::vector<jet::NewColumn> columns;
  std::vector<jet::IndexSpec> indexes;
  std::vector<jet::RelationSpec> relations;
  void add(Constraint c) {
    if (c.relation)
      relations.push_back(std::move(*c.relation));
    else
      indexes.push_back(std::move(c.index));
  }
};

// "CREATE TABLE t (c type[(n)] [NOT NULL] [DEFAULT expression] [constraint], ..., [CONSTRAINT n]
// PRIMARY KEY (c, ...) | UNIQUE (c, ...) | FOREIGN KEY (c, ...) REFERENCES u [(c, ...)] [ON
// UPDATE|DELETE CASCADE | NO ACTION])", where a field's constraint is "[CONSTRAINT n] PRIMARY KEY
// | UNIQUE | REFERENCES u [(c)] [ON ...]", as a dry run's script writes it and users write it;
// nothing for any other statement. One that is not well formed fails as Jet's parser does, saying
// where.
std::optional<TableStatement> parseCreateTable(const std::string& sql);

// "ALTER TABLE t ADD [CONSTRAINT n] PRIMARY KEY (c, ...) | UNIQUE (c, ...) | FOREIGN KEY (c, ...)
// REFERENCES u [(c, ...)] [ON ...]" and "ALTER TABLE t DROP CONSTRAINT n"; nothing for any other
// statement.
struct ConstraintStatement {
  bool add = true;
  std::string table;
  std::string name;
  Constraint constraint;  // ADD only
};
std::optional<ConstraintStatement> parseConstraintStatement(const std::string& sql);

// "INSERT INTO t [(c, ...)] VALUES (v, ...)" with literal values (numbers, quoted texts,
// True/False, Null); without field names, `columns` is empty and the values go to the table's
// fields in order. Nothing for any other statement; a value that is not a literal is refused.
struct InsertStatement {
  std::string table;
  std::vector<std::string> columns;
  std::vector<Value> values;
};
std::optional<InsertStatement> parseInsert(const std::string& sql);

// "DROP TABLE t" (the name bare or in brackets): the table; nothing for any other statement.
std::optional<std::string> parseDropTable(const std::string& sql);

// The column type a Jet type name stands for ("text", "long", "YesNo", "datetime", ...).
std::optional<jet::ColumnSpec> jetType(const std::string& name);

}  // namespace brenik::access
