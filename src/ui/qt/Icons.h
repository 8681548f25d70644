#pragma once

#include <QIcon>

namespace brenik::ui::qt {

// Pictures of our own, drawn at run time.
QIcon copyIcon();  // 22 x 20, for the two copy buttons
QIcon windowIcon();

}  // namespace brenik::ui::qt
