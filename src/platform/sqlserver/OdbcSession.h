#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/Session.h"
#include "platform/sqlserver/CatalogRead.h"
#include "platform/sqlserver/Odbc.h"
#include "util/Notice.h"

namespace brenik::sqlserver {

// A SQL Server database through one ODBC connection: the catalog read with a fixed number
// of queries, changes sent as T-SQL.
class OdbcSession : public platform::Session {
 public:
  // `notice` hears what the user should know of a change (a default left out).
  explicit OdbcSession(std::unique_ptr<Link> link,
                       NoticeSink notice = {})
      : link_(std::move(link)), notice_(std::move(notice)) {}

  std::vector<std::pair<std::string, Value>> columnProperties() const override;

  // Statements sent to the server so far.
  long roundTrips() const { return link_->roundTrips(); }

 protected:
  std::vector<std::shared_ptr<platform::Table>> loadTables() override;
  std::shared_ptr<platform::Table> loadTable(const std::string& name) override;
  platform::SchemaChange doExecute(const std::string& sql) override;
  platform::SchemaChange doExecuteRepair(const std::string& sql) override;
  std::unique_ptr<platform::Cursor> doOpen(const std::string& source, platform::Source kind,
                                           const std::vector<Value>& params) override;
  void doCreateTable(const platform::Table& table) override;
  void doAddColumn(const std::string& table, const platform::Column& column) override;
  void doSetColumnProperty(const std::string& table, const std::string& column,
                           const std::string& name, const Value& value) override;
  void doCreateIndex(const std::string& table, const platform::Index& index) override;
  void doCreateKey(const std::string& table, const platform::Key& key) override;
  void doDropKey(const std::string& table, const std::string& name) override;
  void doClose() override;

 private:
  QueryFn queries();
  void remember(const CatalogTable& t);
  const TableDetail* detail(const std::string& table) const;
  // The table as a statement names it: with its schema when the catalog knows it.
  std::string target(const std::string& table) const;
  // The login's default schema, where new tables go.
  const std::string& defaultSchema();

  void tell(const std::vector<std::string>& notes) const;

  std::unique_ptr<Link> link_;
  NoticeSink notice_;
  std::unordered_map<std::string, TableDetail> details_;  // upper-case table name
  std::optional<std::string> schema_;
};

}  // namespace brenik::sqlserver
