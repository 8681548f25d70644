#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/state/Dialogs.h"
#include "ui/state/WindowState.h"

namespace brenik::test {

// Dialogs that a test scripts: messages are kept, Yes/No answers come from a queue (Yes when
// empty), and each repaint keeps what the window showed at that moment. The open-file dialog
// answers from a queue of paths (nullopt cancels; cancels when empty); the clipboard is a
// string; pointer changes are kept in order.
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

  std::optional<std::string> ShowOpen(const ui::OpenFileRequest& request) override {
    openRequests.push_back(request);
    if (openAnswers.empty()) return std::nullopt;
    auto a = openAnswers.front();
    openAnswers.pop_front();
    return a;
  }
  void ClipboardClear() override {
    clipboard.reset();
    ++clipboardClears;
  }
  void ClipboardSetText(const std::string& text) override { clipboard = text; }
  void SetPointer(ui::Pointer pointer) override { pointers.push_back(pointer); }

  const ui::WindowState* window = nullptr;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::deque<bool> answers;
  std::vector<std::string> statusShown;
  std::vector<std::string> labelsShown;
  std::vector<ui::OpenFileRequest> openRequests;
  std::deque<std::optional<std::string>> openAnswers;
  std::optional<std::string> clipboard;
  int clipboardClears = 0;
  std::vector<ui::Pointer> pointers;
};

}  // namespace brenik::test
