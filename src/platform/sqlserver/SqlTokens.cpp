/*
 * Splits a T-SQL statement into tokens with their offsets in one left-to-right pass; comments
 * vanish, and an unclosed quote, name or block comment empties the whole result rather than giving
 * part of it.
 */
#include "platform/sqlserver/SqlTokens.h"

#include <cctype>

#include "platform/SqlText.h"

namespace brenik::sqlserver {

std::optional<std::vector<Token>> tokens(const std::string& sql) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < sql.size()) {
    const auto c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (c == '[' || c == '"') {
      // quotedEnd gives the text's end when no closing quote follows.
      const std::size_t b = i, close = platform::quotedEnd(sql, b);
      if (close == sql.size()) return std::nullopt;
      i = close + 1;
      out.push_back({true, true, platform::quotedText(sql, b, close), b, i});
    } else if (std::isalnum(c) || c == '_' || c == '#' || c == '@' || c >= 0x80) {
      const std::size_t b = i;
      while (i < sql.size()) {
        const auto d = static_cast<unsigned char>(sql[i]);
        if (!(std::isalnum(d) || d == '_' || d == '#' || d == '@' || d == '$' || d >= 0x80)) break;
        ++i;
      }
      out.push_back({true, false, sql.substr(b, i - b), b, i});
    } else if (c == '\'') {
      // A string literal: one symbol, whatever it holds.
      const std::size_t b = i, close = platform::quotedEnd(sql, b);
      if (close == sql.size()) return std::nullopt;
      i = close + 1;
      // Only "'" is kept, so a literal's contents never pass for a keyword.
      out.push_back({false, false, "'", b, i});
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      const auto end = sql.find('\n', i);
      i = end == std::string::npos ? sql.size() : end + 1;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const auto end = sql.find("*/", i + 2);
      if (end == std::string::npos) return std::nullopt;
      i = end + 2;
    } else {
      // Every other character is its own symbol: "<>" gives two.
      out.push_back({false, false, std::string(1, static_cast<char>(c)), i, i + 1});
      ++i;
    }
  }
  return out;
}

}  // namespace brenik::sqlserver
