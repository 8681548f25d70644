#include "platform/access/session/JetTokens.h"

#include <cctype>
#include <string_view>

#include "platform/access/format/Errors.h"
#include "util/Text.h"

namespace brenik::access {

namespace {

bool isComparison(char ch) { return ch == '=' || ch == '<' || ch == '>'; }

}  // namespace

std::vector<Token> tokens(const std::string& sql, const char* statement) {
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
    } else if (ch == '"' || ch == '\'' || ch == '#') {
      // A literal is one token, kept with its quotes: a comma or a semicolon inside is its own.
      for (++i;; ++i) {
        if (i >= sql.size()) syntax();
        if (sql[i] != ch) continue;
        if (ch != '#' && i + 1 < sql.size() && sql[i + 1] == ch) {
          ++i;
          continue;
        }
        ++i;
        break;
      }
      out.push_back({sql.substr(at, i - at), false, at});
    } else if (ch == '(' || ch == ')' || ch == ',') {
      out.push_back({std::string(1, ch), false, at});
      ++i;
    } else if (isComparison(ch)) {
      ++i;
      if (i < sql.size() && ch != '=' && (sql[i] == '=' || (ch == '<' && sql[i] == '>'))) ++i;
      out.push_back({sql.substr(at, i - at), false, at});
    } else {
      std::string word;
      while (i < sql.size() && !std::isspace(static_cast<unsigned char>(sql[i])) &&
             std::string_view("(),;[\"'#=<>").find(sql[i]) == std::string_view::npos)
        word += sql[i++];
      out.push_back({word, false, at});
    }
  }
  return out;
}

bool is(const Token& t, const char* word) { return !t.name && upper(t.text) == word; }

bool isPunctuation(const Token& t) {
  return !t.name && !t.text.empty() &&
         (t.text == "(" || t.text == ")" || t.text == "," || isComparison(t.text[0]));
}

void Reader::syntax() const { syntaxAt(i == 0 ? 0 : i - 1); }

void Reader::syntaxAt(std::size_t k) const {
  if (k >= t.size())
    jet::refuse(jet::kJetCommand, std::string(syntaxText) + " Falta algo al final de la instrucción.");
  jet::refuse(jet::kJetCommand, std::string(syntaxText) + " Cerca de '" + t[k].text +
                                    "', en el carácter " + std::to_string(t[k].at + 1) + ".");
}

void Reader::unsupportedAt(std::size_t k) const {
  jet::refuse(jet::kJetCommand, std::string("Esta instrucción ") + verb +
                                    " todavía no se admite en una base de datos de Access: no se "
                                    "ha cambiado nada. Lo que no se admite empieza en '" +
                                    t[k].text + "', en el carácter " + std::to_string(t[k].at + 1) + ".");
}

const Token& Reader::next() {
  if (i >= t.size()) syntaxAt(i++);
  return t[i++];
}

void Reader::word(const char* w) {
  if (!is(next(), w)) syntax();
}

void Reader::punctuation(const char* p) {
  const Token& n = next();
  if (n.name || n.text != p) syntax();
}

std::string Reader::name() {
  const Token& n = next();
  if (n.text.empty() || isPunctuation(n)) syntax();
  return n.text;
}

void Reader::end() const {
  if (i < t.size()) syntaxAt(i);
}

bool Reader::more() {
  const Token& sep = next();
  if (!sep.name && sep.text == ")") return false;
  if (sep.name || sep.text != ",") syntax();
  return true;
}

std::vector<std::string> Reader::names() {
  punctuation("(");
  std::vector<std::string> out;
  do out.push_back(name());
  while (more());
  return out;
}

}  // namespace brenik::access
