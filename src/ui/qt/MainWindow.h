#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/Layout.h"
#include "ui/frmPrincipal.h"

class QLabel;
class QTabWidget;

namespace brenik::ui::qt {

class QtDialogs;

// The window on screen. Each widget mirrors the model's control of the same name and
// forwards the user's actions to the model's events; the rules all live in the model.
class MainWindow : public QMainWindow {
 public:
  // Runs the window's load event on the model.
  MainWindow(frmPrincipal& model, QtDialogs& dialogs);
  ~MainWindow() override;

  // Sets every widget from the model.
  void refresh();
  // Shows a new status text or version label at once, while a run holds the window.
  void repaintStatus();
  void repaintVersionLabels();

  // The widget of a control by its name (frames too), or nullptr.
  QWidget* control(const std::string& name) const;
  QTabWidget* tabs() const { return tabs_; }
  QLabel* clockPanel() const { return clock_; }
  QLabel* statusPanel() const { return status_; }

 private:
  // Lets the toolkit deliver what is waiting, except the user's input.
  void paintPending();
  void build();
  QWidget* makeControl(const layout::Control& c, QWidget* parent);
  void bind(const layout::Control& c, QWidget* widget);
  // Runs a model event, then mirrors what it changed.
  void forward(const std::function<void()>& event);

  frmPrincipal& model_;
  QtDialogs& dialogs_;
  QTabWidget* tabs_ = nullptr;
  QLabel* clock_ = nullptr;
  QLabel* status_ = nullptr;
  std::map<std::string, QWidget*> widgets_;
  std::vector<std::function<void()>> mirrors_;
  bool mirroring_ = false;
  QElapsedTimer sincePaint_;
};

}  // namespace brenik::ui::qt
