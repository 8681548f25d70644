#pragma once

#include "connect/Backends.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/QtDialogs.h"

namespace brenik::ui::qt {

// The window over the real database backends, as a program opens it (shown).
template <typename DialogsType = QtDialogs>
struct WindowOnBackends {
  WindowOnBackends() { window.show(); }

  platform::Providers providers = [] {
    platform::Providers p;
    registerBackends(p);
    return p;
  }();
  DialogsType dialogs;
  frmPrincipal model{dialogs, providers};
  MainWindow window{model, dialogs};
};

}  // namespace brenik::ui::qt
