#pragma once

#include <optional>
#include <string>

namespace brenik::ui {

enum class MsgIcon { None, Information };

enum class Pointer { Arrow, Hourglass };

// What the open-file dialog is shown with. Filter is "description|pattern" pairs joined by
// '|'; FilterIndex counts from 1.
struct OpenFileRequest {
  std::string DialogTitle;
  std::string DefaultExt;
  std::string InitDir;
  std::string Filter;
  int FilterIndex = 1;
  long Flags = 0;  // 4: hide the read-only check box
  bool CancelError = false;
};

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

  // The chosen path, or nothing when the user cancels.
  virtual std::optional<std::string> ShowOpen(const OpenFileRequest& request) = 0;
  virtual void ClipboardClear() = 0;
  virtual void ClipboardSetText(const std::string& text) = 0;
  virtual void SetPointer(Pointer pointer) = 0;
};

}  // namespace brenik::ui
