#include "ui/state/Controls.h"

#include <algorithm>

namespace brenik::ui {

void ComboBox::AddItem(const std::string& item) {
  if (!Sorted) {
    Items.push_back(item);
    return;
  }
  Items.insert(std::upper_bound(Items.begin(), Items.end(), item), item);
}

}  // namespace brenik::ui
