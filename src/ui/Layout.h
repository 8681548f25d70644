#pragma once

#include <array>
#include <vector>

namespace brenik::ui::layout {

// Places in twips; 15 twips make a pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;

struct Twips {
  int left, top, width, height;
};

enum class Kind { Frame, Label, ComboBox, TextBox, CheckBox, Button, PictureButton };

enum Style : unsigned {
  kPlain = 0,
  kRed = 1u << 0,
  kCentered = 1u << 1,
  kLargeFont = 1u << 2,  // 18 point
  kBold = 1u << 3,
  kMultiLine = 1u << 4,
  kHScroll = 1u << 5,
  kVScroll = 1u << 6,
  kWordWrap = 1u << 7,
};

// One control of the window. Stateful controls take their caption, value and flags from the
// window state under the same name; `caption` serves labels and frames only.
struct Control {
  const char* name;
  Kind kind;
  int tab;            // page of the tab control
  const char* frame;  // name of the enclosing frame, or nullptr for the page itself
  const char* caption;
  Twips place;  // on the page (tab row included) or in the frame
  unsigned style;
};

constexpr const char* kCaption = "BrenikSQLServer   v.2.0";
constexpr Twips kWindow{0, 0, 10785, 7785};
constexpr Twips kTabControl{120, 120, 10575, 7215};
constexpr int kTabRowHeight = 520;
constexpr int kStatusBarHeight = 330;
constexpr std::array<const char*, 4> kTabCaptions{"Comparar", "Configuración", "Errores",
                                                  "EjecutaSQL"};

// Every control, frames before what they hold.
const std::vector<Control>& controls();

// Twips to pixels, rounded to the nearest pixel.
constexpr int px(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

}  // namespace brenik::ui::layout
