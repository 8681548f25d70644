#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The words of Jet's SQL as the console's statements are read: what each statement's parser
// walks through, and where a syntax error is.

namespace brenik::access {

struct Token {
  std::string text;
  bool name = false;   // in brackets
  std::size_t at = 0;  // where it starts in the statement
};

// Words, bracketed names (a doubled "]" stands for itself), quoted and dated literals (kept with
// their quotes or #), the punctuation "(", ")", "," and the comparisons "=", "<>", "<", ">",
// "<=", ">=". A name or literal left open is a syntax error named by `statement`.
std::vector<Token> tokens(const std::string& sql,
                          const char* statement = "Error de sintaxis en la instrucción ALTER TABLE.");

bool is(const Token& t, const char* word);
// Punctuation or a comparison, which never stands for a name or a value.
bool isPunctuation(const Token& t);

// Walks the tokens of one statement; one cut short, or punctuation where a name goes, is a
// syntax error named by the statement's kind, which says where it is.
struct Reader {
  const std::vector<Token>& t;
  const char* syntaxText;
  std::size_t i = 0;
  const char* verb = "";  // the statement's first word, for what it cannot run

  // At the token last read, or at the end when the statement was cut short.
  [[noreturn]] void syntax() const;
  [[noreturn]] void syntaxAt(std::size_t k) const;
  // Jet's SQL has what starts at token k, but this program does not run it yet.
  [[noreturn]] void unsupportedAt(std::size_t k) const;
  const Token& next();
  bool atEnd() const { return i >= t.size(); }
  bool at(const char* w) const { return i < t.size() && is(t[i], w); }
  bool atPunctuation(const char* p) const { return i < t.size() && !t[i].name && t[i].text == p; }
  void word(const char* w);
  void punctuation(const char* p);
  std::string name();
  // The statement must end here.
  void end() const;
  // After an item of a list in parentheses: true at ",", false at the ")" that ends it.
  bool more();
  // "(a, b, ...)": names in parentheses.
  std::vector<std::string> names();
};

}  // namespace brenik::access
