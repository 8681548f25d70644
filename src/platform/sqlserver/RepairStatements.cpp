#include "platform/sqlserver/RepairStatements.h"

#include <algorithm>

#include "platform/sqlserver/SqlTokens.h"
#include "platform/sqlserver/TSql.h"
#include "util/Text.h"

namespace brenik::sqlserver {

namespace {

class Shape {
 public:
  explicit Shape(std::vector<Token> t) : t_(std::move(t)) {}

  // True when the tokens from `at` are these words and single-part names ("N").
  bool is(std::size_t at, std::initializer_list<const char*> pattern) const {
    for (const char* p : pattern) {
      if (at >= t_.size() || !t_[at].name) return false;
      if (std::string(p) != "N" && (t_[at].quoted || !equalsIgnoreCase(t_[at].text, p)))
        return false;
      ++at;
    }
    // A name of one part: no dot after it.
    return at >= t_.size() || t_[at].name || t_[at].text != ".";
  }
  bool endsAt(std::size_t at) const {
    for (std::size_t i = at; i < t_.size(); ++i)
      if (t_[i].name || t_[i].text != ";") return false;
    return true;
  }
  bool nameAt(std::size_t at) const { return at < t_.size() && t_[at].name; }
  bool dotAt(std::size_t at) const {
    return at < t_.size() && !t_[at].name && t_[at].text == ".";
  }
  const Token& operator[](std::size_t i) const { return t_[i]; }

 private:
  std::vector<Token> t_;
};

std::string replaced(const std::string& sql, const Token& t, const std::string& with) {
  return sql.substr(0, t.begin) + with + sql.substr(t.end);
}

}  // namespace

std::vector<std::string> repairStatements(const std::string& sql, const DetailFn& detail) {
  auto t = tokens(sql);
  if (!t) return {sql};
  const Shape s(std::move(*t));
  const auto facts = [&](const Token& table) { return detail(table.text); };
  const auto where = [&](const Token& table) {
    const TableDetail* d = facts(table);
    return tsql::object(d ? d->schema : std::string(), table.text);
  };
  const auto defaultOf = [&](const Token& table, const Token& column) -> const ColumnDetail* {
    const TableDetail* d = facts(table);
    const ColumnDetail* c = d ? d->column(column.text) : nullptr;
    return c && !c->defaultName.empty() ? c : nullptr;
  };

  if (s.is(0, {"DROP", "TABLE", "N"}) && s.endsAt(3)) {
    const TableDetail* d = facts(s[2]);
    return {std::string(d && d->view ? "DROP VIEW " : "DROP TABLE ") + where(s[2])};
  }
  if (s.is(0, {"ALTER", "TABLE", "N", "DROP", "COLUMN", "N"}) && s.endsAt(6)) {
    const std::string target = where(s[2]);
    std::vector<std::string> out;
    if (const ColumnDetail* c = defaultOf(s[2], s[5]))
      out.push_back(tsql::dropConstraint(target, c->defaultName));
    out.push_back("ALTER TABLE " + target + " DROP COLUMN " + tsql::name(s[5].text));
    return out;
  }
  if (s.is(0, {"ALTER", "TABLE", "N", "ALTER", "COLUMN", "N"})) {
    const std::string target = where(s[2]);
    const std::string alter = replaced(sql, s[2], target);
    const ColumnDetail* c = defaultOf(s[2], s[5]);
    if (!c) return {alter};
    // The default goes back under its own name once the column has its new type.
    return {tsql::dropConstraint(target, c->defaultName), alter,
            "ALTER TABLE " + target + " ADD CONSTRAINT " + tsql::name(c->defaultName) +
                " DEFAULT " + c->defaultDefinition + " FOR " + tsql::name(c->name)};
  }
  // DROP INDEX table.index, or DROP INDEX index ON table.
  const bool dotted = s.is(0, {"DROP", "INDEX"}) && s.nameAt(2) && s.dotAt(3) &&
                      s.is(4, {"N"}) && s.endsAt(5);
  const bool on = s.is(0, {"DROP", "INDEX", "N", "ON", "N"}) && s.endsAt(5);
  if (dotted || on) {
    const Token& table = s[dotted ? 2 : 4];
    const Token& index = s[dotted ? 4 : 2];
    const TableDetail* d = facts(table);
    const bool constraint =
        d && std::any_of(d->constraintIndexes.begin(), d->constraintIndexes.end(),
                         [&](const std::string& n) { return equalsIgnoreCase(n, index.text); });
    if (constraint) return {tsql::dropConstraint(where(table), index.text)};
    return {"DROP INDEX " + tsql::name(index.text) + " ON " + where(table)};
  }
  if (s.is(0, {"ALTER", "TABLE", "N"})) return {replaced(sql, s[2], where(s[2]))};
  for (std::size_t unique : {0, 1})
    if (s.is(0, {"CREATE"}) && (!unique || s.is(1, {"UNIQUE"})) &&
        s.is(1 + unique, {"INDEX", "N", "ON", "N"}))
      return {replaced(sql, s[4 + unique], where(s[4 + unique]))};
  return {sql};
}

}  // namespace brenik::sqlserver
