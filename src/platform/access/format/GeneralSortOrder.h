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

// The same in the General order of Access 2010 and later (1033 version 1): a primary weight of
// two bytes a letter (four for a character weighed as two letters, as Æ), the accent and
// positional codes as above.
struct GeneralWeight2010 {
  char16_t ch;
  std::array<std::uint8_t, 4> primary;  // unused bytes 0
  std::uint8_t accent;
  std::uint8_t positional;
};

// The characters of Windows-1252 from U+0020, sorted by `ch`.
extern const std::array<GeneralWeight2010, 218> kGeneralWeights2010;

}  // namespace brenik::jet
