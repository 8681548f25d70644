#include "platform/sqlserver/Touched.h"

#include <cctype>
#include <optional>
#include <vector>

#include "platform/sqlserver/SqlTokens.h"
#include "util/Text.h"

namespace brenik::sqlserver {

namespace {

const char* const kStatementWords[] = {
    "CREATE",   "INSERT", "UPDATE", "DELETE",    "MERGE",   "SELECT",  "EXEC",  "EXECUTE",
    "TRUNCATE", "GRANT",  "REVOKE", "DENY",      "DECLARE", "USE",     "BEGIN", "IF",
    "WHILE",    "RETURN", "PRINT",  "RAISERROR", "THROW",   "WAITFOR", "DBCC",  "GO"};
const char* const kRuleWords[] = {"UPDATE", "DELETE"};
const char* const kVerbs[] = {"DROP", "ALTER"};
const char* const kObjectWords[] = {"TABLE",     "INDEX",    "VIEW",    "PROC",
                                    "PROCEDURE", "FUNCTION", "TRIGGER", "SCHEMA",
                                    "DATABASE",  "SYNONYM",  "TYPE",    "SEQUENCE"};

bool isWord(const Token& t, const char* w) {
  return t.name && !t.quoted && equalsIgnoreCase(t.text, w);
}

template <std::size_t N>
bool anyOf(const Token& t, const char* const (&words)[N]) {
  for (const char* w : words)
    if (isWord(t, w)) return true;
  return false;
}

class Reader {
 public:
  explicit Reader(std::vector<Token> t) : t_(std::move(t)) {}

  bool word(const char* w) {
    if (at_ < t_.size() && t_[at_].name && !t_[at_].quoted && equalsIgnoreCase(t_[at_].text, w)) {
      ++at_;
      return true;
    }
    return false;
  }
  // A name of one or more parts joined by dots.
  std::optional<std::vector<std::string>> name() {
    std::vector<std::string> parts;
    for (;;) {
      if (at_ >= t_.size() || !t_[at_].name) return std::nullopt;
      parts.push_back(t_[at_++].text);
      if (at_ < t_.size() && !t_[at_].name && t_[at_].text == ".") {
        ++at_;
        continue;
      }
      return parts;
    }
  }
  bool nextIs(const char* symbol) const {
    return at_ < t_.size() && !t_[at_].name && t_[at_].text == symbol;
  }
  // Nothing follows but the rest of this statement. T-SQL needs no ";" between statements,
  // so a word that starts another statement also means more than one.
  bool restIsOneStatement() const {
    for (std::size_t i = at_; i < t_.size(); ++i) {
      const Token& t = t_[i];
      if (!t.name) {
        if (t.text == ";")
          for (std::size_t j = i + 1; j < t_.size(); ++j)
            if (t_[j].text != ";") return false;
        continue;
      }
      if (t.quoted) continue;
      const bool afterOn = i > 0 && isWord(t_[i - 1], "ON");  // ON UPDATE / ON DELETE rules
      if (anyOf(t, kStatementWords) && !(afterOn && anyOf(t, kRuleWords))) return false;
      if (anyOf(t, kVerbs) && i + 1 < t_.size() && anyOf(t_[i + 1], kObjectWords)) return false;
    }
    return true;
  }

 private:
  std::vector<Token> t_;
  std::size_t at_ = 0;
};

// The table a single-table statement changes.
std::optional<std::string> tableOf(Reader& r) {
  if (r.word("DROP") || r.word("ALTER") || r.word("CREATE")) {
    // The verb is not needed to find the table; it only has to be one of these.
  } else {
    return std::nullopt;
  }
  if (r.word("TABLE")) {
    if (r.word("IF")) return std::nullopt;  // IF EXISTS: left to a whole reload
    auto n = r.name();
    // DROP TABLE a, b changes more than one table.
    if (!n || r.nextIs(",") || !r.restIsOneStatement()) return std::nullopt;
    return n->back();
  }
  r.word("UNIQUE");
  if (!r.word("CLUSTERED")) r.word("NONCLUSTERED");
  if (!r.word("INDEX") || r.word("IF")) return std::nullopt;
  auto first = r.name();
  if (!first) return std::nullopt;
  if (r.word("ON")) {
    auto table = r.name();
    if (!table || r.nextIs(",") || !r.restIsOneStatement()) return std::nullopt;
    return table->back();
  }
  // DROP INDEX table.index (schema.table.index)
  if (first->size() < 2 || r.nextIs(",") || !r.restIsOneStatement()) return std::nullopt;
  return (*first)[first->size() - 2];
}

}  // namespace

platform::SchemaChange touchedBy(const std::string& sql) {
  auto t = tokens(sql);
  if (!t) return {{}, true};
  Reader r(std::move(*t));
  const auto table = tableOf(r);
  if (!table) return {{}, true};
  return {{*table}, false};
}

}  // namespace brenik::sqlserver
