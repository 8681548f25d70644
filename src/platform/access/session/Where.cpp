#include "platform/access/session/Where.h"

#include <algorithm>

#include "platform/access/format/Errors.h"
#include "platform/access/format/Text.h"
#include "platform/access/write/IndexKeys.h"
#include "util/Failure.h"
#include "util/Text.h"

namespace brenik::access {

namespace {

using jet::ColumnType;

enum class Truth { False, True, Unknown };

enum class Family { Text, Number, Binary };

Family familyOf(const jet::Column& c) {
  switch (c.valueKind()) {
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::Guid: return Family::Text;
    case ColumnType::Binary:
    case ColumnType::Ole: return Family::Binary;
    default: return Family::Number;
  }
}

std::optional<Family> familyOf(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Text: return Family::Text;
    case Value::Kind::Binary: return Family::Binary;
    case Value::Kind::Null:
    case Value::Kind::Empty: return std::nullopt;
    default: return Family::Number;
  }
}

[[noreturn]] void mismatch() {
  jet::refuse(jet::kJetCommand, "No coinciden los tipos de datos en la expresión de criterios.");
}

// -1, 0, 1 as a is before, equal to or after b in the General order; texts with a character
// the order here does not know fall back to their upper-case letters.
int compareTexts(const std::string& a, const std::string& b, int version) {
  try {
    const auto ka = jet::generalTextKey(a, jet::KeyForm::SharpS::Unknown, version);
    const auto kb = jet::generalTextKey(b, jet::KeyForm::SharpS::Unknown, version);
    return ka < kb ? -1 : kb < ka ? 1 : 0;
  } catch (const Failure&) {
    const std::string ua = upper(a), ub = upper(b);
    return ua < ub ? -1 : ub < ua ? 1 : 0;
  }
}

// `version`: of the General order the texts' field keeps.
int compare(Family f, const Value& a, const Value& b, int version) {
  if (f == Family::Text) return compareTexts(a.text(), b.text(), version);
  if (f == Family::Binary) {
    const auto &x = *a.bytes(), &y = *b.bytes();
    return x < y ? -1 : y < x ? 1 : 0;
  }
  const double x = a.number(), y = b.number();
  return x < y ? -1 : y < x ? 1 : 0;
}

bool holds(const std::string& op, int order) {
  if (op == "=") return order == 0;
  if (op == "<>") return order != 0;
  if (op == "<") return order < 0;
  if (op == ">") return order > 0;
  if (op == "<=") return order <= 0;
  return order >= 0;
}

using Test = std::function<Truth(const jet::Row&)>;

// Letter case set aside, as Jet's LIKE sets it aside: ASCII and Latin-1 letters.
char32_t folded(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  return c;
}

// One place of a LIKE pattern: any run of characters (*), or one character of a set.
struct Place {
  bool run = false;
  bool none = false;                                  // [!...]: any character but these
  std::vector<std::pair<char32_t, char32_t>> ranges;  // folded; empty with !none: any character
};

// Jet's LIKE pattern: * any run of characters, ? any one, # one digit, [abc], [a-z] and [!abc]
// one of (or none of) a set; other characters stand for themselves, letter case aside.
std::vector<Place> places(const std::u32string& pattern) {
  std::vector<Place> out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char32_t p = pattern[i];
    Place place;
    if (p == U'*') {
      place.run = true;
    } else if (p == U'#') {
      place.ranges.push_back({U'0', U'9'});
    } else if (p == U'[' && pattern.find(U']', i + 1) != std::u32string::npos) {
      const std::size_t close = pattern.find(U']', i + 1);
      std::size_t k = i + 1;
      if (k < close && pattern[k] == U'!') {
        place.none = true;
        ++k;
      }
      for (; k < close; ++k) {
        if (k + 2 < close && pattern[k + 1] == U'-') {
          place.ranges.push_back({folded(pattern[k]), folded(pattern[k + 2])});
          k += 2;
        } else {
          place.ranges.push_back({folded(pattern[k]), folded(pattern[k])});
        }
      }
      if (place.ranges.empty() && !place.none) place.none = true;  // "[]": no character
      i = close;
    } else if (p != U'?') {
      place.ranges.push_back({folded(p), folded(p)});
    }
    out.push_back(std::move(place));
  }
  return out;
}

bool fits(const Place& p, char32_t c) {
  if (p.ranges.empty()) return !p.none;
  const char32_t f = folded(c);
  bool in = false;
  for (const auto& [from, to] : p.ranges) in = in || (f >= from && f <= to);
  return in != p.none;
}

// The whole text against the places; a run backs off one character at a time, as far as the
// last run met (linear in both lengths, whatever the runs).
bool like(const std::u32string& text, const std::vector<Place>& pattern) {
  std::size_t t = 0, p = 0, runAt = SIZE_MAX, textAt = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p].run) {
      runAt = p++;
      textAt = t;
    } else if (p < pattern.size() && fits(pattern[p], text[t])) {
      ++p;
      ++t;
    } else if (runAt != SIZE_MAX) {
      p = runAt + 1;
      t = ++textAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p].run) ++p;
  return p == pattern.size();
}

// A bound operand: a field's place in the row, or a literal.
struct Side {
  std::optional<std::size_t> at;
  Value value;
  std::optional<Family> family;
  int version = 0;  // a text field's order
  const Value& of(const jet::Row& row) const { return at ? row[*at] : value; }
};

// Marks the field it names in `reads`.
Side side(const Operand& o, const jet::TableDef& def, const std::string& table,
          std::vector<bool>& reads) {
  if (!o.field) return Side{std::nullopt, o.value, familyOf(o.value)};
  const int at = def.findColumn(o.name);
  if (at < 0 || (!o.qualifier.empty() && !equalsIgnoreCase(o.qualifier, table)))
    jet::refuse(jet::kJetFailure, "No se encontró el campo '" +
                                      (o.qualifier.empty() ? "" : o.qualifier + ".") + o.name +
                                      "' en la tabla '" + table + "'.");
  const auto place = static_cast<std::size_t>(at);
  reads[place] = true;
  return Side{place, {}, familyOf(def.columns[place]), def.columns[place].sortVersion};
}

Test bind(const Condition& c, const jet::TableDef& def, const std::string& table,
          std::vector<bool>& reads) {
  switch (c.kind) {
    case Condition::Kind::IsNull: {
      const Side s = side(c.left, def, table, reads);
      const bool negated = c.negated;
      return [s, negated](const jet::Row& r) {
        return s.of(r).isNull() != negated ? Truth::True : Truth::False;
      };
    }
    case Condition::Kind::Like: {
      const Side s = side(c.left, def, table, reads);
      const std::vector<Place> pattern = places(jet::charactersOf(c.op));
      return [s, pattern](const jet::Row& r) {
        const Value& v = s.of(r);
        if (v.isNull() || v.isEmpty()) return Truth::Unknown;
        return like(jet::charactersOf(v.text()), pattern) ? Truth::True : Truth::False;
      };
    }
    case Condition::Kind::Not: {
      Test inner = bind(c.parts.front(), def, table, reads);
      return [inner](const jet::Row& r) {
        const Truth t = inner(r);
        return t == Truth::Unknown ? t : t == Truth::True ? Truth::False : Truth::True;
      };
    }
    case Condition::Kind::And:
    case Condition::Kind::Or: {
      std::vector<Test> parts;
      for (const Condition& p : c.parts) parts.push_back(bind(p, def, table, reads));
      // AND: false wins, then unknown; OR: true wins, then unknown.
      const Truth wins = c.kind == Condition::Kind::And ? Truth::False : Truth::True;
      const Truth otherwise = wins == Truth::False ? Truth::True : Truth::False;
      return [parts, wins, otherwise](const jet::Row& r) {
        Truth out = otherwise;
        for (const Test& p : parts) {
          const Truth t = p(r);
          if (t == wins) return t;
          if (t == Truth::Unknown) out = t;
        }
        return out;
      };
    }
    case Condition::Kind::Compare: break;
  }
  const Side a = side(c.left, def, table, reads), b = side(c.right, def, table, reads);
  // A null literal makes every comparison unknown; other kinds must meet.
  if (a.family && b.family && *a.family != *b.family) mismatch();
  const Family f = a.family.value_or(b.family.value_or(Family::Number));
  const int version = a.at ? a.version : b.version;
  const std::string op = c.op;
  return [a, b, f, version, op](const jet::Row& r) {
    const Value &x = a.of(r), &y = b.of(r);
    if (x.isNull() || y.isNull() || x.isEmpty() || y.isEmpty()) return Truth::Unknown;
    return holds(op, compare(f, x, y, version)) ? Truth::True : Truth::False;
  };
}

}  // namespace

RowFilter bindCondition(const std::optional<Condition>& where, const jet::TableDef& def,
                        const std::string& table, std::vector<bool>* reads) {
  std::vector<bool> fields(def.columns.size(), false);
  if (!where) {
    if (reads) reads->clear();
    return [](const jet::Row&) { return true; };
  }
  Test test = bind(*where, def, table, fields);
  if (reads) *reads = std::move(fields);
  return [test](const jet::Row& r) { return test(r) == Truth::True; };
}

}  // namespace brenik::access
