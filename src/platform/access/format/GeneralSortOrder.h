#pragma once

#include <array>
#include <cstdint>

namespace brenik::jet {

// What one character adds to a text key in the General sort order (Jet 4, 1033 version 0).
struct GeneralWeight {
  char16_t ch;
  // Primary weight, one or two bytes (0 when unused); a character without one counts for no
  // position.
  std::array<std::uint8_t, 2> primary;
  std::uint8_t accent;      // its secondary weight, 0 for none
  std::uint8_t positional;  // ignored in the primary order, then weighed by position, 0 for none
};

// U+0001 to U+00FF and the other characters of Windows-1252, sorted by `ch`.
extern const std::array<GeneralWeight, 282> kGeneralWeights;

}  // namespace brenik::jet
