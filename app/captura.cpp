// Takes a picture of the window for the documentation: brenik-captura FICHERO.png
// [--pestana=N] [MODELO ACTUALIZAR]. With two names it types them and presses "Comparar".
// Runs under any platform plugin, the offscreen one included.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QTabWidget>
#include <iostream>

#include "ui/qt/UnattendedDialogs.h"
#include "ui/qt/WindowOnBackends.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList args = QApplication::arguments().mid(1);
  int tab = 0;
  for (qsizetype i = args.size() - 1; i >= 0; --i)
    if (args[i].startsWith(QStringLiteral("--pestana="))) {
      tab = args[i].mid(10).toInt();
      args.removeAt(i);
    }
  if (args.size() != 1 && args.size() != 3) {
    std::cerr << "Uso: brenik-captura FICHERO.png [--pestana=N] [MODELO ACTUALIZAR]\n";
    return 2;
  }
  brenik::ui::qt::WindowOnBackends<brenik::ui::qt::UnattendedDialogs> shown;
  brenik::ui::qt::MainWindow& window = shown.window;
  if (args.size() == 3) {
    static_cast<QComboBox*>(window.control("cmbModelo"))->setEditText(args[1]);
    static_cast<QComboBox*>(window.control("cmbAct"))->setEditText(args[2]);
    static_cast<QAbstractButton*>(window.control("cmComparar"))->click();
  }
  window.tabs()->setCurrentIndex(tab);
  QApplication::processEvents();
  if (!window.grab().save(args[0])) {
    std::cerr << "No se pudo guardar la imagen en " << args[0].toStdString() << '\n';
    return 1;
  }
  return 0;
}
