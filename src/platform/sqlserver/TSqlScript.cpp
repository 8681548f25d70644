/*
 * Builds the T-SQL text of a script from catalog changes: each Statements method turns one change
 * into statements through the tsql helpers, adding any dropped-default notes as "--" comment
 * lines, and text joins the recorded changes into batches. Names are written bracketed without a
 * schema, so the login's default schema receives them.
 */
#include "platform/sqlserver/TSqlScript.h"

#include <algorithm>

#include "platform/Errors.h"
#include "platform/sqlserver/TSql.h"
#include "platform/sqlserver/Types.h"
#include "util/Text.h"

namespace brenik::sqlserver {

namespace {

using namespace platform;

// An N'...' literal.
std::string literal(const std::string& text) {
  // Each single quote is doubled: O'Brien gives N'O''Brien'.
  std::string out = "N'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

bool hasDefault(const Column& c) {
  if (!c.HasProperty(prop::Default)) return false;
  const Value& d = c.Property(prop::Default);
  // A default that is empty, null or empty text means the column has no constraint to drop.
  return !d.isEmpty() && !d.isNull() && !d.text().empty();
}

// Drops the column's default constraint, whatever name the server gave it.
std::string dropDefault(const std::string& target, const std::string& column) {
  // The constraint name is looked up at run time and passed through QUOTENAME into dynamic SQL,
  // since the server may have named it itself; when no default exists the IF skips the drop.
  return "DECLARE @df sysname = (SELECT d.name FROM sys.default_constraints d WHERE "
         "d.parent_object_id = OBJECT_ID(" + literal(target) + ") AND COL_NAME(d.parent_object_id, "
         "d.parent_column_id) = " + literal(column) + "); IF @df IS NOT NULL EXEC (" +
         literal("ALTER TABLE " + target + " DROP CONSTRAINT ") + " + QUOTENAME(@df))";
}

// What the server would be told, then why a default was left out, as comments.
std::vector<std::string> withNotes(std::vector<std::string> statements, const tsql::Notes& notes) {
  for (std::string n : notes) {
    std::replace(n.begin(), n.end(), '\n', ' ');  // one comment line each
    std::replace(n.begin(), n.end(), '\r', ' ');
    statements.push_back("-- " + n);
  }
  return statements;
}

class TSqlStatements : public Statements {
 public:
  // The script names no schema: the login's default one takes the changes, as in a real run.
  std::vector<std::string> createTable(const Table& table) const override {
    tsql::Notes notes;
    auto statements = tsql::createTable("", table, notes);
    return withNotes(std::move(statements), notes);
  }
  std::vector<std::string> addColumn(const std::string& table, const Column& column) const override {
    tsql::Notes notes;
    auto statement = tsql::addColumn(tsql::name(table), column, notes);
    return withNotes({std::move(statement)}, notes);
  }
  std::vector<std::string> setColumnProperty(const std::string& table, const Column& column,
                                             const std::string& name,
                                             const Value& value) const override {
    const std::string target = tsql::name(table);
    if (equalsIgnoreCase(name, prop::Default)) {
      const std::string expression = tsql::defaultExpression(value, column.Name);
      std::vector<std::string> out;
      // The old default goes first because a column can carry only one default constraint; an
      // empty new expression only drops. A default with no T-SQL form throws here rather than
      // becoming a note.
      if (hasDefault(column)) out.push_back(dropDefault(target, column.Name));
      if (!expression.empty()) out.push_back(tsql::addDefault(target, column.Name, expression));
      return out;
    }
    if (equalsIgnoreCase(name, prop::Nullable))
      return {tsql::alterNullability(target, column.Name, typeTextFor(column), value.boolean())};
    // Only Default and Nullable can be changed in place.
    throw itemNotFound();
  }
  std::vector<std::string> createIndex(const std::string& table, const Index& index) const override {
    return {tsql::createIndex(tsql::name(table), table, index)};
  }
  std::vector<std::string> createKey(const std::string& table, const Key& key) const override {
    return {tsql::addKey(tsql::name(table), table, key, tsql::name(key.RelatedTable))};
  }
  std::vector<std::string> dropKey(const std::string& table, const Key& key) const override {
    return {tsql::dropConstraint(tsql::name(table), key.Name)};
  }

  // A failed statement rolls its table's transaction back and ends the batch; the next
  // table's batch still runs.
  std::string text(const Script& script) const override {
    std::string out = "SET XACT_ABORT ON\nGO\n";
    const auto& changes = script.changes();
    for (std::size_t i = 0; i < changes.size();) {
      out += "BEGIN TRANSACTION\n";
      std::size_t j = i;
      // Only consecutive changes with the same table name, ignoring case, share a transaction:
      // tables A, a, B, A give batches [A, a], [B], [A].
      for (; j < changes.size() && equalsIgnoreCase(changes[j].table, changes[i].table); ++j)
        for (const auto& s : changes[j].statements) out += s + "\n";
      out += "COMMIT TRANSACTION\nGO\n";
      i = j;
    }
    return out;
  }
};

}  // namespace

std::shared_ptr<const Statements> tsqlStatements() { return std::make_shared<TSqlStatements>(); }

}  // namespace brenik::sqlserver
