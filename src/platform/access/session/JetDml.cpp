/*
 * Parses Jet's UPDATE, DELETE and SELECT text into the statement structures declared in JetDml.h,
 * reading tokens through a Reader. Each parse function returns nothing when the first token is not
 * its verb, so a caller can try them one after another. Once the verb matches, bad text is refused
 * through the Reader instead of being returned. WHERE is read by recursive descent: condition
 * splits on OR, term splits on AND, factor handles NOT, parentheses and one comparison, and
 * operand reads one field or literal. Forms of Jet's SQL beyond these are refused as unsupported,
 * not as syntax errors.
 */
#include "platform/access/session/JetDml.h"

#include "platform/access/changes/TableEdit.h"
#include "platform/access/format/Errors.h"
#include "platform/access/write/CellCodec.h"
#include "util/Text.h"

namespace brenik::access {

namespace {

// Only an unbracketed token counts as an operator, so a field bracketed as "[=]" is still read as
// a name.
bool isOperator(const Token& t) {
  return !t.name && (t.text == "=" || t.text == "<>" || t.text == "<" || t.text == ">" ||
                     t.text == "<=" || t.text == ">=");
}

// A field, bare or in brackets, maybe after its table's name and a dot ("t.c", "[t].[c]").
Operand field(Reader& r, const Token& first) {
  if (isPunctuation(first) || first.text.empty()) r.syntax();
  Operand out{true, first.text, {}, {}};
  if (first.name) {
    // A bracketed name may be followed by a dot on its own ("[t]" "." "[c]") or by a dot stuck to
    // the name ("[t]" ".c"). Both give qualifier "t" and name "c".
    if (r.i < r.t.size() && !r.t[r.i].name && r.t[r.i].text.starts_with(".")) {
      const Token& dot = r.next();
      out.qualifier = first.text;
      out.name = dot.text == "." ? r.name() : dot.text.substr(1);
    }
  } else if (const auto d = first.text.rfind('.'); d != std::string::npos) {
    // An unbracketed "t.c" splits at its last dot. In "t.[c]" the name after the dot is empty, so
    // the next bracketed token fills it. An empty side after that is a syntax error.
    out.qualifier = first.text.substr(0, d);
    out.name = first.text.substr(d + 1);
    if (out.name.empty() && r.i < r.t.size() && r.t[r.i].name) out.name = r.next().text;
    if (out.qualifier.empty() || out.name.empty()) r.syntax();
  }
  return out;
}

// Words of Jet's SQL that go on where a simple condition or field list stops.
bool beyondSimple(const Token& t) {
  for (const char* w : {"EXISTS", "NOT", "SELECT", "MOD", "AS", "ORDER",
                        "GROUP", "HAVING", "INNER", "LEFT", "RIGHT", "JOIN", "UNION", "DISTINCT",
                        "DISTINCTROW", "TOP", "INTO", "+", "-", "*", "/", "\\", "&", "^"})
    if (is(t, w)) return true;
  return false;
}

// Refuses the token at `k` (the end: none) as unsupported when Jet's SQL has it, else as a
// syntax error.
[[noreturn]] void stop(const Reader& r, std::size_t k) {
  // Past the end there is no token to judge, so running out of statement is always reported as a
  // syntax error.
  if (k < r.t.size() && beyondSimple(r.t[k])) r.unsupportedAt(k);
  r.syntaxAt(k);
}

Operand operand(Reader& r) {
  const Token& t = r.next();
  if (t.text == "(" && !t.name) r.unsupportedAt(r.i - 1);  // a subquery or an expression
  if (isPunctuation(t) || t.text.empty()) r.syntax();
  // A function: "Len(c)", "Now()".
  if (!t.name && r.atPunctuation("(")) r.unsupportedAt(r.i - 1);
  // Bracketed tokens are never literals. An unbracketed token that is not a literal is read as a
  // field, so abc becomes field abc.
  if (!t.name)
    if (auto v = literalValue(t)) return Operand{false, {}, {}, std::move(*v)};
  return field(r, t);
}

Condition condition(Reader& r);

Condition compare(const Operand& left, const char* op, Operand right) {
  Condition c;
  c.left = left;
  c.op = op;
  c.right = std::move(right);
  return c;
}

// "[NOT] LIKE 'pattern'", "[NOT] BETWEEN x AND y", "[NOT] IN (x, ...)" after `left`.
Condition matching(Reader& r, const Operand& left) {
  // A NOT here belongs to the match that follows, as in "a NOT LIKE 'x%'". The finished condition
  // is wrapped in a Not at the end.
  const bool negated = r.at("NOT");
  if (negated) ++r.i;
  Condition c;
  if (r.at("LIKE")) {
    ++r.i;
    const Operand pattern = operand(r);
    // Only a quoted text pattern is accepted; a field or a number after LIKE is refused as
    // unsupported. The pattern is kept in op.
    if (pattern.field || pattern.value.kind() != Value::Kind::Text) r.unsupportedAt(r.i - 1);
    c.kind = Condition::Kind::Like;
    c.left = left;
    c.op = pattern.value.text();
  } else if (r.at("BETWEEN")) {
    ++r.i;
    // "a BETWEEN 1 AND 5" becomes And{a >= 1, a <= 5}. The AND is consumed here, so term never
    // takes it as a join between conditions.
    c.kind = Condition::Kind::And;
    c.parts.push_back(compare(left, ">=", operand(r)));
    r.word("AND");
    c.parts.push_back(compare(left, "<=", operand(r)));
  } else {
    r.word("IN");
    // "IN (SELECT ...)" is a subquery, and it is refused before the parenthesis is read.
    if (r.i + 1 < r.t.size() && is(r.t[r.i + 1], "SELECT")) r.unsupportedAt(r.i + 1);
    r.punctuation("(");
    // "a IN (1, 2)" becomes Or{a = 1, a = 2}. Values are read for as long as r.more() reports
    // another.
    c.kind = Condition::Kind::Or;
    do c.parts.push_back(compare(left, "=", operand(r)));
    while (r.more());
  }
  if (!negated) return c;
  Condition n;
  n.kind = Condition::Kind::Not;
  n.parts.push_back(std::move(c));
  return n;
}

Condition factor(Reader& r) {
  // NOT binds to one factor only, so "NOT a = 1 AND b = 2" negates just the first comparison.
  if (r.at("NOT")) {
    ++r.i;
    Condition c;
    c.kind = Condition::Kind::Not;
    c.parts.push_back(factor(r));
    return c;
  }
  if (r.atPunctuation("(")) {
    ++r.i;
    Condition inner = condition(r);
    r.punctuation(")");
    return inner;
  }
  Condition c;
  c.left = operand(r);
  if (r.at("IS")) {
    ++r.i;
    c.kind = Condition::Kind::IsNull;
    if (r.at("NOT")) {
      ++r.i;
      c.negated = true;
    }
    r.word("NULL");
    return c;
  }
  if (r.at("NOT") || r.at("LIKE") || r.at("BETWEEN") || r.at("IN")) return matching(r, c.left);
  // After a plain operand only a comparison operator may follow. Anything else, including the end
  // of the statement, goes to stop.
  if (r.atEnd() || !isOperator(r.t[r.i])) stop(r, r.i);
  c.op = r.next().text;
  c.right = operand(r);
  // "a = b + 1", "a = b & 'x'": an expression.
  if (!r.atEnd() && beyondSimple(r.t[r.i]) && !r.at("NOT")) r.unsupportedAt(r.i);
  return c;
}

// Terms joined by `word`, each read by `part`.
template <class Part>
Condition joined(Reader& r, const char* word, Condition::Kind kind, Part part) {
  // A single term comes back as it is, with no And or Or around it. "a AND b AND c" gives one And
  // with three parts, not nested ones.
  Condition first = part(r);
  if (!r.at(word)) return first;
  Condition c;
  c.kind = kind;
  c.parts.push_back(std::move(first));
  while (r.at(word)) {
    ++r.i;
    c.parts.push_back(part(r));
  }
  return c;
}

// AND binds tighter than OR because each part of an OR is a term built from AND-joined factors.
Condition term(Reader& r) { return joined(r, "AND", Condition::Kind::And, factor); }
Condition condition(Reader& r) { return joined(r, "OR", Condition::Kind::Or, term); }

// "[WHERE condition]" to the end of the statement.
std::optional<Condition> where(Reader& r) {
  // Nothing left means there is no WHERE. Any other word in that place is refused, and so is text
  // left over after the condition.
  if (r.atEnd()) return std::nullopt;
  if (!r.at("WHERE")) stop(r, r.i);
  ++r.i;
  Condition c = condition(r);
  if (!r.atEnd()) stop(r, r.i);
  return c;
}

}  // namespace

std::optional<Value> literalValue(const Token& t) {
  if (t.name) return std::nullopt;
  if (is(t, "NULL")) return Value::null();
  // The text between the # signs is trimmed before jet::sqlDate reads it. A date it cannot read is
  // refused, not returned as nothing.
  if (t.text.size() >= 2 && t.text.front() == '#' && t.text.back() == '#') {
    const auto ole = jet::sqlDate(std::string(trimmed(t.text.substr(1, t.text.size() - 2))));
    if (!ole)
      jet::refuse(jet::kJetCommand, "La fecha " + t.text + " no es válida: se escribe #m/d/aaaa# "
                                    "o #aaaa-mm-dd#.");
    return Value::date(*ole);
  }
  return jet::literal(t.text);
}

std::optional<UpdateStatement> parseUpdate(const std::string& sql) {
  constexpr const char* kSyntax = "Error de sintaxis en la instrucción UPDATE.";
  const std::vector<Token> t = tokens(sql, kSyntax);
  if (t.empty() || !is(t[0], "UPDATE")) return std::nullopt;
  Reader r{t, kSyntax, 1, "UPDATE"};
  UpdateStatement s;
  s.table = r.name();
  r.word("SET");
  do {
    // Each target keeps only its field name; a qualifier such as "t." is dropped.
    const Operand target = field(r, r.next());
    r.punctuation("=");
    const Token& v = r.next();
    // Punctuation, or a token that is not a literal, is refused with its text.
    const auto value = isPunctuation(v) ? std::nullopt : literalValue(v);
    if (!value)
      jet::refuse(jet::kJetCommand, "El valor " + v.text + " no es un valor literal: este "
                                    "programa todavía no calcula expresiones en UPDATE.");
    s.values.emplace_back(target.name, *value);
  } while (r.atPunctuation(",") && ++r.i);
  s.where = where(r);
  return s;
}

std::optional<DeleteStatement> parseDelete(const std::string& sql) {
  constexpr const char* kSyntax = "Error de sintaxis en la instrucción DELETE.";
  const std::vector<Token> t = tokens(sql, kSyntax);
  if (t.empty() || !is(t[0], "DELETE")) return std::nullopt;
  Reader r{t, kSyntax, 1, "DELETE"};
  // The optional token between DELETE and FROM must be unbracketed and end in "*", as in "*" or
  // "t.*". Anything else in that place is a syntax error.
  if (!r.at("FROM")) {
    const Token& what = r.next();
    if (what.name || !what.text.ends_with("*")) r.syntax();
  }
  r.word("FROM");
  DeleteStatement s;
  s.table = r.name();
  s.where = where(r);
  return s;
}

std::optional<SelectStatement> parseSelect(const std::string& sql) {
  constexpr const char* kSyntax = "Error de sintaxis en la instrucción SELECT.";
  const std::vector<Token> t = tokens(sql, kSyntax);
  if (t.empty() || !is(t[0], "SELECT")) return std::nullopt;
  Reader r{t, kSyntax, 1, "SELECT"};
  SelectStatement s;
  // "*" alone leaves fields empty, which bindSelect in JetSession takes to mean every column.
  if (r.i < t.size() && !t[r.i].name && t[r.i].text == "*") {
    ++r.i;
  } else {
    do {
      // A word such as DISTINCT or TOP where a field should start is refused as unsupported.
      if (!r.atEnd() && beyondSimple(t[r.i])) r.unsupportedAt(r.i);
      // Only the field's name is kept, so "t.c" and "c" select the same column.
      s.fields.push_back(field(r, r.next()).name);
      if (r.atPunctuation("(")) r.unsupportedAt(r.i - 1);
    } while (r.atPunctuation(",") && ++r.i);
  }
  if (!r.at("FROM")) stop(r, r.i);
  ++r.i;
  s.table = r.name();
  if (r.atPunctuation(",")) r.unsupportedAt(r.i);  // several tables
  s.where = where(r);
  return s;
}

}  // namespace brenik::access
