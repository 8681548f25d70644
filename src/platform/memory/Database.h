#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Catalog.h"
#include "platform/Session.h"
#include "util/Failure.h"

namespace brenik::memory {

// Which database the in-memory one behaves like: statement forms, type names, properties.
enum class Dialect { Access, SqlServer };

struct StoredTable {
  std::shared_ptr<platform::Table> def;  // detached definition
  std::vector<std::vector<Value>> rows;  // values in the order of def->Columns()
};

// An in-memory database: a schema with a few rows, changed by catalog calls and statements,
// refusing what the database it imitates would refuse.
class Database {
 public:
  explicit Database(Dialect dialect) : dialect_(dialect) {}

  Dialect dialect() const { return dialect_; }
  // Refuse also what this program's own Access writer cannot do yet, as the dry run of a target
  // it changes must.
  void setWriterLimits(bool on) { writerLimits_ = on; }

  const std::vector<StoredTable>& tables() const { return tables_; }
  StoredTable* find(const std::string& name);
  const StoredTable* find(const std::string& name) const;
  // Fails as the database does when the table is missing.
  StoredTable& require(const std::string& name);
  // The table, for a change of its structure.
  StoredTable& changeable(const std::string& name);

  // Adds a table or a key as declared, without checks (for building test databases).
  StoredTable& declare(std::shared_ptr<platform::Table> table);
  void declareKey(const std::string& table, std::shared_ptr<platform::Key> key);
  // A relation that is no key but still holds its fields and tables (Access only).
  void declareUnshown(platform::UnshownRelation relation) { unshown_.push_back(std::move(relation)); }
  // Asked before a table, field or index is dropped or a field changed (to `after`), where the
  // database imitated may refuse it for what the schema does not show.
  using StructureGuard =
      std::function<void(const std::string& table, const std::string& column,
                         platform::Session::StructureChange, const platform::Column* after)>;
  void setStructureGuard(StructureGuard guard) { guard_ = std::move(guard); }

  // Changes. Each one counts for refuseChange and is checked first.
  void createTable(const platform::Table& table);
  void dropTable(const std::string& name);
  void addColumn(const std::string& table, const platform::Column& column);
  void dropColumn(const std::string& table, const std::string& column);
  void alterColumn(const std::string& table, const std::string& column, int type, long size,
                   bool notNull);
  void setColumnProperty(const std::string& table, const std::string& column,
                         const std::string& name, const Value& value);
  void createIndex(const std::string& table, const platform::Index& index);
  void dropIndex(const std::string& table, const std::string& index);
  // ALTER TABLE ... DROP CONSTRAINT of a primary key.
  void dropPrimaryKey(const std::string& table, const std::string& name);
  void createKey(const std::string& table, const platform::Key& key);
  void dropKey(const std::string& table, const std::string& name);

  // Runs one statement; tells which tables it changed.
  platform::SchemaChange execute(const std::string& sql);
  std::unique_ptr<platform::Cursor> query(const std::string& sql, const std::vector<Value>& params);
  std::unique_ptr<platform::Cursor> openTable(const std::string& name) const;

  // Every statement received, in order, as sent.
  const std::vector<std::string>& statements() const { return statements_; }

  // Fault injection: the n-th change from now on (1 the next one) fails with this failure.
  void refuseChange(int nth, Failure failure);
  // Fault injection: opening this database fails.
  void refuseOpen(Failure failure) { openFailure_ = std::move(failure); }
  const std::optional<Failure>& openFailure() const { return openFailure_; }
  // Fault injection: reading the schema fails.
  void refuseReads(Failure failure) { readFailure_ = std::move(failure); }
  const std::optional<Failure>& readFailure() const { return readFailure_; }
  // How many times a session has read the schema, whole or one table (refused reads too).
  int schemaReads() const { return schemaReads_; }
  void countSchemaRead() { ++schemaReads_; }

  // The provider properties of a new column, with their starting values.
  const std::vector<std::pair<std::string, Value>>& columnProperties() const;

 private:
  void beginChange();
  platform::Column& requireColumn(StoredTable& t, const std::string& column);
  void checkColumn(const platform::Column& column) const;
  // Access takes no name it would not itself take (see validAccessName).
  void requireAccessName(const std::string& name, const char* what) const;
  // What counts as using a column: relations only (its table's foreign keys and those that
  // point at it), or its table's indexes and keys as well.
  enum class Uses { Relations, IndexesAndKeys };
  bool columnInUse(const StoredTable& t, const std::string& column, Uses uses) const;

  Dialect dialect_;
  bool writerLimits_ = false;
  // Keeps the lookups over keys current, so the relation checks need no walk of all tables.
  void indexKey(const std::string& table, const platform::Key& key);
  void unindexKey(const std::string& table, const platform::Key& key);

  struct KeyRef {
    std::string table, key;  // upper-case names of the holding table and the key
  };

  std::vector<StoredTable> tables_;
  std::unordered_map<std::string, std::size_t> byName_;  // upper-case name -> position
  std::unordered_map<std::string, int> keyNames_;        // upper-case key name -> keys so named
  std::unordered_multimap<std::string, KeyRef> referencing_;  // by upper-case related table
  std::vector<platform::UnshownRelation> unshown_;
  StructureGuard guard_;
  void guard(const std::string& table, const std::string& column,
             platform::Session::StructureChange change,
             const platform::Column* after = nullptr) const {
    if (guard_) guard_(table, column, change, after);
  }
  bool unshownNames(const std::string& table, const std::string* column) const;
  std::vector<std::string> statements_;
  int changes_ = 0;
  std::vector<std::pair<int, Failure>> refusals_;
  std::optional<Failure> openFailure_;
  std::optional<Failure> readFailure_;
  int schemaReads_ = 0;
};

// Rows held in memory, read once.
class RowsCursor : public platform::Cursor {
 public:
  RowsCursor(std::vector<std::string> names, std::vector<std::vector<Value>> rows)
      : names_(std::move(names)), rows_(std::move(rows)) {}
  const std::vector<std::string>& fieldNames() const override { return names_; }
  bool fetch(std::vector<Value>& row) override;

 private:
  std::vector<std::string> names_;
  std::vector<std::vector<Value>> rows_;
  std::size_t next_ = 0;
};

}  // namespace brenik::memory
