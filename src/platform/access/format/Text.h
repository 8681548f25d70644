#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brenik::jet {

// Jet 4 text: UCS-2 little endian, or the compressed form that starts with FF FE and switches
// between one-byte and two-byte characters at each zero byte. Returns UTF-8.
std::string decodeUnicode(const std::uint8_t* data, std::size_t size);
// The same text as characters, into `out` (emptied first), for work done character by character.
void decodeUnicode(const std::uint8_t* data, std::size_t size, std::u32string& out);
// The characters of UTF-8 text; what is not valid UTF-8 becomes U+FFFD.
std::u32string charactersOf(const std::string& utf8);

// Jet 3 text in the machine's code page; read as Windows-1252. Returns UTF-8.
std::string decodeCodePage(const std::uint8_t* data, std::size_t size);

// Names compare ignoring ASCII letter case, as Jet does for object and column names.
bool sameName(const std::string& a, const std::string& b);

// UTF-8 to UTF-16 little endian (characters past U+FFFF as surrogate pairs); fails on text
// that is not valid UTF-8.
std::vector<std::uint8_t> encodeUnicode(const std::string& utf8);

// Text as Jet 4 stores it in a column: compressed (FF FE, then one byte a character) when the
// column asks for it and every character is in U+0001..U+00FF, as Access does for texts of three
// characters or more; otherwise UTF-16.
std::vector<std::uint8_t> encodeColumnText(const std::string& utf8, bool compress);

// The text's length in UTF-16 units, as Jet counts characters.
std::size_t utf16Length(const std::string& utf8);

inline std::string decodeText(bool unicode, const std::uint8_t* data, std::size_t size) {
  return unicode ? decodeUnicode(data, size) : decodeCodePage(data, size);
}

}  // namespace brenik::jet
