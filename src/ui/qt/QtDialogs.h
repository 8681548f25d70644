#pragma once

#include "ui/state/Dialogs.h"

class QWidget;

namespace brenik::ui::qt {

class MainWindow;

// Message boxes, the open-file dialog, the clipboard, the pointer and the explicit repaints,
// done with Qt widgets.
class QtDialogs : public Dialogs {
 public:
  // The window the boxes belong to and whose panels are repainted; may be left unset.
  void attach(MainWindow* window) { window_ = window; }

  void MsgBox(const std::string& text, MsgIcon icon = MsgIcon::None) override;
  bool AskYesNo(const std::string& text) override;
  void RepaintStatus() override;
  void RepaintVersionLabels() override;
  std::optional<std::string> ShowOpen(const OpenFileRequest& request) override;
  void ClipboardClear() override;
  void ClipboardSetText(const std::string& text) override;
  void SetPointer(Pointer pointer) override;

 private:
  QWidget* parent() const;

  MainWindow* window_ = nullptr;
};

}  // namespace brenik::ui::qt
