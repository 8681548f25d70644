#pragma once

#include <string>
#include <vector>

namespace brenik::ui {

// Toolkit-free state of the window's controls. A toolkit binding mirrors these values.
struct CheckBox {
  std::string Caption;
  int Value = 0;  // 0 clear, 1 ticked
  bool Enabled = true;
  std::string ToolTipText;
};

struct TextBox {
  std::string Text;
  bool Enabled = true;
  char PasswordChar = 0;  // shown in place of each character when set
};

// A drop-down list with an editable text.
struct ComboBox {
  std::string Text;
  std::vector<std::string> Items;
  bool Enabled = true;
  bool Sorted = false;

  void Clear() {
    Items.clear();
    Text.clear();
  }
  void AddItem(const std::string& item);
};

struct Label {
  std::string Caption;
};

struct Button {
  std::string Caption;
  bool Enabled = true;
  bool Visible = true;
  std::string ToolTipText;
};

}  // namespace brenik::ui
