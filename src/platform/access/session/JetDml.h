#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/access/session/JetTokens.h"
#include "util/Value.h"

// The statements of Jet's SQL that read and change rows: UPDATE, DELETE and SELECT, with the
// simple conditions of their WHERE.

namespace brenik::access {

// One side of a comparison: a field of the statement's table, or a literal.
struct Operand {
  bool field = false;
  std::string name;       // the field
  std::string qualifier;  // the table named before it, if any
  Value value;       // the literal
};

// A WHERE condition: comparisons, IS [NOT] NULL and LIKE, joined by AND and OR, negated by NOT,
// grouped by parentheses. "a [NOT] BETWEEN x AND y" and "a [NOT] IN (x, ...)" are read as the
// comparisons they stand for.
struct Condition {
  enum class Kind { Compare, IsNull, Like, And, Or, Not };
  Kind kind = Kind::Compare;
  std::string op;  // Compare: "=", "<>", "<", ">", "<=", ">="; Like: the pattern
  Operand left, right;
  bool negated = false;  // IS NOT NULL
  std::vector<Condition> parts;  // And, Or: two or more; Not: one
};

// "UPDATE t SET c = v, ... [WHERE condition]", values literal.
struct UpdateStatement {
  std::string table;
  std::vector<std::pair<std::string, Value>> values;
  std::optional<Condition> where;
};
std::optional<UpdateStatement> parseUpdate(const std::string& sql);

// "DELETE [*|t.*] FROM t [WHERE condition]".
struct DeleteStatement {
  std::string table;
  std::optional<Condition> where;
};
std::optional<DeleteStatement> parseDelete(const std::string& sql);

// "SELECT * | c, ... FROM t [WHERE condition]"; `fields` empty for "*".
struct SelectStatement {
  std::vector<std::string> fields;
  std::string table;
  std::optional<Condition> where;
};
std::optional<SelectStatement> parseSelect(const std::string& sql);

// A literal value of Jet's SQL: a number, a quoted text, True/False/Yes/No, Null, a date between
// # signs; nothing for anything else.
std::optional<Value> literalValue(const Token& t);

}  // namespace brenik::access
