#include "platform/Session.h"

#include <chrono>

#include "platform/Errors.h"
#include "util/ThreadHeap.h"

namespace brenik::platform {

namespace {

std::function<void()>& waitingHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void Session::whileWaiting(std::function<void()> hook) { waitingHook() = std::move(hook); }

// The derived destructor has already waited, since the prefetch reads its members; this only
// joins a thread that never began.
Session::~Session() { waitForPrefetch(); }

const Collection<Table>& Session::tables() {
  requireOpen();
  if (!model_) {
    // A catalog that cannot be read fails every later use the same way, without reading the
    // database again: a damaged file is read once, not once per lookup.
    if (loadFailure_) throw *loadFailure_;
    try {
      install(loadTables());
    } catch (const Failure& f) {
      loadFailure_ = f;
      throw;
    }
  }
  return *model_;
}

void Session::install(std::vector<std::shared_ptr<Table>> tables) {
  Collection<Table> model;
  model.reserve(tables.size());
  auto self = shared_from_this();
  for (auto& t : tables) {
    t->attachTo(self);
    model.add(std::move(t));
  }
  model_ = std::move(model);
}

void Session::prefetchTables() {
  prefetched_ = prefetchResult_.get_future();
  prefetcher_ = std::thread([this] {
    if (prefetchClaimed_.exchange(true)) return;
    try {
      reserveThreadHeap(catalogBytes());
      prefetchResult_.set_value(loadTables());
    } catch (...) {
      prefetchResult_.set_exception(std::current_exception());
    }
  });
}

void Session::waitForPrefetch() noexcept {
  prefetchClaimed_ = true;  // a prefetch that has not begun will not
  if (prefetcher_.joinable()) prefetcher_.join();
}

void Session::settlePrefetch() {
  if (!prefetched_.valid()) return;
  auto prefetched = std::move(prefetched_);
  // A command line reads the catalog itself rather than wait for the other thread to start; a
  // window leaves it to that thread and keeps painting while it waits.
  const auto& hook = waitingHook();
  if (!hook && !prefetchClaimed_.exchange(true)) return;
  if (hook)
    while (prefetched.wait_for(std::chrono::milliseconds(16)) != std::future_status::ready) hook();
  try {
    install(prefetched.get());
  } catch (const Failure& f) {
    loadFailure_ = f;
    throw;
  }
}

void Session::execute(const std::string& sql) {
  requireWritable();
  reload(doExecute(sql));
}

void Session::executeRepair(const std::string& sql) {
  requireOpen();
  reload(doExecuteRepair(sql));
}

std::unique_ptr<Cursor> Session::open(const std::string& source, Source kind,
                                      const std::vector<Value>& params) {
  requireOpen();
  return doOpen(source, kind, params);
}

void Session::createTable(const Table& table) {
  requireWritable();
  doCreateTable(table);
  reloadTable(table.Name);
}

void Session::addColumn(const std::string& table, const Column& column) {
  requireWritable();
  doAddColumn(table, column);
  reloadTable(table);
}

void Session::setColumnProperty(const std::string& table, const std::string& column,
                                const std::string& name, const Value& value) {
  requireWritable();
  doSetColumnProperty(table, column, name, value);
  reloadTable(table);
}

void Session::createIndex(const std::string& table, const Index& index) {
  requireWritable();
  doCreateIndex(table, index);
  reloadTable(table);
}

void Session::createKey(const std::string& table, const Key& key) {
  requireWritable();
  doCreateKey(table, key);
  reloadTable(table);
}

void Session::dropKey(const std::string& table, const std::string& name) {
  requireWritable();
  doDropKey(table, name);
  reloadTable(table);
}

void Session::close() {
  if (!open_) return;
  waitForPrefetch();
  prefetched_ = {};
  open_ = false;
  // The schema model goes with the session, not here: freeing it would only delay the end of
  // a run, and nothing can read it once the session is closed.
  doClose();
}

void Session::requireOpen() {
  if (!open_) throw objectClosed();
  // Nothing else may use the database while the catalog is being read; a failed reading
  // fails here.
  settlePrefetch();
}

void Session::requireWritable() {
  requireOpen();
  if (refuseChanges_)
    throw Failure(3027,
                  "No se puede actualizar: la base de datos está abierta para escribir un guion, "
                  "sin cambios.");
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
