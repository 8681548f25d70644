#include "platform/sqlserver/OdbcSession.h"

#include "platform/Errors.h"
#include "platform/sqlserver/RepairStatements.h"
#include "platform/sqlserver/TSql.h"
#include "platform/sqlserver/Touched.h"
#include "util/Text.h"

namespace brenik::sqlserver {

using platform::Column;
using platform::Index;
using platform::Key;
using platform::Table;

namespace {

// Rows of a query or table as the caller walks them.
class StreamCursor : public platform::Cursor {
 public:
  explicit StreamCursor(std::unique_ptr<RowStream> rows) : rows_(std::move(rows)) {}
  const std::vector<std::string>& fieldNames() const override { return rows_->names(); }
  bool fetch(std::vector<Value>& row) override { return rows_->next(row); }

 private:
  std::unique_ptr<RowStream> rows_;
};

Failure noSuchColumn(const std::string& column) {
  return Failure(err::kSyntax, "El nombre de columna '" + column + "' no es válido.");
}

}  // namespace

std::vector<std::pair<std::string, Value>> OdbcSession::columnProperties() const {
  return {{platform::prop::AutoIncrement, Value(false)},
          {platform::prop::Default, Value()},
          {platform::prop::Nullable, Value(true)}};
}

QueryFn OdbcSession::queries() {
  return [this](const std::string& sql, const std::vector<Value>& params) {
    return link_->query(sql, params);
  };
}

void OdbcSession::remember(const CatalogTable& t) {
  // The first of equal names wins, as in the table collection.
  details_.emplace(upper(t.table->Name), t.detail);
}

const TableDetail* OdbcSession::detail(const std::string& table) const {
  const auto it = details_.find(upper(table));
  return it == details_.end() ? nullptr : &it->second;
}

std::string OdbcSession::target(const std::string& table) const {
  const TableDetail* d = detail(table);
  return tsql::object(d ? d->schema : std::string(), table);
}

std::vector<std::shared_ptr<Table>> OdbcSession::loadTables() {
  auto read = readCatalog(queries());
  details_.clear();
  std::vector<std::shared_ptr<Table>> out;
  out.reserve(read.size());
  for (auto& t : read) {
    remember(t);
    out.push_back(std::move(t.table));
  }
  return out;
}

std::shared_ptr<Table> OdbcSession::loadTable(const std::string& name) {
  auto read = readCatalog(queries(), name);
  details_.erase(upper(name));
  // The name filter compares as the server's collation does; keep the first exact match.
  for (auto& t : read) {
    if (!equalsIgnoreCase(t.table->Name, name)) continue;
    remember(t);
    return std::move(t.table);
  }
  return nullptr;
}

platform::SchemaChange OdbcSession::doExecute(const std::string& sql) {
  link_->run(sql);
  return touchedBy(sql);
}

platform::SchemaChange OdbcSession::doExecuteRepair(const std::string& sql) {
  tables();  // the details the statements need
  link_->runAll(repairStatements(sql, [this](const std::string& t) { return detail(t); }));
  return touchedBy(sql);
}

const std::string& OdbcSession::defaultSchema() {
  if (!schema_) {
    const Rows r = link_->query("SELECT SCHEMA_NAME()");
    schema_ =
        r.rows.empty() || r.rows[0].empty() || r.rows[0][0].isNull() ? "dbo" : r.rows[0][0].text();
  }
  return *schema_;
}

std::unique_ptr<platform::Cursor> OdbcSession::doOpen(const std::string& source,
                                                      platform::Source kind,
                                                      const std::vector<Value>& params) {
  // A table is opened to walk its fields; its rows are read only as far as they are walked.
  if (kind == platform::Source::Table)
    return std::make_unique<StreamCursor>(link_->stream("SELECT * FROM " + target(source)));
  return std::make_unique<StreamCursor>(link_->stream(source, params));
}

void OdbcSession::doCreateTable(const Table& table) {
  // The table, its indexes and keys are created together or not at all.
  tsql::Notes notes;
  link_->runAll(tsql::createTable(defaultSchema(), table, notes));
  tell(notes);
}

void OdbcSession::doAddColumn(const std::string& table, const Column& column) {
  tsql::Notes notes;
  link_->run(tsql::addColumn(target(table), column, notes));
  tell(notes);
}

void OdbcSession::doSetColumnProperty(const std::string& table, const std::string& column,
                                      const std::string& name, const Value& value) {
  const TableDetail* d = detail(table);
  const ColumnDetail* c = d ? d->column(column) : nullptr;
  if (!c) throw noSuchColumn(column);
  const std::string where = target(table);
  if (equalsIgnoreCase(name, platform::prop::Default)) {
    const std::string expression = tsql::defaultExpression(value, c->name);
    std::vector<std::string> statements;
    if (!c->defaultName.empty()) statements.push_back(tsql::dropConstraint(where, c->defaultName));
    if (!expression.empty()) statements.push_back(tsql::addDefault(where, c->name, expression));
    // The old default stays when the new one is refused.
    if (!statements.empty()) link_->runAll(statements);
  } else if (equalsIgnoreCase(name, platform::prop::Nullable)) {
    link_->run(tsql::alterNullability(where, c->name, c->type, value.boolean()));
  } else if (equalsIgnoreCase(name, platform::prop::AutoIncrement)) {
    if (value.boolean() != c->identity)
      throw Failure(err::kRefused, "No se puede cambiar la propiedad IDENTITY de la columna '" +
                                       c->name + "' existente.");
  } else {
    throw platform::itemNotFound();
  }
}

void OdbcSession::doCreateIndex(const std::string& table, const Index& index) {
  link_->run(tsql::createIndex(target(table), table, index));
}

void OdbcSession::doCreateKey(const std::string& table, const Key& key) {
  link_->run(tsql::addKey(target(table), table, key, target(key.RelatedTable)));
}

void OdbcSession::doDropKey(const std::string& table, const std::string& name) {
  link_->run(tsql::dropConstraint(target(table), name));
}

void OdbcSession::tell(const std::vector<std::string>& notes) const {
  if (notice_)
    for (const auto& n : notes) notice_({n, false});
}

void OdbcSession::doClose() {
  link_->close();
  details_.clear();
  schema_.reset();
}

}  // namespace brenik::sqlserver
