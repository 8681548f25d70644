#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory/Database.h"

namespace brenik::memory {

// Declares an in-memory database in a few lines:
//   auto db = Builder(Dialect::Access)
//       .table("Clientes").column("Id", adType::Integer).notNull().text("Email", 50)
//       .index("PrimaryKey", {"Id"}).primaryKey()
//       .build();
// Column modifiers apply to the last column, index modifiers to the last index.
class Builder {
 public:
  explicit Builder(Dialect dialect);

  Builder& table(const std::string& name, const std::string& type = "TABLE");
  Builder& view(const std::string& name) { return table(name, "VIEW"); }

  Builder& column(const std::string& name, int type, long size = 0);
  Builder& text(const std::string& name, long size) { return column(name, 202, size); }
  Builder& notNull();
  Builder& defaultValue(const Value& value);
  Builder& zeroLength(bool allowed = true);
  Builder& autoIncrement();
  Builder& attributes(int attributes);
  // A column whose provider does not give that property.
  Builder& withoutProperty(const std::string& name);

  Builder& index(const std::string& name, std::initializer_list<std::string> columns);
  Builder& primaryKey();
  Builder& unique();
  Builder& indexNulls(long value);

  // A relation of the current table: its columns paired with those of the related table.
  Builder& foreignKey(const std::string& name, const std::string& relatedTable,
                      std::initializer_list<std::pair<std::string, std::string>> columns,
                      int updateRule = 0, int deleteRule = 0);
  // A primary or unique key (no related table).
  Builder& key(const std::string& name, int type, std::initializer_list<std::string> columns);

  Builder& row(std::vector<Value> values);

  std::shared_ptr<Database> build() const { return db_; }

 private:
  StoredTable& current();

  std::shared_ptr<Database> db_;
  std::string table_;
  platform::Column* column_ = nullptr;
  platform::Index* index_ = nullptr;
};

}  // namespace brenik::memory
