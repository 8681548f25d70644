#pragma once

#include <deque>
#include <string>
#include <vector>

#include "ui/state/Dialogs.h"
#include "ui/state/WindowState.h"

namespace brenik::test {

// Dialogs that a test scripts: messages are kept, Yes/No answers come from a queue (Yes when
// empty), and each repaint keeps what the window showed at that moment.
class ScriptedDialogs : public ui::Dialogs {
 public:
  void MsgBox(const std::string& text, ui::MsgIcon) override { messages.push_back(text); }
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    if (answers.empty()) return true;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void RepaintStatus() override {
    if (window) statusShown.push_back(window->estado);
  }
  void RepaintVersionLabels() override {
    if (window) labelsShown.push_back(window->lblVerMod.Caption + "|" + window->lblVerAct.Caption);
  }

  const ui::WindowState* window = nullptr;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::deque<bool> answers;
  std::vector<std::string> statusShown;
  std::vector<std::string> labelsShown;
};

}  // namespace brenik::test
