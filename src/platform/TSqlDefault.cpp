#include "platform/TSqlDefault.h"

#include <cctype>

#include "platform/SqlText.h"
#include "util/Text.h"

namespace brenik::platform {

namespace {

// Access functions without arguments and their T-SQL forms.
struct Mapped {
  const char* access;
  const char* tsql;
};
constexpr Mapped kFunctions[] = {
    {"NOW", "getdate()"}, {"DATE", "CONVERT(date, getdate())"}, {"GENGUID", "newid()"}};
constexpr Mapped kWords[] = {{"YES", "1"},     {"TRUE", "1"},
                             {"NO", "0"},      {"FALSE", "0"},
                             {"NULL", "NULL"}, {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"}};

class Converter {
 public:
  explicit Converter(const std::string& s) : s_(s) {}

  std::optional<std::string> run() {
    if (!expression() || (skip(), i_ != s_.size())) return std::nullopt;
    return out_;
  }

 private:
  void skip() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  bool at(char c) {
    skip();
    return i_ < s_.size() && s_[i_] == c;
  }
  bool take(char c) {
    if (!at(c)) return false;
    ++i_;
    return true;
  }

  bool expression() {
    if (!term()) return false;
    while (at('+') || at('-') || at('*') || at('/')) {
      out_ += s_[i_++];
      if (!term()) return false;
    }
    return true;
  }

  bool term() {
    skip();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '(') {
      ++i_;
      out_ += '(';
      if (!expression() || !take(')')) return false;
      out_ += ')';
      return true;
    }
    if (c == '-' || c == '+') {
      // "5 - -3" must not become "5--3", which starts a comment.
      if (!out_.empty() && std::string("+-*/").find(out_.back()) != std::string::npos) out_ += ' ';
      out_ += s_[i_++];
      return term();
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return number();
    if (c == '\'') return literal("'");
    if ((c == 'N' || c == 'n') && i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
      ++i_;
      return literal("N'");
    }
    if (c == '"') return literal("N'");
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') return word();
    return false;
  }

  bool number() {
    const std::size_t b = i_;
    while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.'))
      ++i_;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    out_ += s_.substr(b, i_ - b);
    return true;
  }

  // A string in quotes (doubled inside), written after `opening` with "'" doubled: T-SQL
  // text keeps its form, so that a default copied between servers reads back the same.
  bool literal(const char* opening) {
    const std::size_t close = quotedEnd(s_, i_);
    if (close == s_.size()) return false;
    out_ += opening;
    for (const char ch : quotedText(s_, i_, close)) {
      out_ += ch;
      if (ch == '\'') out_ += '\'';
    }
    out_ += '\'';
    i_ = close + 1;
    return true;
  }

  bool word() {
    const std::size_t b = i_;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
      ++i_;
    const std::string w = s_.substr(b, i_ - b);
    if (!take('(')) {
      for (const auto& m : kWords)
        if (equalsIgnoreCase(w, m.access)) {
          out_ += m.tsql;
          return true;
        }
      return false;
    }
    if (take(')')) {
      for (const auto& m : kFunctions)
        if (equalsIgnoreCase(w, m.access)) {
          out_ += m.tsql;
          return true;
        }
      out_ += w + "()";
      return true;
    }
    // A call with arguments: expressions, or a type name in brackets (CONVERT([date], ...)).
    out_ += w + "(";
    do {
      if (at('[')) {
        const std::size_t close = s_.find(']', i_);
        if (close == std::string::npos) return false;
        const std::string type = s_.substr(i_ + 1, close - i_ - 1);
        for (char ch : type)
          if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
        out_ += s_.substr(i_, close - i_ + 1);
        i_ = close + 1;
      } else if (!argumentWord() && !expression()) {
        return false;
      }
      if (at(',')) out_ += ',';
    } while (take(','));
    if (!take(')')) return false;
    out_ += ')';
    return true;
  }

  // A bare word as a whole argument: a date part ("dateadd(day, 1, getdate())").
  bool argumentWord() {
    skip();
    std::size_t e = i_;
    while (e < s_.size() && (std::isalpha(static_cast<unsigned char>(s_[e])) || s_[e] == '_')) ++e;
    if (e == i_) return false;
    std::size_t next = e;
    while (next < s_.size() && std::isspace(static_cast<unsigned char>(s_[next]))) ++next;
    if (next >= s_.size() || (s_[next] != ',' && s_[next] != ')')) return false;
    for (const auto& m : kWords)
      if (equalsIgnoreCase(s_.substr(i_, e - i_), m.access)) return false;  // a value
    out_ += s_.substr(i_, e - i_);
    i_ = e;
    return true;
  }

  const std::string& s_;
  std::size_t i_ = 0;
  std::string out_;
};

}  // namespace

std::optional<std::string> tsqlDefault(const std::string& expression) {
  return Converter(expression).run();
}

std::string comparableDefault(const std::string& tsql) {
  std::string out;
  for (std::size_t i = 0; i < tsql.size(); ++i) {
    const char c = tsql[i];
    if (c == '\'') {
      // A string stays as written, quotes and all.
      const std::size_t b = i;
      for (++i; i < tsql.size(); ++i) {
        if (tsql[i] != '\'') continue;
        if (i + 1 < tsql.size() && tsql[i + 1] == '\'') {
          ++i;
          continue;
        }
        break;
      }
      out += tsql.substr(b, i - b + 1);
    } else if (!std::isspace(static_cast<unsigned char>(c)) && c != '[' && c != ']') {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  // Outer parentheses that enclose the whole text.
  const auto wrapped = [](const std::string& s) {
    if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\'') quoted = !quoted;
      if (quoted) continue;
      if (s[i] == '(') ++depth;
      if (s[i] == ')' && --depth == 0 && i + 1 != s.size()) return false;
    }
    return true;
  };
  while (wrapped(out)) out = out.substr(1, out.size() - 2);
  return out;
}

}  // namespace brenik::platform
