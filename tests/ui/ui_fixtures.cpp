/*
 * Writes fixture bases into a temporary folder and drives the program's modal windows.
 * TFixtureFolder turns each TFixtureBase into a record file named after its id, next to a program
 * path from which bases can be discovered. THarness puts the program's state and services together
 * with a settings file in its own temporary folder. Code after a modal window's exec runs only
 * once that window closes, so OnModal arms a timer that polls for the window and acts inside its
 * loop. AcceptNextMessageBox, ReadInViewer and AnswerSearch are built on it and must be called
 * before the step that opens the window.
 */
#include "tests/ui/ui_fixtures.h"

#include <gtest/gtest.h>
#include <time.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include "bases/record.h"
#include "ui/main_form.h"
#include "ui/search_form.h"
#include "ui/viewer_form.h"

namespace pestrel::ui_test {

namespace {
constexpr int kPollMs = 10;
// 1000 polls of 10 ms give up after about ten seconds.
constexpr int kGiveUpPolls = 1000;  // a hang guard, not a measure of speed
}  // namespace

TFixtureFolder::TFixtureFolder() {
  EXPECT_TRUE(dir_.isValid());
}

void TFixtureFolder::Add(const TFixtureBase& base) {
  // One key=value line per field, each ended by CRLF; text fields are converted to CP1251, and
  // count is the number of items, e.g. 3 for NumberedItems(3).
  std::string header =
      "id=" + base.Id + "\r\nname=" + testing::ToCp1251(base.Name) +
      "\r\ndescr=" + testing::ToCp1251(base.Descr) +
      "\r\nitems=" + testing::ToCp1251("запись,записи,записей") + "\r\noptions=" + base.Options +
      "\r\ncount=" + std::to_string(base.Items.size()) + "\r\ndate=" + base.Date + "\r\n";
  std::string body;
  // Each item becomes one CP1251 line in the body.
  for (const std::string& item : base.Items) body += testing::ToCp1251(item) + "\r\n";
  const std::string record = BuildRecord(header, body);
  QFile file(BaseFile(base.Id));
  // A fatal assertion here returns only from Add; the calling test goes on with the failure
  // recorded.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(record.data(), static_cast<qint64>(record.size())),
            static_cast<qint64>(record.size()));
}

QString TFixtureFolder::BaseFile(const std::string& id) const {
  return dir_.filePath(QString::fromStdString(id) + ".psl");
}

std::string TFixtureFolder::ProgramPath() const {
  return dir_.filePath(QStringLiteral("pestrel")).toStdString();
}

// ConfigDir, State, Store, Messages and Clipboard are declared before Context, so each exists when
// Context is built from them.
THarness::THarness()
    : Store(ConfigDir.filePath(QStringLiteral("Pestrel/pestrel.conf"))),
      Context{State, Store, Messages, Clipboard, QStringLiteral("127.0.0.1:9")} {}

THarness::~THarness() = default;

QString THarness::SettingsPath() const {
  return Store.Path();
}

QString THarness::Stored(const char* name) const {
  // With no settings file, the answer is an empty string, and QSettings never reads a missing
  // file.
  if (!QFile::exists(SettingsPath())) return {};
  QSettings settings(SettingsPath(), QSettings::IniFormat);
  return settings.value(QString::fromLatin1(name)).toString();
}

void OnModal(const QString& name, std::function<void(QWidget*)> action) {
  // Parented to qApp so the timer outlives this call; both endings below stop it and delete it.
  auto* timer = new QTimer(qApp);
  // The count sits behind a shared pointer because the lambda is copied into the connection; each
  // copy must see the same count.
  auto polls = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, polls, name, action] {
    QWidget* modal = QApplication::activeModalWidget();
    const bool wanted =
        modal && modal->isVisible() &&
        (name == QLatin1String("QMessageBox") ? qobject_cast<QMessageBox*>(modal) != nullptr
                                              : modal->objectName() == name);
    if (wanted) {
      // Stopped before the action, which may run nested event loops during which the timer would
      // fire again.
      timer->stop();
      timer->deleteLater();
      action(modal);
      return;
    }
    if (++*polls < kGiveUpPolls) return;
    timer->stop();
    timer->deleteLater();
    ADD_FAILURE() << "no modal window " << name.toStdString() << " appeared";
    // Ends each modal QDialog with result -1 and lets its loop return, until none is left or the
    // top modal is no dialog.
    while (QWidget* stuck = QApplication::activeModalWidget()) {
      auto* dialog = qobject_cast<QDialog*>(stuck);
      if (!dialog) break;
      dialog->done(-1);
      QCoreApplication::processEvents();
    }
  });
  timer->start(kPollMs);
}

void AcceptNextMessageBox(std::shared_ptr<TSeenBox> seen) {
  OnModal(QStringLiteral("QMessageBox"), [seen](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    seen->Seen = true;
    seen->Text = box->text();
    seen->Detail = box->informativeText();
    const auto* detail = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    // Plain holds only when the main text is PlainText and the informative label, if found by its
    // Qt name, is PlainText too; a missing label counts as plain.
    seen->Plain =
        box->textFormat() == Qt::PlainText && (!detail || detail->textFormat() == Qt::PlainText);
    seen->Title = box->windowTitle();
    seen->Icon = box->icon();
    seen->Buttons = static_cast<int>(box->standardButtons());
    seen->Window = box->palette().color(QPalette::Window);
    // Clicking OK ends the box's loop, so the code that opened it goes on.
    box->button(QMessageBox::Ok)->click();
  });
}

void ReadInViewer(TMainForm& main, const std::function<void(TViewerForm&)>& steps) {
  bool ran = false;
  // ran and steps are captured by reference; the action runs inside OpenBase's modal loop, while
  // both still exist.
  OnModal(QStringLiteral("ViewerForm"), [&](QWidget* window) {
    ran = true;
    auto& viewer = *static_cast<TViewerForm*>(window);
    steps(viewer);
    // The steps may already have closed the viewer; otherwise Done ends it so OpenBase can return.
    if (viewer.isVisible()) viewer.DoneButton()->click();
  });
  main.OpenBase();
  EXPECT_TRUE(ran);
}

TQtFileDialogs::TQtFileDialogs() {
  // Set for as long as the object lives; the destructor resets it.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
}

TQtFileDialogs::~TQtFileDialogs() {
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
}

void TypeFileName(QFileDialog& dialog, const QString& path) {
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr) << "not Qt's own file dialog";
  name->setText(path);
}

std::vector<std::string> NumberedItems(int count) {
  std::vector<std::string> items;
  // count 3 gives items numbered 0, 1 and 2.
  for (int i = 0; i < count; ++i) items.push_back("Запись номер " + std::to_string(i));
  return items;
}

void AnswerSearch(const QString& word) {
  OnModal(QStringLiteral("SearchForm"), [word](QWidget* window) {
    auto& form = *static_cast<TSearchForm*>(window);
    form.Edit()->setText(word);
    form.SoftKeys()->PressLeft();
  });
}

QString PageText(QWidget* html) {
  return static_cast<QTextBrowser*>(html)->toPlainText();
}

double ProcessorSeconds() {
  timespec now{};
  // CLOCK_PROCESS_CPUTIME_ID counts the processor time of all the process's threads; e.g. 2 s and
  // 500000000 ns give 2.5.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

QWidget* FindWindow(const QString& name) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // The first top-level widget with that object name is returned.
    if (window->objectName() == name) return window;
  }
  return nullptr;
}

}  // namespace pestrel::ui_test
