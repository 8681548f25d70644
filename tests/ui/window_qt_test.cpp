#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "connect/Backends.h"
#include "platform/memory/Builder.h"
#include "platform/memory/Server.h"
#include "ui/TempDir.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/QtDialogs.h"

namespace brenik::test {
namespace {

using memory::Builder;
using memory::Dialect;

constexpr long kNoProvider = 3706;  // what opening answers when no provider has the name

// One QApplication for the whole run, on the offscreen platform unless one is chosen.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ui_qt_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

 private:
  QApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The real window over the given providers; message boxes would wait for a user, so the
// tests below lead to none.
class Window : public ::testing::Test {
 protected:
  void open(const platform::Providers& providers) {
    model = std::make_unique<ui::frmPrincipal>(dialogs, providers,
                                               ui::Discovery{[](ui::ComboBox&) {}, {}});
    window = std::make_unique<ui::qt::MainWindow>(*model, dialogs);
    window->show();
  }

  template <typename T>
  T* get(const char* name) {
    auto* w = qobject_cast<T*>(window->control(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Types both names as a user would and presses "Comparar"; the report as the box shows it.
  QString compare(const std::string& modelo, const std::string& destino) {
    QTest::keyClicks(get<QComboBox>("cmbModelo")->lineEdit(), QString::fromStdString(modelo));
    QTest::keyClicks(get<QComboBox>("cmbAct")->lineEdit(), QString::fromStdString(destino));
    auto* comparar = get<QPushButton>("cmComparar");
    EXPECT_TRUE(comparar->isEnabled());
    QTest::mouseClick(comparar, Qt::LeftButton);
    return get<QPlainTextEdit>("txtDif")->toPlainText();
  }

  // Runs `look` on the next modal dialog that opens, which it must close.
  void whenModal(std::function<void(QWidget*)> look) {
    QTimer::singleShot(0, [look = std::move(look)] {
      QWidget* modal = QApplication::activeModalWidget();
      ASSERT_NE(modal, nullptr);
      look(modal);
    });
  }

  ui::qt::QtDialogs dialogs;
  std::unique_ptr<ui::frmPrincipal> model;
  std::unique_ptr<ui::qt::MainWindow> window;
};

TEST_F(Window, OpensWithCaptionsAndStartUpState) {
  platform::Providers providers;
  open(providers);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("BrenikSQLServer   v.2.0"));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);

  QTabWidget* tabs = window->tabs();
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->currentIndex(), 0);
  const QStringList captions = {QStringLiteral("Comparar"), QStringLiteral("Configuración"),
                                QStringLiteral("Errores"), QStringLiteral("EjecutaSQL")};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tabs->tabText(i), captions[i]);

  EXPECT_EQ(get<QGroupBox>("fraBasesDatos")->title(), QStringLiteral("Bases de Datos"));
  EXPECT_EQ(get<QLabel>("Label2")->text(), QStringLiteral("A Actualizar"));
  EXPECT_EQ(get<QPushButton>("cmComparar")->text(), QStringLiteral("Comparar"));
  EXPECT_FALSE(get<QPushButton>("cmComparar")->isEnabled());
  EXPECT_FALSE(get<QPushButton>("cmCopiaDif")->isEnabled());
  EXPECT_FALSE(get<QPushButton>("cmCopiaDif")->icon().isNull());
  EXPECT_EQ(get<QPushButton>("cmCopiaDif")->toolTip(),
            QStringLiteral("Copiar Diferencias al Portapapeles"));
  EXPECT_EQ(get<QPushButton>("cmCopiarErr")->toolTip(),
            QStringLiteral("Copiar Errores al Portapapeles"));
  EXPECT_EQ(get<QComboBox>("cmbTipoBDMod")->currentText(), QStringLiteral("Access"));
  EXPECT_EQ(get<QComboBox>("cmbTipoBDAct")->count(), 2);
  EXPECT_FALSE(get<QComboBox>("cmbServerMod")->isEnabled());
  EXPECT_EQ(get<QLineEdit>("txtPwdAct")->echoMode(), QLineEdit::Password);

  auto* chk = get<QCheckBox>("chkIdxCeroSN");
  EXPECT_EQ(chk->text(), QStringLiteral("Comparar CeroSN en Índices"));
  EXPECT_EQ(chk->toolTip(), QStringLiteral("SQL Server no admite atributo CeroSN en los Índices"));
  EXPECT_TRUE(chk->isChecked());
  EXPECT_FALSE(get<QCheckBox>("chkIdxSN")->isChecked());
  EXPECT_EQ(get<QLabel>("Label9")->text(),
            QStringLiteral("EjecutaSQL solo tiene efecto sobre la base de datos a Actualizar."));
  EXPECT_EQ(window->statusPanel()->text(), QString());
  EXPECT_EQ(window->clockPanel()->text().size(), 5);  // hh:mm
}

TEST_F(Window, ChoosingSqlServerAndClickingACheckBoxGoThroughTheModel) {
  platform::Providers providers;
  open(providers);
  auto* kind = get<QComboBox>("cmbTipoBDAct");
  kind->setCurrentIndex(1);
  emit kind->activated(1);
  EXPECT_TRUE(get<QComboBox>("cmbServerAct")->isEnabled());
  EXPECT_FALSE(get<QPushButton>("cmAbrirAct")->isVisibleTo(window.get()));
  EXPECT_FALSE(get<QCheckBox>("chkRepRelNuevas")->isEnabled());
  EXPECT_TRUE(get<QCheckBox>("chkCambioNombre")->isChecked());

  get<QCheckBox>("chkIdxElim")->setChecked(false);
  model->state().chkIdxElim.Value = 0;
  get<QCheckBox>("chkRepIdxElim")->click();
  EXPECT_TRUE(get<QCheckBox>("chkIdxElim")->isChecked());
  EXPECT_EQ(model->state().chkRepIdxElim.Value, 1);
}

// Typed text stays as typed: neither Return nor completion chooses the item it matches, so the
// kind handler, which would empty the chosen file, does not run.
TEST_F(Window, TextTypedIntoAKindListRunsNothing) {
  platform::Providers providers;
  open(providers);
  model->nameChanged(ui::Side::Actualizar, "/datos/destino.mdb");
  auto* kind = get<QComboBox>("cmbTipoBDAct");
  kind->lineEdit()->clear();
  QTest::keyClicks(kind->lineEdit(), QStringLiteral("access"));
  QTest::keyClick(kind->lineEdit(), Qt::Key_Return);
  get<QComboBox>("cmbServerAct")->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(model->state().cmbTipoBDAct.Text, "access");
  EXPECT_EQ(kind->currentText(), QStringLiteral("access"));
  EXPECT_EQ(model->state().cmbAct.Text, "/datos/destino.mdb");
}

// Every caption of the options and actions shows whole in the fonts the platform has, and the
// captions of one frame share one size.
TEST_F(Window, CheckBoxCaptionsShowWholeInOneSizeAFrame) {
  platform::Providers providers;
  open(providers);
  std::map<QWidget*, std::set<int>> sizes;
  for (const std::string& name : ui::WindowState::checkBoxNames()) {
    auto* box = get<QCheckBox>(name.c_str());
    EXPECT_LE(box->sizeHint().width(), box->width()) << name << ": " << box->text().toStdString();
    sizes[box->parentWidget()].insert(box->font().pixelSize());
  }
  for (const auto& [frame, inFrame] : sizes)
    EXPECT_EQ(inFrame.size(), 1u) << frame->objectName().toStdString();
}

TEST_F(Window, CompararShowsTheReport) {
  TempDir dir;
  const std::string modelo = dir.file("modelo.mdb"), destino = dir.file("destino.mdb");
  memory::Server server;
  platform::Providers providers;
  server.serve(providers);
  server.add(modelo, Builder(Dialect::Access).table("Clientes").column("Id", 3).build());
  server.add(destino, Builder(Dialect::Access)
                          .table("Clientes")
                          .column("Id", 3)
                          .table("Viejos")
                          .column("Id", 3)
                          .build());
  open(providers);
  EXPECT_EQ(compare(modelo, destino), QStringLiteral("TABLA Eliminada: Viejos   \n"));
  EXPECT_TRUE(get<QPushButton>("cmCopiaDif")->isEnabled());
  QTest::mouseClick(get<QPushButton>("cmCopiaDif"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("TABLA Eliminada: Viejos   \r\n"));
  EXPECT_EQ(window->statusPanel()->text(), QString());
  EXPECT_EQ(model->state().cmbModelo.Text, modelo);
}

// Watches a run from the status panel's paint events: the texts it showed, and whether a timer
// started once the run was under way (as the clock's, or the window system's wake-ups) fired
// before the run ended, which is what lets the window repaint when uncovered.
class RunWatch : public QObject {
 public:
  explicit RunWatch(QLabel* status) : status_(status) { status->installEventFilter(this); }
  QStringList statusTexts;
  bool timerFiredInRun = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint || status_->text().isEmpty()) return false;
    if (statusTexts.isEmpty())
      QTimer::singleShot(0, this, [this] { timerFiredInRun = !status_->text().isEmpty(); });
    statusTexts << status_->text();
    return false;
  }

 private:
  QLabel* status_;
};

TEST_F(Window, KeepsPaintingWhileARunHoldsIt) {
  TempDir dir;
  const std::string modelo = dir.file("modelo.mdb"), destino = dir.file("destino.mdb");
  memory::Server server;
  platform::Providers providers;
  server.serve(providers);
  for (const std::string& name : {modelo, destino})
    server.add(name, Builder(Dialect::Access)
                         .table("Clientes")
                         .column("Id", 3)
                         .table("Pedidos")
                         .column("Id", 3)
                         .table("Lineas")
                         .column("Id", 3)
                         .build());
  open(providers);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  RunWatch run(window->statusPanel());
  EXPECT_EQ(compare(modelo, destino), QStringLiteral("Las bases de datos son idénticas."));
  EXPECT_TRUE(run.timerFiredInRun);
  for (const char* table : {"Clientes", "Pedidos", "Lineas"}) {
    const QString text = QStringLiteral("Comparando '%1' con '%1'").arg(QLatin1String(table));
    EXPECT_TRUE(run.statusTexts.contains(text)) << text.toStdString();
  }
  EXPECT_EQ(window->statusPanel()->text(), QString());
}

TEST_F(Window, OpenFileDialogAndCancel) {
  platform::Providers providers;
  open(providers);
  get<QComboBox>("cmbModelo")->setEditText(QStringLiteral("anterior.mdb"));
  QString title, folder;
  QStringList filters;
  whenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    folder = dialog->directory().absolutePath();
    dialog->reject();
  });
  QTest::mouseClick(get<QPushButton>("cmAbrirMod"), Qt::LeftButton);
  EXPECT_EQ(title, QStringLiteral("Abrir una Base de Datos"));
  EXPECT_EQ(filters, QStringList{QStringLiteral("Archivos de Bases de Datos(*.mdb *.accdb)")});
  EXPECT_EQ(folder, QDir::home().absolutePath());  // no "c:\proy" here
  EXPECT_EQ(get<QComboBox>("cmbModelo")->currentText(), QString());
  EXPECT_FALSE(get<QPushButton>("cmComparar")->isEnabled());
}

TEST_F(Window, MessageBoxHasTheProgramsNameAndOk) {
  platform::Providers providers;
  open(providers);
  for (const char* name : {"cmbTipoBDMod", "cmbTipoBDAct"}) emit get<QComboBox>(name)->activated(1);
  get<QComboBox>("cmbModelo")->setEditText(QStringLiteral("Ventas"));
  get<QComboBox>("cmbAct")->setEditText(QStringLiteral("Compras"));
  QString title, text;
  whenModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    box->accept();
  });
  QTest::mouseClick(get<QPushButton>("cmComparar"), Qt::LeftButton);
  EXPECT_EQ(title, QStringLiteral("BrenikSQLServer"));
  EXPECT_EQ(text, QStringLiteral("Indicar Servidor para SQL Server"));
}

TEST_F(Window, ConsoleWritesItsResult) {
  memory::Server server;
  platform::Providers providers;
  server.serve(providers);
  auto target = Builder(Dialect::Access).table("Viejos").column("Id", 3).build();
  server.add("destino", target);
  open(providers);
  model->state().cmbAct.Text = "destino";
  window->tabs()->setCurrentIndex(3);
  QTest::keyClicks(get<QPlainTextEdit>("txtSQL"), QStringLiteral("DROP TABLE Viejos"));
  QTest::mouseClick(get<QPushButton>("cmEjecutar"), Qt::LeftButton);
  EXPECT_EQ(get<QPlainTextEdit>("txtResul")->toPlainText(),
            QStringLiteral("SQL ejecutada correctamente."));
  EXPECT_EQ(target->find("Viejos"), nullptr);
}

TEST_F(Window, CompararOnTwoAccessFixtures) {
  const std::string folder = std::string(BRENIK_FIXTURES) + "/access/";
  if (!std::ifstream(folder + "indexTestV2000.mdb"))
    GTEST_SKIP() << "no están los ficheros de prueba en " << folder;
  platform::Providers providers;
  registerBackends(providers);
  platform::Connection cn(providers);
  try {
    cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + "indexTestV2000.mdb");
    cn.Close();
  } catch (const Failure& f) {
    // Only a missing provider skips; a reader that fails on the file is a failure here.
    if (f.number() == kNoProvider)
      GTEST_SKIP() << "el proveedor de Access aún no está registrado: " << f.description();
  }
  open(providers);
  const QString report = compare(folder + "indexTestV2000.mdb", folder + "compIndexTestV2000.mdb");
  EXPECT_TRUE(report.contains(QStringLiteral("TABLA NUEVA: Table2   \n"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("TABLA NUEVA: Table3   \n"))) << report.toStdString();
}

}  // namespace
}  // namespace brenik::test
