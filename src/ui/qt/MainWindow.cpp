#include "ui/qt/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <map>
#include <utility>
#include <vector>

#include "platform/Session.h"
#include "ui/qt/Icons.h"
#include "ui/qt/QtDialogs.h"
#include "ui/qt/QtText.h"

namespace brenik::ui::qt {

namespace {

using layout::Kind;
using layout::px;

// Password boxes show '*' for each character, whatever the platform style draws.
class StarPasswordStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

QStringList toQt(const std::vector<std::string>& items) {
  QStringList out;
  for (const auto& item : items) out << QString::fromStdString(item);
  return out;
}

QStringList itemsOf(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

// Keeps Return in a kind list's text from choosing the item it matches: only a choice from
// the list runs the kind handler, typed text stays as typed.
class SwallowReturn : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

// A check box whose caption does not fit its place in the platform's font gets a smaller one,
// so that the caption shows whole without reaching into its neighbours. Returns its size.
int fitCaption(QWidget* w, int width) {
  QFont f = w->font();
  int size = f.pixelSize();
  for (; w->sizeHint().width() > width && size > 8; --size) {
    f.setPixelSize(size - 1);
    w->setFont(f);
  }
  return size;
}

// The check boxes of one frame share one size: the largest at which all of them fit.
void evenOutCaptions(const std::vector<std::pair<QWidget*, int>>& boxes) {
  int size = 0;
  for (const auto& [w, width] : boxes) {
    const int fits = fitCaption(w, width);
    size = size == 0 ? fits : std::min(size, fits);
  }
  for (const auto& [w, width] : boxes) {
    QFont f = w->font();
    f.setPixelSize(size);
    w->setFont(f);
  }
}

// Places a widget from its twips. Check boxes and labels that need more height than their
// place in the platform's font grow around the place's middle; a one-line label also grows
// to the right so that its caption shows whole.
void place(QWidget* w, const layout::Control& c) {
  const int top = c.frame ? c.place.top : c.place.top - layout::kTabRowHeight;
  QRect r(px(c.place.left), px(top), px(c.place.width), px(c.place.height));
  if (c.kind == Kind::CheckBox || (c.kind == Kind::Label && !(c.style & layout::kWordWrap))) {
    const QSize need = w->sizeHint();
    if (need.height() > r.height()) {
      const int grow = need.height() - r.height();
      r.adjust(0, -grow / 2, 0, grow - grow / 2);
    }
    if (c.kind == Kind::Label && need.width() > r.width()) r.setWidth(need.width());
  }
  w->setGeometry(r);
}

Side sideOf(const std::string& name) {
  return name.size() >= 3 && name.compare(name.size() - 3, 3, "Act") == 0 ? Side::Actualizar
                                                                          : Side::Modelo;
}

}  // namespace

MainWindow::MainWindow(frmPrincipal& model, QtDialogs& dialogs) : model_(model), dialogs_(dialogs) {
  dialogs_.attach(this);
  build();
  forward([this] { model_.load(); });
  // A run waiting for a catalog read on another thread keeps the window painting too.
  platform::Session::whileWaiting([this] { paintPending(); });
}

MainWindow::~MainWindow() {
  platform::Session::whileWaiting({});
  dialogs_.attach(nullptr);
}

void MainWindow::build() {
  setWindowTitle(QString::fromUtf8(layout::kCaption));
  setWindowIcon(windowIcon());
  // A fixed single border: minimize, no maximize.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // Frames with their caption on the border.
  setStyleSheet(QStringLiteral(
      "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0 2px; }"));

  // The captions were laid out for a narrow 8 point face; a condensed one keeps them whole.
  QFont narrow = font();
  if (QFontDatabase::families().contains(QStringLiteral("MS Sans Serif")))
    narrow.setFamily(QStringLiteral("MS Sans Serif"));
  else
    narrow.setStretch(QFont::SemiCondensed);
  narrow.setPixelSize(11);
  setFont(narrow);
  auto* central = new QWidget(this);
  setCentralWidget(central);
  tabs_ = new QTabWidget(central);
  tabs_->setFont(narrow);
  const auto& tc = layout::kTabControl;
  tabs_->setGeometry(px(tc.left), px(tc.top), px(tc.width), px(tc.height));
  std::vector<QWidget*> pages;
  for (const char* caption : layout::kTabCaptions) {
    auto* page = new QWidget(tabs_);
    tabs_->addTab(page, QString::fromUtf8(caption));
    pages.push_back(page);
  }

  std::map<QWidget*, std::vector<std::pair<QWidget*, int>>> groups;  // check boxes by frame
  std::vector<std::pair<QWidget*, const layout::Control*>> placed;
  for (const auto& c : layout::controls()) {
    QWidget* parent = c.frame ? widgets_.at(c.frame) : pages[static_cast<std::size_t>(c.tab)];
    QWidget* w = makeControl(c, parent);
    // Set on each control: with a style sheet on the window the font does not reach them.
    if (!(c.style & layout::kLargeFont)) w->setFont(narrow);
    if (auto* box = qobject_cast<QComboBox*>(w)) box->lineEdit()->setFont(narrow);
    w->setObjectName(QString::fromUtf8(c.name));
    widgets_[c.name] = w;
    bind(c, w);  // first: a check box gets its caption here, which its place must fit
    if (c.kind == Kind::CheckBox) groups[parent].emplace_back(w, px(c.place.width));
    placed.emplace_back(w, &c);
  }
  for (const auto& [parent, boxes] : groups) evenOutCaptions(boxes);
  for (const auto& [w, c] : placed) place(w, *c);  // with the size each caption ends with
  tabs_->setCurrentIndex(0);

  clock_ = new QLabel;
  status_ = new QLabel;
  clock_->setMinimumWidth(60);
  clock_->setAlignment(Qt::AlignCenter);
  statusBar()->addWidget(clock_);
  statusBar()->addWidget(status_, 1);
  statusBar()->setSizeGripEnabled(false);
  statusBar()->setFixedHeight(px(layout::kStatusBarHeight));
  auto* timer = new QTimer(this);
  auto tick = [this] { clock_->setText(QTime::currentTime().toString(QStringLiteral("HH:mm"))); };
  connect(timer, &QTimer::timeout, this, tick);
  timer->start(1000);
  tick();

  setFixedSize(px(layout::kWindow.width), px(tc.top + tc.height) + px(layout::kStatusBarHeight));
}

QWidget* MainWindow::makeControl(const layout::Control& c, QWidget* parent) {
  const QString caption = c.caption ? QString::fromUtf8(c.caption) : QString();
  switch (c.kind) {
    case Kind::Frame:
      return new QGroupBox(caption, parent);
    case Kind::Label: {
      auto* label = new QLabel(caption, parent);
      if (c.style & layout::kRed) label->setStyleSheet(QStringLiteral("color: red;"));
      if (c.style & layout::kCentered) label->setAlignment(Qt::AlignCenter);
      if (c.style & layout::kWordWrap) label->setWordWrap(true);
      if (c.style & layout::kLargeFont) {
        QFont f(QStringLiteral("MS Sans Serif"));
        f.setPointSize(18);
        f.setBold((c.style & layout::kBold) != 0);
        label->setFont(f);
      }
      return label;
    }
    case Kind::ComboBox: {
      auto* box = new QComboBox(parent);
      box->setEditable(true);
      box->setInsertPolicy(QComboBox::NoInsert);  // the model owns the items
      return box;
    }
    case Kind::TextBox: {
      if (!(c.style & layout::kMultiLine)) return new QLineEdit(parent);
      auto* edit = new QPlainTextEdit(parent);
      const bool h = (c.style & layout::kHScroll) != 0;
      edit->setLineWrapMode(h ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
      edit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
      edit->setVerticalScrollBarPolicy((c.style & layout::kVScroll) ? Qt::ScrollBarAlwaysOn
                                                                    : Qt::ScrollBarAlwaysOff);
      return edit;
    }
    case Kind::CheckBox:
      return new QCheckBox(parent);
    case Kind::Button:
      return new QPushButton(parent);
    case Kind::PictureButton: {
      auto* button = new QPushButton(parent);
      button->setIcon(copyIcon());
      button->setIconSize(QSize(22, 20));
      return button;
    }
  }
  return new QWidget(parent);
}

void MainWindow::bind(const layout::Control& c, QWidget* widget) {
  const std::string name = c.name;
  WindowState& s = model_.state();

  if (auto* box = qobject_cast<QComboBox*>(widget)) {
    ComboBox& m = *s.comboBox(name);
    const bool names = name == "cmbModelo" || name == "cmbAct";
    const bool kinds = name.rfind("cmbTipoBD", 0) == 0;
    connect(box, &QComboBox::editTextChanged, this, [this, &m, names, name](const QString& t) {
      if (mirroring_) return;
      if (names)
        forward([this, name, t] { model_.nameChanged(sideOf(name), t.toStdString()); });
      else
        m.Text = t.toStdString();  // typed into a kind or server list: read when needed
    });
    if (kinds) {
      // No completion either: it would turn "access" into "Access" and choose it.
      box->setCompleter(nullptr);
      box->lineEdit()->installEventFilter(new SwallowReturn(box));
    }
    if (kinds)
      connect(box, &QComboBox::activated, this, [this, name](int index) {
        forward([this, name, index] { model_.kindChosen(sideOf(name), index); });
      });
    mirrors_.push_back([box, &m] {
      const QSignalBlocker block(box);
      const QStringList items = toQt(m.Items);
      if (itemsOf(box) != items) {
        box->clear();
        box->addItems(items);
      }
      if (box->currentText() != QString::fromStdString(m.Text))
        box->setEditText(QString::fromStdString(m.Text));
      box->setEnabled(m.Enabled);
    });
    return;
  }

  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    TextBox& m = *s.textBox(name);
    if (m.PasswordChar != 0) {
      auto* style = new StarPasswordStyle;
      style->setParent(edit);
      edit->setStyle(style);
      edit->setEchoMode(QLineEdit::Password);
    }
    connect(edit, &QLineEdit::textEdited, this,
            [&m](const QString& t) { m.Text = t.toStdString(); });
    mirrors_.push_back([edit, &m] {
      const QSignalBlocker block(edit);
      if (edit->text() != QString::fromStdString(m.Text))
        edit->setText(QString::fromStdString(m.Text));
      edit->setEnabled(m.Enabled);
    });
    return;
  }

  if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
    TextBox& m = *s.textBox(name);
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, &m] {
      if (!mirroring_) m.Text = fromQt(edit->toPlainText());
    });
    mirrors_.push_back([edit, &m] {
      const QString shown = qt::toQt(m.Text);
      if (edit->toPlainText() != shown) edit->setPlainText(shown);
      edit->setEnabled(m.Enabled);
    });
    return;
  }

  if (auto* check = qobject_cast<QCheckBox*>(widget)) {
    CheckBox& m = *s.checkBox(name);
    check->setText(QString::fromStdString(m.Caption));
    check->setToolTip(QString::fromStdString(m.ToolTipText));
    connect(check, &QCheckBox::clicked, this, [this, name](bool on) {
      forward([this, name, on] { model_.checkBoxClicked(name, on ? 1 : 0); });
    });
    mirrors_.push_back([check, &m] {
      const QSignalBlocker block(check);
      check->setChecked(m.Value == 1);
      check->setEnabled(m.Enabled);
    });
    return;
  }

  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    Button& m = *s.button(name);
    if (c.kind == Kind::Button) button->setText(QString::fromStdString(m.Caption));
    button->setToolTip(QString::fromStdString(m.ToolTipText));
    const std::map<std::string, std::function<void()>> events = {
        {"cmComparar", [this] { model_.compararPressed(); }},
        {"cmAbrirMod", [this] { model_.openPressed(Side::Modelo); }},
        {"cmAbrirAct", [this] { model_.openPressed(Side::Actualizar); }},
        {"cmCargaBDMod", [this] { model_.cargaBBDDPressed(Side::Modelo); }},
        {"cmCargaBDAct", [this] { model_.cargaBBDDPressed(Side::Actualizar); }},
        {"cmCopiaDif", [this] { model_.copiaDifPressed(); }},
        {"cmCopiarErr", [this] { model_.copiarErrPressed(); }},
        {"cmEjecutar", [this] { model_.ejecutarPressed(); }},
    };
    connect(button, &QPushButton::clicked, this,
            [this, event = events.at(name)] { forward(event); });
    mirrors_.push_back([button, &m] {
      button->setEnabled(m.Enabled);
      button->setVisible(m.Visible);
    });
    return;
  }

  if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (const Label* m = s.label(name))
      mirrors_.push_back([label, m] { label->setText(QString::fromStdString(m->Caption)); });
  }
}

void MainWindow::forward(const std::function<void()>& event) {
  if (mirroring_) return;
  try {
    event();
  } catch (const std::exception& e) {
    // Whatever the model let through is said, and the window stays up with its contents.
    dialogs_.MsgBox(std::string("Error inesperado: ") + e.what());
  }
  refresh();
}

void MainWindow::refresh() {
  mirroring_ = true;
  for (const auto& mirror : mirrors_) mirror();
  status_->setText(QString::fromStdString(model_.state().estado));
  mirroring_ = false;
}

void MainWindow::repaintStatus() {
  status_->setText(QString::fromStdString(model_.state().estado));
  status_->repaint();
  paintPending();
}

void MainWindow::repaintVersionLabels() {
  for (const char* name : {"lblVerMod", "lblVerAct"}) {
    auto* label = static_cast<QLabel*>(widgets_.at(name));
    label->setText(QString::fromStdString(model_.state().label(name)->Caption));
    label->repaint();
  }
  paintPending();
}

void MainWindow::paintPending() {
  // A run holds the window, but the toolkit may still paint what was uncovered, moved or
  // resized, and tick the clock. The user's clicks and keys wait until the run ends, so no
  // event of the window can start inside a run. Once a frame is enough: a turn of the event
  // loop for each table would cost more than the comparison.
  constexpr qint64 kFrameMs = 16;
  if (sincePaint_.isValid() && sincePaint_.elapsed() < kFrameMs) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  sincePaint_.start();
}

QWidget* MainWindow::control(const std::string& name) const {
  const auto it = widgets_.find(name);
  return it == widgets_.end() ? nullptr : it->second;
}

}  // namespace brenik::ui::qt
