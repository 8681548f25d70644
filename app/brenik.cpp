#include <QApplication>

#include "ui/qt/WindowOnBackends.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  brenik::ui::qt::WindowOnBackends<> shown;
  return QApplication::exec();
}
