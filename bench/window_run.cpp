// Times a comparison run in the window and how long the window went without its event loop
// turning (so without repainting what was uncovered, or its clock).
//   window_run MODELO ACTUALIZAR
// Prints: seconds of the run, the longest stretch in milliseconds, when it began (milliseconds
// into the run), and the event-loop turns seen.
// Runs under any platform plugin; set QT_QPA_PLATFORM=offscreen where there is no display.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "ui/qt/UnattendedDialogs.h"
#include "ui/qt/WindowOnBackends.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments().mid(1);
  if (args.size() != 2) {
    std::fprintf(stderr, "uso: window_run MODELO ACTUALIZAR\n");
    return 2;
  }
  brenik::ui::qt::WindowOnBackends<brenik::ui::qt::UnattendedDialogs> shown;
  brenik::ui::qt::MainWindow& window = shown.window;
  static_cast<QComboBox*>(window.control("cmbModelo"))->setEditText(args[0]);
  static_cast<QComboBox*>(window.control("cmbAct"))->setEditText(args[1]);
  QApplication::processEvents();

  // A fast timer stands for everything the event loop delivers; its ticks mark each turn.
  QElapsedTimer clock;
  std::vector<qint64> turns;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] { turns.push_back(clock.nsecsElapsed()); });
  ticker.start(1);
  clock.start();
  turns.push_back(0);
  static_cast<QAbstractButton*>(window.control("cmComparar"))->click();
  const qint64 end = clock.nsecsElapsed();
  turns.push_back(end);

  std::size_t longest = 1;
  for (std::size_t i = 1; i < turns.size(); ++i)
    if (turns[i] - turns[i - 1] > turns[longest] - turns[longest - 1]) longest = i;
  std::printf("%.3f %.1f %.1f %zu\n", static_cast<double>(end) / 1e9,
              static_cast<double>(turns[longest] - turns[longest - 1]) / 1e6,
              static_cast<double>(turns[longest - 1]) / 1e6, turns.size() - 2);
  return 0;
}
