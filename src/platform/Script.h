#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Catalog.h"
#include "util/Value.h"

namespace brenik::platform {

// What a dry run writes instead of changing the target: every change, in the order the run
// makes it, as statements in the target's own language.
class Script {
 public:
  struct Change {
    std::string table;  // the table the change is made on
    std::vector<std::string> statements;
  };

  void add(std::string table, std::vector<std::string> statements) {
    changes_.push_back({std::move(table), std::move(statements)});
  }
  const std::vector<Change>& changes() const { return changes_; }

 private:
  std::vector<Change> changes_;
};

// The statements that make the changes a run makes through the catalog, in one database's
// language, and the text of a script file in it.
class Statements {
 public:
  virtual ~Statements() = default;
  // A new table with its columns, indexes and keys.
  virtual std::vector<std::string> createTable(const Table& table) const = 0;
  virtual std::vector<std::string> addColumn(const std::string& table,
                                             const Column& column) const = 0;
  // `column` as it is before the change.
  virtual std::vector<std::string> setColumnProperty(const std::string& table,
                                                     const Column& column,
                                                     const std::string& name,
                                                     const Value& value) const = 0;
  virtual std::vector<std::string> createIndex(const std::string& table,
                                               const Index& index) const = 0;
  virtual std::vector<std::string> createKey(const std::string& table, const Key& key) const = 0;
  virtual std::vector<std::string> dropKey(const std::string& table, const Key& key) const = 0;

  // The script file, lines ending with "\n".
  virtual std::string text(const Script& script) const = 0;
};

}  // namespace brenik::platform
