#include "ui/qt/QtDialogs.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

#include "ui/qt/MainWindow.h"
#include "ui/qt/QtText.h"

namespace brenik::ui::qt {

namespace {

// "description|pattern|description|pattern" as Qt name filters ("description (patterns)").
QStringList nameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& listed = parts[i + 1];
    // Qt separates patterns with blanks only.
    const QString patterns = QString(listed).replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString& description = parts[i];
    // A description that already shows its patterns keeps its text, with Qt's separators.
    const QString shown = QLatin1Char('(') + listed + QLatin1Char(')');
    out << (description.endsWith(shown)
                ? description.left(description.size() - shown.size()) + QLatin1Char('(') +
                      patterns + QLatin1Char(')')
                : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
  }
  return out;
}

// The dialog's first folder; one that does not exist here (a Windows path) falls back to
// the user's home folder.
QString initialFolder(const std::string& folder) {
  const QString dir = QString::fromStdString(folder);
  return !dir.isEmpty() && QDir(dir).exists() ? dir : QDir::homePath();
}

// Boxes carry no title of their own, only the program's name.
const QString kProgram = QStringLiteral("BrenikSQLServer");

}  // namespace

QWidget* QtDialogs::parent() const { return window_; }

void QtDialogs::MsgBox(const std::string& text, MsgIcon icon) {
  QMessageBox box(icon == MsgIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon,
                  kProgram, toQt(text), QMessageBox::Ok, parent());
  box.exec();
}

bool QtDialogs::AskYesNo(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, kProgram, toQt(text), QMessageBox::Yes | QMessageBox::No,
                  parent());
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

void QtDialogs::RepaintStatus() {
  if (window_) window_->repaintStatus();
}

void QtDialogs::RepaintVersionLabels() {
  if (window_) window_->repaintVersionLabels();
}

std::optional<std::string> QtDialogs::ShowOpen(const OpenFileRequest& request) {
  QFileDialog dialog(parent(), QString::fromStdString(request.DialogTitle),
                     initialFolder(request.InitDir));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExt));
  const QStringList filters = nameFilters(request.Filter);
  dialog.setNameFilters(filters);
  if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
    dialog.selectNameFilter(filters[request.FilterIndex - 1]);
  // Qt's dialog has no read-only check box to hide, so Flags asks nothing more of it.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

void QtDialogs::ClipboardClear() { QGuiApplication::clipboard()->clear(); }

void QtDialogs::ClipboardSetText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void QtDialogs::SetPointer(Pointer pointer) {
  if (pointer == Pointer::Hourglass) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    return;
  }
  while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
}

}  // namespace brenik::ui::qt
