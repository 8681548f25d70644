#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace brenik::jet {

// Jet 4 text: UCS-2 little endian, or the compressed form that starts with FF FE and switches
// between one-byte and two-byte characters at each zero byte. Returns UTF-8.
std::string decodeUnicode(const std::uint8_t* data, std::size_t size);

// Jet 3 text in the machine's code page; read as Windows-1252. Returns UTF-8.
std::string decodeCodePage(const std::uint8_t* data, std::size_t size);

// Names compare ignoring ASCII letter case, as Jet does for object and column names.
bool sameName(const std::string& a, const std::string& b);

inline std::string decodeText(bool unicode, const std::uint8_t* data, std::size_t size) {
  return unicode ? decodeUnicode(data, size) : decodeCodePage(data, size);
}

}  // namespace brenik::jet
