/*
 * Runs schema changes against an in-memory copy of a target session's catalog instead of the
 * target, and collects the statements each change would need. The copy is filled from the target
 * on the first schema read or change, and from then on table definitions come from the copy, so
 * later steps see earlier dry changes, while cursors still come from the target. Catalog changes
 * go through record(): the target may first refuse what it cannot make, the statement writer
 * builds the text, the copy applies the change, and only then is the text added to the script.
 */
#include "platform/memory/DryRun.h"

#include "platform/Errors.h"

namespace brenik::memory {

namespace {

using platform::Column;
using platform::Index;
using platform::Key;
using platform::Table;

class DryRunSession : public platform::Session {
 public:
  DryRunSession(std::shared_ptr<Session> target, Dialect dialect,
                std::shared_ptr<platform::Script> script,
                std::shared_ptr<const platform::Statements> statements)
      : target_(std::move(target)),
        copy_(dialect),
        script_(std::move(script)),
        statements_(std::move(statements)) {
    // The copy's writer limits come from the target's changedByOwnAccessWriter(), so the copy
    // refuses by the target's settings.
    copy_.setWriterLimits(target_->changedByOwnAccessWriter());
    // Each structure change the copy is about to make is first passed to the target, which can
    // veto it.
    copy_.setStructureGuard([this](const std::string& table, const std::string& column,
                                   StructureChange change, const Column* after) {
      target_->refuseStructureChange(table, column, change, after);
    });
  }

  std::vector<std::pair<std::string, Value>> columnProperties() const override {
    return target_->columnProperties();
  }

 protected:
  // Seeding first means the very first schema read already holds the target's tables; the result
  // comes from the copy, so it includes changes made earlier in the run.
  std::vector<std::shared_ptr<Table>> loadTables() override {
    seed();
    std::vector<std::shared_ptr<Table>> out;
    out.reserve(copy_.tables().size());
    for (const auto& t : copy_.tables()) out.push_back(t.def->clone());
    return out;
  }
  std::shared_ptr<Table> loadTable(const std::string& name) override {
    seed();
    const StoredTable* t = copy_.find(name);
    // A name the copy does not hold gives nullptr, including a table dropped earlier in the run.
    return t ? t->def->clone() : nullptr;
  }

  // A statement is written as it is sent: it is in the target's language already.
  platform::SchemaChange doExecute(const std::string& sql) override {
    seed();
    // The copy parses and applies the statement; if that throws, nothing is added to the script.
    auto change = copy_.execute(sql);
    // The entry is filed under the first table the change names, or under an empty name when it
    // names none, as with a SELECT.
    script_->add(change.tables.empty() ? std::string() : change.tables.front(), {sql});
    return change;
  }
  std::unique_ptr<platform::Cursor> doOpen(const std::string& source, platform::Source kind,
                                           const std::vector<Value>& params) override {
    // Rows are not held in the copy, so a cursor shows the target without the run's changes.
    return target_->open(source, kind, params);
  }

  // Catalog changes: the statements first (a value they cannot carry refuses the change), then
  // the copy, which refuses what the target would; only a change the copy took is written.
  void doCreateTable(const Table& table) override {
    // Every column is checked before any statement is built, so one refused column stops the whole
    // table.
    for (const auto& c : table.Columns()) target_->refuseColumnNotMade(*c);
    record(table.Name, statements_->createTable(table), [&] { copy_.createTable(table); });
  }
  void doAddColumn(const std::string& table, const Column& column) override {
    target_->refuseColumnNotMade(column);
    record(table, statements_->addColumn(table, column), [&] { copy_.addColumn(table, column); });
  }
  void doSetColumnProperty(const std::string& table, const std::string& column,
                           const std::string& name, const Value& value) override {
    // The column as it stands before the change, because the writer needs the old definition to
    // produce its statement.
    const Column before = current(table, column);
    record(table, statements_->setColumnProperty(table, before, name, value),
           [&] { copy_.setColumnProperty(table, column, name, value); });
  }
  void doCreateIndex(const std::string& table, const Index& index) override {
    seed();
    // The check sees the copy's definition of the table, so columns added earlier in the run
    // count.
    target_->refuseIndexNotMade(*copy_.require(table).def, index);
    record(table, statements_->createIndex(table, index), [&] { copy_.createIndex(table, index); });
  }
  void doCreateKey(const std::string& table, const Key& key) override {
    record(table, statements_->createKey(table, key), [&] { copy_.createKey(table, key); });
  }
  void doDropKey(const std::string& table, const std::string& name) override {
    seed();
    // Looked up before the drop, since the writer needs the key's definition and the copy no
    // longer has it after dropKey.
    const Key& key = copy_.require(table).def->Keys().Item(name);
    record(table, statements_->dropKey(table, key), [&] { copy_.dropKey(table, name); });
  }
  void doClose() override { target_->close(); }

 private:
  // Fills the copy once per session: each target table is declared with its keys removed, then the
  // keys are added one at a time through declareKey, and the target's unshown relations follow;
  // seeded_ is set only after all of them went in.
  void seed() {
    if (seeded_) return;
    for (const auto& t : target_->tables()) {
      auto def = t->clone();
      const auto keys = def->Keys().list();
      def->keys().clear();
      copy_.declare(def);
      for (const auto& k : keys) copy_.declareKey(def->Name, k);
    }
    for (auto& r : target_->unshownRelations()) copy_.declareUnshown(std::move(r));
    seeded_ = true;
  }

  Column current(const std::string& table, const std::string& column) {
    seed();
    // Returned by value, so the caller keeps the old definition after the copy changes.
    if (const Column* c = copy_.require(table).def->Columns().Find(column)) return *c;
    // The copy names the failure.
    copy_.setColumnProperty(table, column, {}, Value());
    // Reached only if the probe above returns instead of throwing.
    throw platform::itemNotFound();
  }

  // The caller builds the statements as an argument, before apply() runs, so a writer failure
  // leaves the copy untouched, and a failure in apply() leaves the script untouched.
  template <class Apply>
  void record(const std::string& table, std::vector<std::string> statements, Apply apply) {
    seed();
    apply();
    script_->add(table, std::move(statements));
  }

  std::shared_ptr<Session> target_;
  Database copy_;
  bool seeded_ = false;
  std::shared_ptr<platform::Script> script_;
  std::shared_ptr<const platform::Statements> statements_;
};

}  // namespace

std::shared_ptr<platform::Session> dryRun(std::shared_ptr<platform::Session> target,
                                          Dialect dialect,
                                          std::shared_ptr<platform::Script> script,
                                          std::shared_ptr<const platform::Statements> statements) {
  return std::make_shared<DryRunSession>(std::move(target), dialect, std::move(script),
                                         std::move(statements));
}

}  // namespace brenik::memory
