/*
 * Carries out UPDATE and DELETE inside one Database::change transaction. Editor selects the rows
 * that the RowTest accepts, then applies the change to them. It follows each enforced relation
 * whose referenced table is the edited one into the referring table, recursively, either cascading
 * or refusing. Tables opened along the way are cached by upper-case name, so every step of a
 * cascade edits the same EditedTable. Rows already being removed are remembered by definition page
 * and row pointer, so a cascade never reaches them a second time.
 */
#include <map>
#include <set>

#include "platform/access/changes/DataChanges.h"
#include "platform/access/changes/RelatedRows.h"
#include "platform/access/changes/RelationChanges.h"
#include "platform/access/changes/RowChanges.h"
#include "platform/access/changes/RowRules.h"
#include "platform/access/format/Errors.h"
#include "platform/access/read/Rows.h"
#include "platform/access/write/DataPageWriter.h"
#include "platform/access/format/Text.h"
#include "util/Text.h"

// UPDATE and DELETE: the rows a statement touches, and those its relations' cascades reach.

namespace brenik::jet {

namespace {

// A row as it is and as the statement leaves it.
struct Change {
  std::uint32_t pointer;
  Row before, after;
};

// Holds the transaction, the enforced links and the tables opened so far for a single statement.
// Its remove and update methods call themselves for the referring tables.
class Editor {
 public:
  Editor(Database& db, Transaction& t, const std::vector<Link>& links)
      : db_(db), t_(t), links_(links) {}

  EditedTable& open(const std::string& table) {
    auto it = tables_.find(upper(table));
    // Opened once per name, in any letter case, and then reused by reference for the rest of the
    // statement.
    if (it == tables_.end()) it = tables_.emplace(upper(table), openTable(db_, t_, table)).first;
    return it->second;
  }

  // The table's rows (pointer and all their values) that `where` accepts.
  std::vector<std::pair<std::uint32_t, Row>> rows(const TableDef& def, const RowTest& where) {
    std::vector<std::pair<std::uint32_t, Row>> out;
    TableRows stored(t_, def);
    for (const std::uint32_t pointer : stored.pointers()) {
      const RowSlot slot = stored.data(pointer);
      // Only the fields in reads are decoded for the test. An accepted row is decoded again in
      // full, because update and remove compare and rewrite every field.
      Row row = decodeRow(t_.pager(), def, slot.bytes, where.reads);
      if (!where.accepts(row)) continue;
      if (!where.reads.empty()) row = decodeRow(t_.pager(), def, slot.bytes);
      out.emplace_back(pointer, std::move(row));
    }
    return out;
  }

  void remove(const std::string& table, const std::vector<std::pair<std::uint32_t, Row>>& gone) {
    EditedTable& target = open(table);
    refuseHiddenValues(target.def, target.object->name, "no se quita la fila");
    // Marked before the relations are walked, so a relation of the table with itself, or a cycle
    // of cascades, does not select the same rows again or refuse because of them.
    for (const auto& [pointer, row] : gone) removing_.insert({target.def.page, pointer});
    for (const Link& l : links_) {
      if (!sameName(l.referencedTable, table)) continue;
      const auto keys = keysOf(target.def, l.referencedColumns, gone);
      if (keys.empty()) continue;
      EditedTable& child = open(l.table);
      std::set<std::uint32_t> hit;
      for (const auto& [key, pointers] : rowsByKey(t_, child.def, l.columns))
        if (keys.contains(key))
          for (const std::uint32_t p : pointers)
            if (!removing_.contains({child.def.page, p})) hit.insert(p);
      if (hit.empty()) continue;
      // Any referring row still standing stops the statement unless the relation cascades deletes.
      // Otherwise those rows are removed first, before this table's own rows go.
      if (!l.cascadeDeletes) refuseRelatedRows(l);
      remove(l.table, selected(child.def, hit));
    }
    std::vector<std::uint32_t> pointers;
    for (const auto& [pointer, row] : gone) pointers.push_back(pointer);
    deleteRows(t_, target.def, pointers);
  }

  void update(const std::string& table, const std::vector<Change>& changes) {
    EditedTable& target = open(table);
    const TableDef& def = target.def;
    // A cascade too: the rules might name the fields it changes.
    refuseValidationRules(target, "no se cambia la fila");
    refuseHiddenValues(def, target.object->name, "no se cambia la fila");
    // Collects each column whose value differs in at least one change, so refuseCalculatedInputs
    // sees only the fields that were really touched.
    std::vector<const Column*> changed;
    for (std::size_t i = 0; i < def.columns.size(); ++i)
      for (const Change& c : changes)
        if (!(c.before[i] == c.after[i])) {
          changed.push_back(&def.columns[i]);
          break;
        }
    refuseCalculatedInputs(target, changed, "no se cambia la fila");
    std::vector<std::pair<std::uint32_t, Cells>> written;
    TableRows stored(t_, def);
    for (const Change& c : changes) {
      const RowSlot slot = stored.data(c.pointer);
      Cells cells = cellsOf(t_.format(), def, slot.bytes);
      for (std::size_t i = 0; i < def.columns.size(); ++i)
        if (!(c.before[i] == c.after[i])) cells[i] = cellFor(t_, target, def.columns[i], c.after[i]);
      written.emplace_back(c.pointer, std::move(cells));
    }
    replaceRows(t_, def, written);
    // Rows that referred to a changed key follow it, or stop the change.
    for (const Link& l : links_) {
      if (!sameName(l.referencedTable, table)) continue;
      const std::vector<std::size_t> at = placesOf(def, l.referencedColumns);
      // Filled only for rows whose old key exists and differs from the new one, so moving key 5 to
      // 9 maps "5" to the row's new values.
      std::map<std::string, Row> moved;  // old key: the new values of the key's fields
      for (const Change& c : changes) {
        const auto was = relationKey(c.before, at);
        if (was && was != relationKey(c.after, at)) {
          Row values;
          for (const std::size_t i : at) values.push_back(c.after[i]);
          moved.emplace(*was, std::move(values));
        }
      }
      if (moved.empty()) continue;
      EditedTable& child = open(l.table);
      const std::vector<std::size_t> childAt = placesOf(child.def, l.columns);
      std::vector<Change> follow;
      for (const auto& [key, pointers] : rowsByKey(t_, child.def, l.columns)) {
        const auto it = moved.find(key);
        if (it == moved.end()) continue;
        if (!l.cascadeUpdates) refuseRelatedRows(l);
        for (auto& [pointer, row] : selected(child.def, {pointers.begin(), pointers.end()})) {
          Change f{pointer, row, row};
          // Each referring row copies the new key values into its own relation columns, in link
          // order: a child pointing at 5 comes to point at 9. The follow-up update then cascades
          // further and checks that child table.
          for (std::size_t k = 0; k < childAt.size(); ++k) f.after[childAt[k]] = it->second[k];
          follow.push_back(std::move(f));
        }
      }
      if (!follow.empty()) update(l.table, follow);
    }
    // The table's own changed keys must be in the tables they refer to.
    for (const Link& l : links_) {
      if (!sameName(l.table, table)) continue;
      const std::vector<std::size_t> at = placesOf(def, l.columns);
      std::vector<Row> changed;
      for (const Change& c : changes)
        if (relationKey(c.before, at) != relationKey(c.after, at)) changed.push_back(c.after);
      requireReferenced(db_, t_, l, def, changed);
    }
  }

 private:
  static std::set<std::string> keysOf(const TableDef& def, const std::vector<std::string>& columns,
                                      const std::vector<std::pair<std::uint32_t, Row>>& rows) {
    const std::vector<std::size_t> at = placesOf(def, columns);
    std::set<std::string> out;
    for (const auto& [pointer, row] : rows)
      if (auto key = relationKey(row, at)) out.insert(std::move(*key));
    return out;
  }

  // The rows at `pointers`, with all their values.
  std::vector<std::pair<std::uint32_t, Row>> selected(const TableDef& def,
                                                       const std::set<std::uint32_t>& pointers) {
    std::vector<std::pair<std::uint32_t, Row>> out;
    TableRows stored(t_, def);
    for (const std::uint32_t p : pointers) out.emplace_back(p, decodeRow(t_.pager(), def, stored.data(p).bytes));
    return out;
  }

  Database& db_;
  Transaction& t_;
  const std::vector<Link>& links_;
  std::map<std::string, EditedTable> tables_;  // by upper-case name
  // Keyed by definition page as well, because row pointers are only unique within a single table.
  std::set<std::pair<std::uint32_t, std::uint32_t>> removing_;  // definition page, row
};

// The table to check for damage before a change of `table`'s rows: none (every one) where a
// cascading relation may carry the change to other tables.
std::string reachedBy(const std::vector<Link>& links, const std::string& table) {
  // An empty name is returned as soon as any relation that refers to the table cascades deletes or
  // updates, even if this statement never reaches it.
  for (const Link& l : links)
    if (sameName(l.referencedTable, table) && (l.cascadeDeletes || l.cascadeUpdates)) return {};
  return table;
}

}  // namespace

std::size_t updateValues(Database& db, const std::string& table, const FieldValues& values,
                         const RowTest& where) {
  std::size_t count = 0;
  const std::vector<Link> links = enforcedLinks(db);
  db.change(reachedBy(links, table), [&](Transaction& t) {
    Editor editor(db, t, links);
    const EditedTable& target = editor.open(table);
    const TableDef& def = target.def;
    // Before the rows are read.
    refuseValidationRules(target, "no se cambia la fila");
    refuseHiddenValues(def, target.object->name, "no se cambia la fila");
    std::vector<std::pair<std::size_t, Value>> set = placedValues(target, values);
    for (auto& [at, v] : set) {
      const Column& c = def.columns[at];
      if (c.autoNumber()) refuse(kJetCommand, "No se puede actualizar '" + c.name + "'; campo no actualizable.");
      // Each value is converted once and then applied unchanged to every matching row.
      v = storedValue(target, c, v);
    }
    std::vector<const Column*> changed;
    for (const auto& [at, v] : set) changed.push_back(&def.columns[at]);
    refuseCalculatedInputs(target, changed, "no se cambia la fila");
    std::vector<Change> changes;
    for (auto& [pointer, row] : editor.rows(def, where)) {
      Change c{pointer, row, row};
      for (const auto& [at, v] : set) c.after[at] = v;
      refuseNullKeys(def, c.after);
      changes.push_back(std::move(c));
    }
    // Counts the rows the test accepted, including rows where the new values equal the old ones.
    count = changes.size();
    if (!changes.empty()) editor.update(table, changes);
  });
  return count;
}

std::size_t deleteValues(Database& db, const std::string& table, const RowTest& where) {
  std::size_t count = 0;
  const std::vector<Link> links = enforcedLinks(db);
  db.change(reachedBy(links, table), [&](Transaction& t) {
    Editor editor(db, t, links);
    const EditedTable& target = editor.open(table);
    refuseHiddenValues(target.def, target.object->name, "no se quita la fila");
    const auto gone = editor.rows(target.def, where);
    count = gone.size();
    // Nothing is written when no row matches, but the refusal of hidden values above still
    // applies.
    if (!gone.empty()) editor.remove(table, gone);
  });
  return count;
}

}  // namespace brenik::jet
