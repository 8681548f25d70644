#pragma once

#include <string>
#include <string_view>

namespace brenik {

// Upper-cases ASCII and the Latin-1 letters of UTF-8 text (á -> Á, ñ -> Ñ), as the
// Spanish system compares names ignoring letter case.
std::string upper(std::string_view s);

bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Hash and equality that ignore letter case as upper() does, for maps keyed by names; they
// take string views, so a lookup needs no upper-cased copy.
struct CaseInsensitiveHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const;
};
struct CaseInsensitiveEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return equalsIgnoreCase(a, b); }
};

bool startsWith(std::string_view s, std::string_view prefix);

// `s` without the characters of `blanks` at either end.
std::string_view trimmed(std::string_view s, std::string_view blanks = " \t\r\n");

// An object name for a statement: in brackets, with "]" doubled, so that blanks, quotes or
// brackets in a name cannot change the statement.
std::string bracketName(std::string_view name);

// A count as Spanish writes it, thousands grouped with dots: 2048 -> "2.048".
std::string groupedCount(unsigned long long n);

// A name Access takes for a table, a field or an index: 1 to 64 characters (UTF-16 units), none
// of . ! ` [ ].
bool validAccessName(std::string_view name);

// First n characters (code points) of UTF-8 text.
std::string leftChars(std::string_view s, std::size_t n);

}  // namespace brenik
