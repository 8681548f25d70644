#pragma once

#include <string>

namespace brenik::ui {

enum class MsgIcon { None, Information };

// What the window shows or asks outside its controls. The toolkit implements it; tests
// script it.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A message box with an OK button and no title of its own.
  virtual void MsgBox(const std::string& text, MsgIcon icon = MsgIcon::None) = 0;
  // A Yes/No message box; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // Shows the status panel or a version label at once, while a run holds the window.
  virtual void RepaintStatus() = 0;
  virtual void RepaintVersionLabels() = 0;
};

}  // namespace brenik::ui
