#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace brenik::sqlserver {

struct Token {
  bool name;  // a word or a quoted name; otherwise a symbol
  bool quoted;
  std::string text;  // a quoted name without its quotes
  std::size_t begin = 0, end = 0;  // where it stands in the statement
};

// Words, [names] and "names" (closing quote doubled inside), string literals and single
// symbols; comments are skipped. Text that does not end cleanly is not looked into.
std::optional<std::vector<Token>> tokens(const std::string& sql);

}  // namespace brenik::sqlserver
