#include "platform/memory/Builder.h"

namespace brenik::memory {

using namespace platform;

Builder::Builder(Dialect dialect) : db_(std::make_shared<Database>(dialect)) {}

StoredTable& Builder::current() { return db_->require(table_); }

Builder& Builder::table(const std::string& name, const std::string& type) {
  auto t = std::make_shared<Table>();
  t->Name = name;
  t->Type = type;
  db_->declare(t);
  table_ = name;
  column_ = nullptr;
  index_ = nullptr;
  return *this;
}

Builder& Builder::column(const std::string& name, int type, long size) {
  auto c = std::make_shared<Column>();
  c->Name = name;
  c->Type = type;
  c->DefinedSize = definedSizeFor(type, size);
  c->Attributes = attributesFor(type, true);
  for (const auto& [n, v] : db_->columnProperties()) c->storeProperty(n, v);
  current().def->columns().add(c);
  for (auto& r : current().rows) r.push_back(Value::null());
  column_ = c.get();
  return *this;
}

Builder& Builder::notNull() {
  column_->storeProperty(prop::Nullable, Value(false));
  column_->Attributes = attributesFor(column_->Type, false);
  return *this;
}

Builder& Builder::defaultValue(const Value& value) {
  column_->storeProperty(prop::Default, value);
  return *this;
}

Builder& Builder::zeroLength(bool allowed) {
  column_->storeProperty(prop::AllowZeroLength, Value(allowed));
  return *this;
}

Builder& Builder::autoIncrement() {
  column_->storeProperty(prop::AutoIncrement, Value(true));
  return *this;
}

Builder& Builder::attributes(int attributes) {
  column_->Attributes = attributes;
  return *this;
}

Builder& Builder::withoutProperty(const std::string& name) {
  column_->removeProperty(name);
  return *this;
}

Builder& Builder::index(const std::string& name, std::initializer_list<std::string> columns) {
  auto i = std::make_shared<Index>();
  i->Name = name;
  for (const auto& c : columns) i->AppendColumn(c);
  current().def->indexes().add(i);
  index_ = i.get();
  return *this;
}

Builder& Builder::primaryKey() {
  index_->PrimaryKey = true;
  index_->Unique = true;
  index_->IndexNulls = adIndexNullsDisallow;
  return *this;
}

Builder& Builder::unique() {
  index_->Unique = true;
  return *this;
}

Builder& Builder::indexNulls(long value) {
  index_->IndexNulls = value;
  return *this;
}

Builder& Builder::foreignKey(const std::string& name, const std::string& relatedTable,
                             std::initializer_list<std::pair<std::string, std::string>> columns,
                             int updateRule, int deleteRule) {
  auto k = std::make_shared<Key>();
  k->Name = name;
  k->Type = adKeyForeign;
  k->RelatedTable = relatedTable;
  k->UpdateRule = updateRule;
  k->DeleteRule = deleteRule;
  for (const auto& [col, related] : columns) k->AppendColumn(col).SetRelatedColumn(related);
  db_->declareKey(table_, k);
  return *this;
}

Builder& Builder::key(const std::string& name, int type, std::initializer_list<std::string> columns) {
  auto k = std::make_shared<Key>();
  k->Name = name;
  k->Type = type;
  for (const auto& c : columns) k->AppendColumn(c);
  db_->declareKey(table_, k);
  return *this;
}

Builder& Builder::row(std::vector<Value> values) {
  values.resize(static_cast<std::size_t>(current().def->Columns().Count()), Value::null());
  current().rows.push_back(std::move(values));
  return *this;
}

}  // namespace brenik::memory
