#include "platform/Session.h"

#include "platform/Errors.h"

namespace brenik::platform {

const Collection<Table>& Session::tables() {
  requireOpen();
  if (!model_) {
    Collection<Table> model;
    auto self = shared_from_this();
    for (auto& t : loadTables()) {
      t->attachTo(self);
      model.add(std::move(t));
    }
    model_ = std::move(model);
  }
  return *model_;
}

void Session::execute(const std::string& sql) {
  requireOpen();
  reload(doExecute(sql));
}

std::unique_ptr<Cursor> Session::open(const std::string& source, Source kind,
                                      const std::vector<Value>& params) {
  requireOpen();
  return doOpen(source, kind, params);
}

void Session::createTable(const Table& table) {
  requireOpen();
  doCreateTable(table);
  reloadTable(table.Name);
}

void Session::addColumn(const std::string& table, const Column& column) {
  requireOpen();
  doAddColumn(table, column);
  reloadTable(table);
}

void Session::setColumnProperty(const std::string& table, const std::string& column,
                                const std::string& name, const Value& value) {
  requireOpen();
  doSetColumnProperty(table, column, name, value);
  reloadTable(table);
}

void Session::createIndex(const std::string& table, const Index& index) {
  requireOpen();
  doCreateIndex(table, index);
  reloadTable(table);
}

void Session::createKey(const std::string& table, const Key& key) {
  requireOpen();
  doCreateKey(table, key);
  reloadTable(table);
}

void Session::dropKey(const std::string& table, const std::string& name) {
  requireOpen();
  doDropKey(table, name);
  reloadTable(table);
}

void Session::close() {
  if (!open_) return;
  open_ = false;
  model_.reset();
  doClose();
}

void Session::requireOpen() const {
  if (!open_) throw objectClosed();
}

void Session::reload(const SchemaChange& change) {
  if (change.everything) {
    model_.reset();
    return;
  }
  for (const auto& name : change.tables) reloadTable(name);
}

void Session::reloadTable(const std::string& name) {
  if (!model_) return;
  auto fresh = loadTable(name);
  if (!fresh) {
    model_->remove(name);
    return;
  }
  fresh->attachTo(shared_from_this());
  model_->replace(name, std::move(fresh));
}

}  // namespace brenik::platform
