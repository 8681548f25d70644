/*
 * Serves in-memory databases as sessions and makes them reachable by name through provider
 * registrations. A MemorySession forwards each schema read, statement, cursor and catalog change
 * straight to one shared Database, so every session on the same database sees the same state.
 * openSession and the schema reads throw whatever failure the database has been set to report, and
 * serve() maps the database name in a connection text to a registered database.
 */
#include "platform/memory/Server.h"

#include "util/Text.h"

namespace brenik::memory {

namespace {

class MemorySession : public platform::Session {
 public:
  explicit MemorySession(std::shared_ptr<Database> db) : db_(std::move(db)) {}

  std::vector<std::pair<std::string, Value>> columnProperties() const override {
    return db_->columnProperties();
  }

 protected:
  std::vector<std::shared_ptr<platform::Table>> loadTables() override {
    // The read is counted before the failure check, so a failed read still counts.
    db_->countSchemaRead();
    if (db_->readFailure()) throw *db_->readFailure();
    std::vector<std::shared_ptr<platform::Table>> out;
    out.reserve(db_->tables().size());
    for (const auto& t : db_->tables()) out.push_back(t.def->clone());
    return out;
  }
  std::shared_ptr<platform::Table> loadTable(const std::string& name) override {
    db_->countSchemaRead();
    if (db_->readFailure()) throw *db_->readFailure();
    const StoredTable* t = db_->find(name);
    return t ? t->def->clone() : nullptr;
  }
  platform::SchemaChange doExecute(const std::string& sql) override { return db_->execute(sql); }
  std::unique_ptr<platform::Cursor> doOpen(const std::string& source, platform::Source kind,
                                           const std::vector<Value>& params) override {
    // A table source opens its stored rows; any other kind is run as a query with the parameters.
    return kind == platform::Source::Table ? db_->openTable(source) : db_->query(source, params);
  }
  void doCreateTable(const platform::Table& table) override { db_->createTable(table); }
  void doAddColumn(const std::string& table, const platform::Column& column) override {
    db_->addColumn(table, column);
  }
  void doSetColumnProperty(const std::string& table, const std::string& column,
                           const std::string& name, const Value& value) override {
    db_->setColumnProperty(table, column, name, value);
  }
  void doCreateIndex(const std::string& table, const platform::Index& index) override {
    db_->createIndex(table, index);
  }
  void doCreateKey(const std::string& table, const platform::Key& key) override {
    db_->createKey(table, key);
  }
  void doDropKey(const std::string& table, const std::string& name) override {
    db_->dropKey(table, name);
  }

 private:
  std::shared_ptr<Database> db_;
};

}  // namespace

std::shared_ptr<platform::Session> openSession(std::shared_ptr<Database> database) {
  // A database set to fail on open throws before any session exists.
  if (database->openFailure()) throw *database->openFailure();
  return std::make_shared<MemorySession>(std::move(database));
}

void Server::add(const std::string& name, std::shared_ptr<Database> database) {
  // Keys are upper-cased, so "Sales" and "SALES" are one entry; adding a name again replaces the
  // database.
  databases_[upper(name)] = std::move(database);
}

std::shared_ptr<Database> Server::get(const std::string& name) const {
  const auto it = databases_.find(upper(name));
  // An unknown name gives nullptr; serve() turns that into a refusal.
  return it == databases_.end() ? nullptr : it->second;
}

void Server::serve(platform::Providers& providers) const {
  // Both Jet-family provider names share one opener reading the "Data Source" part of the
  // connection text; the lambdas hold this, so the Server must outlive their use.
  for (const char* access : {"Microsoft.Jet.OLEDB.4.0", "Microsoft.ACE.OLEDB.12.0"})
    providers.add(access, [this](const platform::OpenRequest& r) {
      const std::string name = r.text.get("Data Source");
      auto db = get(name);
      // A missing database throws a Failure with kRefused and a message naming it, before any
      // session is made.
      if (!db) throw Failure(err::kRefused, "No se pudo encontrar el archivo '" + name + "'.");
      return openSession(db);
    });
  // The SQL Server provider reads the "Database" part of the connection text instead.
  providers.add("SQLNCLI", [this](const platform::OpenRequest& r) {
    const std::string name = r.text.get("Database");
    auto db = get(name);
    if (!db)
      throw Failure(err::kRefused, "No se puede abrir la base de datos \"" + name +
                                       "\" solicitada por el inicio de sesión. Error de inicio "
                                       "de sesión.");
    return openSession(db);
  });
}

}  // namespace brenik::memory
