#include <QApplication>

#include "connect/Backends.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/QtDialogs.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  brenik::platform::Providers providers;
  brenik::registerBackends(providers);
  brenik::ui::qt::QtDialogs dialogs;
  brenik::ui::frmPrincipal model(dialogs, providers);
  brenik::ui::qt::MainWindow window(model, dialogs);
  window.show();
  return QApplication::exec();
}
