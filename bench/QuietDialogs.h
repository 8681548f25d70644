#pragma once

#include <cstdio>
#include <string>

#include "ui/state/Dialogs.h"

namespace brenik::bench {

// Messages go to standard error; the version question is answered Yes.
class QuietDialogs : public ui::Dialogs {
 public:
  void MsgBox(const std::string& text, ui::MsgIcon) override {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  bool AskYesNo(const std::string&) override { return true; }
  void RepaintStatus() override {}
  void RepaintVersionLabels() override {}
  std::optional<std::string> ShowOpen(const ui::OpenFileRequest&) override { return {}; }
  void ClipboardClear() override {}
  void ClipboardSetText(const std::string&) override {}
  void SetPointer(ui::Pointer) override {}
};

}  // namespace brenik::bench
