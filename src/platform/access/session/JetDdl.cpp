#include "platform/access/session/JetDdl.h"

#include <cctype>
#include <map>
#include <string_view>
#include <vector>

#include "platform/access/changes/TableEdit.h"
#include "platform/access/format/Errors.h"
#include "platform/access/session/JetDml.h"
#include "platform/access/session/JetTokens.h"
#include "util/Text.h"

namespace brenik::access {

namespace {

using jet::ColumnSpec;
using jet::ColumnType;

// A type name and its size: "text(40)", "long".
ColumnSpec columnType(Reader& r) {
  const Token& type = r.next();
  const auto spec = type.name ? std::nullopt : jetType(type.text);
  if (!spec)
    jet::refuse(jet::kJetCommand, "El tipo de datos '" + type.text + "' no es válido en la definición del campo.");
  ColumnSpec out = *spec;
  // "decimal(precision[, scale])"
  if (out.type == ColumnType::Numeric && r.atPunctuation("(")) {
    ++r.i;
    const auto number = [&] {
      const std::string n = r.next().text;
      if (n.empty() || n.size() > 2 || n.find_first_not_of("0123456789") != std::string::npos) r.syntax();
      return static_cast<std::uint8_t>(std::stoul(n));
    };
    out.precision = number();
    if (r.atPunctuation(",")) {
      ++r.i;
      out.scale = number();
    }
    r.punctuation(")");
    return out;
  }
  if (r.atPunctuation("(")) {
    ++r.i;
    const std::string size = r.next().text;
    if (size.empty() || size.size() > 5 || size.find_first_not_of("0123456789") != std::string::npos)
      r.syntax();
    out.size = static_cast<std::uint16_t>(std::stoul(size));
    r.punctuation(")");
  }
  return out;
}

// The text of an expression from token `from` to the end of the statement, as Jet keeps it.
std::string restOf(const std::string& sql, const Token& from) {
  std::string expression = sql.substr(from.at);
  while (!expression.empty() &&
         (expression.back() == ';' || std::isspace(static_cast<unsigned char>(expression.back()))))
    expression.pop_back();
  return expression;
}

// A default in a list of fields: up to the comma or parenthesis that ends the field, or the
// field's constraint.
std::string listExpression(Reader& r, const std::string& sql) {
  const std::size_t from = r.i;
  int depth = 0;
  for (; r.i < r.t.size(); ++r.i) {
    const Token& k = r.t[r.i];
    const bool punctuation = !k.name && (k.text == "(" || k.text == ")" || k.text == ",");
    if (depth == 0 && ((punctuation && k.text != "(") || r.at("CONSTRAINT") || r.at("PRIMARY") ||
                       r.at("UNIQUE") || r.at("REFERENCES")))
      break;
    if (punctuation && k.text == "(") ++depth;
    if (punctuation && k.text == ")") --depth;
  }
  if (r.i == from || r.i >= r.t.size()) r.syntaxAt(r.i);
  return std::string(trimmed(sql.substr(r.t[from].at, r.t[r.i].at - r.t[from].at)));
}

// "ON UPDATE|DELETE CASCADE | NO ACTION" after a relation; the rules that set nulls or defaults
// are refused (see refuseNullOrDefaultRule).
void rules(Reader& r, jet::RelationSpec& spec) {
  while (r.at("ON")) {
    ++r.i;
    const bool update = is(r.next(), "UPDATE");
    if (!update && !is(r.t[r.i - 1], "DELETE")) r.syntax();
    bool cascade = false;
    if (r.at("CASCADE")) {
      ++r.i;
      cascade = true;
    } else if (r.at("NO")) {
      ++r.i;
      r.word("ACTION");
    } else if (r.at("SET")) {
      jet::refuseNullOrDefaultRule();
    } else {
      r.syntaxAt(r.i);
    }
    (update ? spec.cascadeUpdates : spec.cascadeDeletes) = cascade;
  }
}

// "[CONSTRAINT n] PRIMARY KEY | UNIQUE | REFERENCES t [(c, ...)]" of the field `column`, or, when
// there is none, "... PRIMARY KEY (c, ...) | UNIQUE (c, ...) | FOREIGN KEY (c, ...) REFERENCES t
// [(c, ...)]" of `table`. An unnamed relation is named as Access names one: the referenced table
// and the table.
Constraint constraint(Reader& r, const std::string& table, const std::string* column) {
  Constraint out;
  std::string name;
  if (r.at("CONSTRAINT")) {
    ++r.i;
    name = r.name();
  }
  if (r.at("FOREIGN") || r.at("REFERENCES")) {
    std::vector<std::string> columns{column ? *column : std::string()};
    if (!column) {
      r.word("FOREIGN");
      r.word("KEY");
      columns = r.names();
    }
    r.word("REFERENCES");
    jet::RelationSpec spec;
    spec.table = table;
    spec.referencedTable = r.name();
    // Without its columns, a relation refers to the referenced table's primary key (left empty
    // here: the writer finds them).
    const std::vector<std::string> referenced =
        r.atPunctuation("(") ? r.names() : std::vector<std::string>(columns.size());
    if (referenced.size() != columns.size()) r.syntax();
    for (std::size_t i = 0; i < columns.size(); ++i) spec.columns.push_back({columns[i], referenced[i]});
    spec.name = name.empty() ? spec.referencedTable + table : name;
    rules(r, spec);
    out.relation = std::move(spec);
    return out;
  }
  jet::IndexSpec& x = out.index;
  if (r.at("PRIMARY")) {
    ++r.i;
    r.word("KEY");
    x.primaryKey = true;
  } else {
    r.word("UNIQUE");
    x.unique = true;
  }
  const std::vector<std::string> columns = column ? std::vector<std::string>{*column} : r.names();
  std::string joined;
  for (const std::string& c : columns) {
    x.columns.push_back({c, false});
    joined += (joined.empty() ? "" : "_") + c;
  }
  x.name = !name.empty() ? name : x.primaryKey ? "PrimaryKey" : joined;
  return out;
}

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
      {"DECIMAL", {ColumnType::Numeric}},      {"NUMERIC", {ColumnType::Numeric}},
      {"DEC", {ColumnType::Numeric}},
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
        if (i >= t.size()) r.syntaxAt(i);
        s.value = Value(restOf(sql, t[i]));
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
    r.end();
    return s;
  }
  if (s.kind == FieldStatement::Kind::DropColumn) {
    r.end();
    return s;
  }
  s.spec = columnType(r);
  if (i < t.size() && is(t[i], "NOT")) {
    ++i;
    if (!is(r.next(), "NULL")) r.syntax();
    s.notNull = true;
  }
  // A new field's default: the rest of the statement, as Jet keeps the expression.
  if (s.kind == FieldStatement::Kind::AddColumn && i + 1 < t.size() && is(t[i], "DEFAULT")) {
    s.defaultValue = restOf(sql, t[i + 1]);
    return s;
  }
  r.end();
  return s;
}

std::optional<TableStatement> parseCreateTable(const std::string& sql) {
  constexpr const char* kSyntax = "Error de sintaxis en la instrucción CREATE TABLE.";
  const std::vector<Token> t = tokens(sql, kSyntax);
  if (t.size() < 2 || !is(t[0], "CREATE") || !is(t[1], "TABLE")) return std::nullopt;
  Reader r{t, kSyntax, 2};
  TableStatement s;
  s.table = r.name();
  r.punctuation("(");
  do {
    if (r.at("CONSTRAINT") || r.at("PRIMARY") || r.at("UNIQUE") || r.at("FOREIGN")) {
      s.add(constraint(r, s.table, nullptr));
    } else {
      jet::NewColumn c;
      c.name = r.name();
      c.spec = columnType(r);
      for (;;) {
        if (r.at("NOT")) {
          ++r.i;
          r.word("NULL");
          c.properties.required = true;
        } else if (r.at("NULL")) {
          ++r.i;
        } else if (r.at("DEFAULT")) {
          ++r.i;
          c.properties.defaultValue = listExpression(r, sql);
        } else if (r.at("CONSTRAINT") || r.at("PRIMARY") || r.at("UNIQUE") || r.at("REFERENCES")) {
          s.add(constraint(r, s.table, &c.name));
        } else {
          break;
        }
      }
      s.columns.push_back(std::move(c));
    }
  } while (r.more());
  r.end();
  return s;
}

std::optional<ConstraintStatement> parseConstraintStatement(const std::string& sql) {
  const std::vector<Token> t = tokens(sql);
  if (t.size() < 5 || !is(t[0], "ALTER") || !is(t[1], "TABLE")) return std::nullopt;
  Reader r{t, "Error de sintaxis en la instrucción ALTER TABLE.", 2};
  ConstraintStatement s;
  s.table = r.name();
  const Token& verb = r.next();
  if (is(verb, "DROP") && r.at("CONSTRAINT")) {
    ++r.i;
    s.add = false;
    s.name = r.name();
    r.end();
    return s;
  }
  if (!is(verb, "ADD") || !(r.at("CONSTRAINT") || r.at("PRIMARY") || r.at("UNIQUE") || r.at("FOREIGN")))
    return std::nullopt;
  s.constraint = constraint(r, s.table, nullptr);
  s.name = s.constraint.relation ? s.constraint.relation->name : s.constraint.index.name;
  r.end();
  return s;
}

std::optional<InsertStatement> parseInsert(const std::string& sql) {
  constexpr const char* kSyntax = "Error de sintaxis en la instrucción INSERT INTO.";
  const std::vector<Token> t = tokens(sql, kSyntax);
  if (t.size() < 2 || !is(t[0], "INSERT") || !is(t[1], "INTO")) return std::nullopt;
  Reader r{t, kSyntax, 2};
  InsertStatement s;
  s.table = r.name();
  if (r.atPunctuation("(")) s.columns = r.names();
  r.word("VALUES");
  r.punctuation("(");
  do {
    const Token& v = r.next();
    if (v.name || isPunctuation(v)) r.syntax();
    if (const auto value = literalValue(v)) {
      s.values.push_back(*value);
    } else {
      jet::refuse(jet::kJetCommand, "El valor " + v.text + " no es un valor literal: este "
                                    "programa todavía no calcula expresiones en INSERT.");
    }
  } while (r.more());
  r.end();
  if (!s.columns.empty() && s.columns.size() != s.values.size())
    jet::refuse(jet::kJetCommand, "El número de valores de la consulta y el de campos de destino "
                                  "no coinciden.");
  return s;
}

std::optional<std::string> parseDropTable(const std::string& sql) {
  const std::vector<Token> t = tokens(sql, "Error de sintaxis en la instrucción DROP TABLE.");
  if (t.size() < 2 || !is(t[0], "DROP") || !is(t[1], "TABLE")) return std::nullopt;
  Reader r{t, "Error de sintaxis en la instrucción DROP TABLE.", 2};
  std::string table = r.name();
  r.end();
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
    r.end();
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
  r.punctuation("(");
  do {
    jet::IndexSpec::Key k{r.name(), false};
    if (i < t.size() && (is(t[i], "ASC") || is(t[i], "DESC"))) k.descending = is(t[i++], "DESC");
    s.spec.columns.push_back(std::move(k));
  } while (r.more());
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
  r.end();
  return s;
}

}  // namespace brenik::access
