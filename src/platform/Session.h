#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Catalog.h"
#include "util/Failure.h"
#include "util/Value.h"

namespace brenik::platform {

// Rows read from a query or from a table opened by name.
class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual const std::vector<std::string>& fieldNames() const = 0;
  // Fills the next row; false when there is none left.
  virtual bool fetch(std::vector<Value>& row) = 0;
};

enum class Source { Text, Table };

// A relation the catalog does not show as a key (in Access, one that does not enforce
// integrity): one pair of its fields. The database still refuses to drop or retype what it names.
struct UnshownRelation {
  std::string table, column, relatedTable, relatedColumn;
};

// What a statement touched, so that only that part of the schema model is read again.
struct SchemaChange {
  std::vector<std::string> tables;  // read again (or dropped when gone)
  bool everything = false;
};

// One open database, as a backend provides it. The schema model is loaded on first use and
// kept current: each change made through the session updates only what it touched.
class Session : public std::enable_shared_from_this<Session> {
 public:
  virtual ~Session();

  const Collection<Table>& tables();

  // Run about once a frame by a thread that waits while another reads the catalog, so that a
  // window keeps painting meanwhile; nothing by default. Set by the program, not per session.
  static void whileWaiting(std::function<void()> hook);

  // Runs one statement; rows it returns are dropped.
  void execute(const std::string& sql);
  // Runs a schema change that this system makes as a repair. The backend may complete it as
  // its database needs (SQL Server: a column's default constraint dropped first); statements
  // typed by the user go through execute() as they are.
  void executeRepair(const std::string& sql);
  std::unique_ptr<Cursor> open(const std::string& source, Source kind,
                               const std::vector<Value>& params = {});

  void createTable(const Table& table);
  void addColumn(const std::string& table, const Column& column);
  void setColumnProperty(const std::string& table, const std::string& column,
                         const std::string& name, const Value& value);
  void createIndex(const std::string& table, const Index& index);
  void createKey(const std::string& table, const Key& key);
  void dropKey(const std::string& table, const std::string& name);

  // The property names a new column of this database has, with their starting values.
  virtual std::vector<std::pair<std::string, Value>> columnProperties() const = 0;

  // Whether this program's own Access writer makes the changes, and so refuses what it cannot
  // do yet (the indexes of a table in a relation): a dry run of it must refuse them too.
  virtual bool changedByOwnAccessWriter() const { return false; }
  // Fails as a new column's creation would where the database cannot take a column of its kind,
  // so that a dry run refuses it too.
  virtual void refuseColumnNotMade(const Column&) const {}
  // The relations that keep fields and tables from being dropped or retyped without being keys
  // of the catalog, so that a dry run refuses those changes too.
  virtual std::vector<UnshownRelation> unshownRelations() { return {}; }
  // Fails as the change itself would, for a dry run: where the database keeps the table or field
  // for what the catalog does not show (an .accdb's attachments and calculated fields), where the
  // rows hold a value the field changed to `after` cannot (or a null it no longer takes), or
  // where the table's indexes cannot be renumbered (DropIndex, without a field).
  enum class StructureChange { DropTable, DropColumn, ChangeColumn, DropIndex };
  virtual void refuseStructureChange(const std::string& /*table*/, const std::string& /*column*/,
                                     StructureChange, const Column* /*after*/ = nullptr) {}
  // Fails as a new index would on the rows the database holds (a null where it disallows them,
  // a key twice where it is unique) or on the table's indexes; `now` is the table as a dry run
  // has changed it, with the fields it added.
  virtual void refuseIndexNotMade(const Table& /*now*/, const Index&) {}

  void close();
  bool isOpen() const { return open_; }

  // From now on every change fails and reaches nothing: the session of a dry run, which reads
  // the target and changes nothing in it.
  void refuseChanges() { refuseChanges_ = true; }

 protected:
  // A backend whose database nothing else changes may start reading its catalog at once on
  // another thread, so that the two sides of a run load side by side. Whoever comes first
  // reads it: that thread, or else the session's first call, which then reads it on its own
  // thread rather than wait for the other to start. A call that comes while the other thread
  // reads waits for it. A derived destructor must call waitForPrefetch().
  void prefetchTables();
  void waitForPrefetch() noexcept;

  virtual std::vector<std::shared_ptr<Table>> loadTables() = 0;
  // About how much memory the catalog will take (0: no idea), for the prefetch to make room
  // for it first. Called on the prefetch thread, before loadTables().
  virtual std::size_t catalogBytes() { return 0; }
  // One table as it is now; nullptr when the database no longer has it.
  virtual std::shared_ptr<Table> loadTable(const std::string& name) = 0;

  virtual SchemaChange doExecute(const std::string& sql) = 0;
  virtual SchemaChange doExecuteRepair(const std::string& sql) { return doExecute(sql); }
  virtual std::unique_ptr<Cursor> doOpen(const std::string& source, Source kind,
                                         const std::vector<Value>& params) = 0;
  virtual void doCreateTable(const Table& table) = 0;
  virtual void doAddColumn(const std::string& table, const Column& column) = 0;
  virtual void doSetColumnProperty(const std::string& table, const std::string& column,
                                   const std::string& name, const Value& value) = 0;
  virtual void doCreateIndex(const std::string& table, const Index& index) = 0;
  virtual void doCreateKey(const std::string& table, const Key& key) = 0;
  virtual void doDropKey(const std::string& table, const std::string& name) = 0;
  virtual void doClose() {}

 private:
  void requireOpen();
  // Takes what the prefetch read, or leaves the catalog to this thread when it had not begun.
  void settlePrefetch();
  // requireOpen, and fails when changes are refused.
  void requireWritable();
  void reload(const SchemaChange& change);
  void reloadTable(const std::string& name);

  void install(std::vector<std::shared_ptr<Table>> tables);

  std::optional<Collection<Table>> model_;
  std::optional<Failure> loadFailure_;  // why the catalog could not be read
  std::atomic<bool> prefetchClaimed_{false};  // someone reads the catalog, or nobody may
  std::promise<std::vector<std::shared_ptr<Table>>> prefetchResult_;
  std::future<std::vector<std::shared_ptr<Table>>> prefetched_;  // valid until settled
  std::thread prefetcher_;
  bool open_ = true;
  bool refuseChanges_ = false;
};

}  // namespace brenik::platform
