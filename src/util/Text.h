#pragma once

#include <string>
#include <string_view>

namespace brenik {

// Upper-cases ASCII and the Latin-1 letters of UTF-8 text (á -> Á, ñ -> Ñ), as the
// Spanish system compares names ignoring letter case.
std::string upper(std::string_view s);

bool equalsIgnoreCase(std::string_view a, std::string_view b);

bool startsWith(std::string_view s, std::string_view prefix);

// First n characters (code points) of UTF-8 text.
std::string leftChars(std::string_view s, std::size_t n);

}  // namespace brenik
