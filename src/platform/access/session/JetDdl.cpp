#include "platform/access/session/JetDdl.h"

#include <cctype>
#include <map>
#include <vector>

#include "platform/access/format/Errors.h"
#include "util/Text.h"

namespace brenik::access {

namespace {

using jet::ColumnSpec;
using jet::ColumnType;

struct Token {
  std::string text;
  bool name = false;  // in brackets
  std::size_t at = 0;  // where it starts in the statement
};

// Words, bracketed names (a doubled "]" stands for itself) and the punctuation "(", ")", ",".
std::vector<Token> tokens(const std::string& sql,
                          const char* statement = "Error de sintaxis en la instrucción ALTER TABLE.") {
  std::vector<Token> out;
  std::size_t i = 0;
  const auto syntax = [statement] { jet::refuse(jet::kJetCommand, statement); };
  while (i < sql.size()) {
    const char ch = sql[i];
    const std::size_t at = i;
    if (std::isspace(static_cast<unsigned char>(ch)) || ch == ';') {
      ++i;
    } else if (ch == '[') {
      std::string name;
      for (++i;; ++i) {
        if (i >= sql.size()) syntax();
        if (sql[i] == ']') {
          if (i + 1 < sql.size() && sql[i + 1] == ']') {
            name += ']';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        name += sql[i];
      }
      out.push_back({name, true, at});
    } else if (ch == '(' || ch == ')' || ch == ',') {
      out.push_back({std::string(1, ch), false, at});
      ++i;
    } else {
      std::string word;
      while (i < sql.size() && !std::isspace(static_cast<unsigned char>(sql[i])) &&
             sql[i] != '(' && sql[i] != ')' && sql[i] != ',' && sql[i] != ';' && sql[i] != '[')
        word += sql[i++];
      out.push_back({word, false, at});
    }
  }
  return out;
}

bool is(const Token& t, const char* word) { return !t.name && upper(t.text) == word; }

// Walks the tokens of one statement; one cut short, or punctuation where a name goes, is a
// syntax error named by the statement's kind.
struct Reader {
  const std::vector<Token>& t;
  const char* syntaxText;
  std::size_t i = 0;

  [[noreturn]] void syntax() const { jet::refuse(jet::kJetCommand, syntaxText); }
  const Token& next() {
    if (i >= t.size()) syntax();
    return t[i++];
  }
  void word(const char* w) {
    if (!is(next(), w)) syntax();
  }
  std::string name() {
    const Token& n = next();
    if (n.text.empty() || (!n.name && (n.text == "(" || n.text == ")" || n.text == ","))) syntax();
    return n.text;
  }
};

}  // namespace

std::optional<ColumnSpec> jetType(const std::string& name) {
  static const std::map<std::string, ColumnSpec> kTypes = {
      {"TEXT", {ColumnType::Text, 255}},       {"VARCHAR", {ColumnType::Text, 255}},
      {"NVARCHAR", {ColumnType::Text, 255}},   {"STRING", {ColumnType::Text, 255}},
      {"ALPHANUMERIC", {ColumnType::Text, 255}},
      {"CHAR", {ColumnType::Text, 255, true}}, {"NCHAR", {ColumnType::Text, 255, true}},
      {"CHARACTER", {ColumnType::Text, 255, true}},
      {"MEMO", {ColumnType::Memo}},            {"LONGTEXT", {ColumnType::Memo}},
      {"LONGCHAR", {ColumnType::Memo}},        {"NOTE", {ColumnType::Memo}},
      {"NTEXT", {ColumnType::Memo}},
      {"BYTE", {ColumnType::Byte}},            {"TINYINT", {ColumnType::Byte}},
      {"INTEGER1", {ColumnType::Byte}},
      {"SMALLINT", {ColumnType::Integer}},     {"SHORT", {ColumnType::Integer}},
      {"INTEGER2", {ColumnType::Integer}},
      {"LONG", {ColumnType::Long}},            {"INT", {ColumnType::Long}},
      {"INTEGER", {ColumnType::Long}},         {"INTEGER4", {ColumnType::Long}},
      {"COUNTER", {ColumnType::Long, 0, false, true}},
      {"AUTOINCREMENT", {ColumnType::Long, 0, false, true}},
      {"SINGLE", {ColumnType::Single}},        {"REAL", {ColumnType::Single}},
      {"FLOAT4", {ColumnType::Single}},        {"IEEESINGLE", {ColumnType::Single}},
      {"DOUBLE", {ColumnType::Double}},        {"FLOAT", {ColumnType::Double}},
      {"FLOAT8", {ColumnType::Double}},        {"IEEEDOUBLE", {ColumnType::Double}},
      {"NUMBER", {ColumnType::Double}},
      {"CURRENCY", {ColumnType::Money}},       {"MONEY", {ColumnType::Money}},
      {"DATE", {ColumnType::DateTime}},        {"DATETIME", {ColumnType::DateTime}},
      {"TIME", {ColumnType::DateTime}},        {"TIMESTAMP", {ColumnType::DateTime}},
      {"YESNO", {ColumnType::Boolean}},        {"BIT", {ColumnType::Boolean}},
      {"LOGICAL", {ColumnType::Boolean}},      {"LOGICAL1", {ColumnType::Boolean}},
      {"BOOLEAN", {ColumnType::Boolean}},
      {"BINARY", {ColumnType::Binary, 255, true}}, {"VARBINARY", {ColumnType::Binary, 255}},
      {"LONGBINARY", {ColumnType::Ole}},       {"OLEOBJECT", {ColumnType::Ole}},
      {"GENERAL", {ColumnType::Ole}},          {"IMAGE", {ColumnType::Ole}},
      {"GUID", {ColumnType::Guid}},            {"UNIQUEIDENTIFIER", {ColumnType::Guid}},
  };
  const auto it = kTypes.find(upper(name));
  if (it == kTypes.end()) return std::nullopt;
  return it->second;
}

std::optional<FieldStatement> parseFieldStatement(const std::string& sql) {
  const std::vector<Token> t = tokens(sql);
  if (t.size() < 2 || !is(t[0], "ALTER") || !is(t[1], "TABLE")) return std::nullopt;
  Reader r{t, "Error de sintaxis en la instrucción ALTER TABLE.", 2};
  std::size_t& i = r.i;
  FieldStatement s;
  s.table = r.name();
  const Token& verb = r.next();
  if (is(verb, "DROP")) {
    s.kind = FieldStatement::Kind::DropColumn;
  } else if (is(verb, "ALTER")) {
    s.kind = FieldStatement::Kind::AlterColumn;
  } else if (is(verb, "ADD")) {
    s.kind = FieldStatement::Kind::AddColumn;
  } else {
    return std::nullopt;
  }
  if (i < t.size() && is(t[i], "COLUMN")) ++i;
  // Constraints and keys are not field statements.
  for (const char* word : {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "INDEX"})
    if (i < t.size() && is(t[i], word)) return std::nullopt;
  s.column = r.name();
  if (s.kind == FieldStatement::Kind::AlterColumn && i < t.size() &&
      (is(t[i], "SET") || is(t[i], "DROP"))) {
    const bool set = is(r.next(), "SET");
    s.kind = FieldStatement::Kind::SetProperty;
    const Token& what = r.next();
    if (is(what, "DEFAULT")) {
      s.property = "DefaultValue";
      if (set) {
        if (i >= t.size()) r.syntax();
        std::string expression = sql.substr(t[i].at);
        while (!expression.empty() && (expression.back() == ';' ||
                                       std::isspace(static_cast<unsigned char>(expression.back()))))
          expression.pop_back();
        s.value = Value(expression);
        return s;
      }
      s.value = Value::null();
    } else if (is(what, "ALLOW")) {
      if (!is(r.next(), "ZERO") || !is(r.next(), "LENGTH")) r.syntax();
      s.property = "AllowZeroLength";
      s.value = Value(set);
    } else if (is(what, "NOT")) {
      if (!is(r.next(), "NULL")) r.syntax();
      s.property = "Required";
      s.value = Value(set);
    } else {
      r.syntax();
    }
    if (i != t.size()) r.syntax();
    return s;
  }
  if (s.kind == FieldStatement::Kind::DropColumn) {
    if (i != t.size()) r.syntax();
    return s;
  }
  const Token& type = r.next();
  const auto spec = type.name ? std::nullopt : jetType(type.text);
  if (!spec) {
    if (!type.name && (upper(type.text) == "DECIMAL" || upper(type.text) == "NUMERIC"))
      jet::refuse(jet::kJetCommand, "Los campos de tipo Decimal no se pueden cambiar en este archivo.");
    jet::refuse(jet::kJetCommand, "El tipo de datos '" + type.text + "' no es válido en la definición del campo.");
  }
  s.spec = *spec;
  if (i < t.size() && t[i].text == "(" && !t[i].name) {
    ++i;
    const std::string size = r.next().text;
    if (size.empty() || size.size() > 5 || size.find_first_not_of("0123456789") != std::string::npos)
      r.syntax();
    s.spec.size = static_cast<std::uint16_t>(std::stoul(size));
    if (r.next().text != ")") r.syntax();
  }
  if (i < t.size() && is(t[i], "NOT")) {
    ++i;
    if (!is(r.next(), "NULL")) r.syntax();
    s.notNull = true;
  }
  // A new field's default: the rest of the statement, as Jet keeps the expression.
  if (s.kind == FieldStatement::Kind::AddColumn && i + 1 < t.size() && is(t[i], "DEFAULT")) {
    std::string expression = sql.substr(t[i + 1].at);
    while (!expression.empty() &&
           (expression.back() == ';' || std::isspace(static_cast<unsigned char>(expression.back()))))
      expression.pop_back();
    s.defaultValue = expression;
    return s;
  }
  if (i != t.size()) r.syntax();
  return s;
}

std::optional<std::string> parseDropTable(const std::string& sql) {
  const std::vector<Token> t = tokens(sql, "Error de sintaxis en la instrucción DROP TABLE.");
  if (t.size() < 2 || !is(t[0], "DROP") || !is(t[1], "TABLE")) return std::nullopt;
  Reader r{t, "Error de sintaxis en la instrucción DROP TABLE.", 2};
  std::string table = r.name();
  if (r.i != t.size()) r.syntax();
  return table;
}

std::optional<IndexStatement> parseIndexStatement(const std::string& sql) {
  constexpr const char* kSyntax = "Error de sintaxis en la instrucción CREATE INDEX o DROP INDEX.";
  const std::vector<Token> t = tokens(sql, kSyntax);
  Reader r{t, kSyntax};
  std::size_t& i = r.i;
  IndexStatement s;
  if (t.size() >= 2 && is(t[0], "DROP") && is(t[1], "INDEX")) {
    i = 2;
    s.create = false;
    s.spec.name = r.name();
    r.word("ON");
    s.table = r.name();
    if (i != t.size()) r.syntax();
    return s;
  }
  if (t.empty() || !is(t[0], "CREATE")) return std::nullopt;
  i = 1;
  if (i < t.size() && is(t[i], "UNIQUE")) {
    s.spec.unique = true;
    ++i;
  }
  if (i >= t.size() || !is(t[i], "INDEX")) return std::nullopt;
  ++i;
  s.spec.name = r.name();
  r.word("ON");
  s.table = r.name();
  if (r.next().text != "(") r.syntax();
  for (;;) {
    jet::IndexSpec::Key k{r.name(), false};
    if (i < t.size() && (is(t[i], "ASC") || is(t[i], "DESC"))) k.descending = is(t[i++], "DESC");
    s.spec.columns.push_back(std::move(k));
    const Token& sep = r.next();
    if (sep.text == ")" && !sep.name) break;
    if (sep.text != "," || sep.name) r.syntax();
  }
  if (i < t.size()) {
    r.word("WITH");
    const Token& option = r.next();
    if (is(option, "PRIMARY")) {
      s.spec.primaryKey = true;
    } else if (is(option, "DISALLOW")) {
      r.word("NULL");
      s.spec.disallowNull = true;
    } else if (is(option, "IGNORE")) {
      r.word("NULL");
      s.spec.ignoreNull = true;
    } else {
      r.syntax();
    }
  }
  if (i != t.size()) r.syntax();
  return s;
}

}  // namespace brenik::access
