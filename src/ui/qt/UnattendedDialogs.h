#pragma once

#include <iostream>
#include <string>

#include "ui/qt/QtDialogs.h"

namespace brenik::ui::qt {

// For runs no one watches: messages go to standard error and the answer is Yes.
class UnattendedDialogs : public QtDialogs {
 public:
  void MsgBox(const std::string& text, MsgIcon) override { std::cerr << text << '\n'; }
  bool AskYesNo(const std::string& text) override {
    std::cerr << text << "\nSí\n";
    return true;
  }
};

}  // namespace brenik::ui::qt
