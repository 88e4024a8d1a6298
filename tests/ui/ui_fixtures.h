// Fixture bases in a temporary folder, the windows' shared context, and helpers that act on
// modal windows from inside their loops.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "qt/services_qt.h"
#include "tests/support/cp1251.h"
#include "tests/support/rows.h"
#include "ui/context.h"
#include "viewer/state.h"

class QFileDialog;
class QWidget;
class QMessageBox;

namespace pestrel {
class TMainForm;
class TViewerForm;
}  // namespace pestrel

// Sizes and rectangles print as numbers in failures.
inline void PrintTo(const QSize& size, std::ostream* out) {
  *out << size.width() << "x" << size.height();
}
inline void PrintTo(const QRect& rect, std::ostream* out) {
  *out << "(" << rect.x() << ", " << rect.y() << ") " << rect.width() << "x" << rect.height();
}

namespace pestrel::ui_test {

struct TFixtureBase {
  std::string Id;
  std::string Name;  // UTF-8
  std::string Options;
  std::vector<std::string> Items;  // UTF-8
  std::string Descr = "Описание базы";
  std::string Date = "18.02.2009";
};

// A folder with base files and the path of a program file that would lie in it; discovery
// from that path finds the bases in separate-file mode.
class TFixtureFolder {
 public:
  TFixtureFolder();
  void Add(const TFixtureBase& base);
  std::string ProgramPath() const;
  QString Path() const { return dir_.path(); }
  QString BaseFile(const std::string& id) const;

 private:
  QTemporaryDir dir_;
};

// The program's state and services as the reader has them, with the settings file in a
// temporary folder.
struct THarness {
  THarness();
  ~THarness();
  QString SettingsPath() const;
  // Reads a stored value as text; empty when absent.
  QString Stored(const char* name) const;

  QTemporaryDir ConfigDir;
  TProgramState State;
  TQtSettingsStore Store;
  TQtMessageBox Messages;
  TMemoryClipboard Clipboard;
  TUiContext Context;
};

// Runs `action` on the next modal window whose object name is `name` once it is shown
// (QMessageBox for message boxes). A window that never appears fails the test and ends
// whatever modal window is up, so no test can hang.
void OnModal(const QString& name, std::function<void(QWidget*)> action);
// The same for message boxes: hands the text, icon and title, then presses OK.
struct TSeenBox {
  QString Text;
  QString Detail;  // the informative text under it
  // Whether both lines are taken as plain text, never as markup.
  bool Plain = false;
  QString Title;
  int Icon = -1;
  int Buttons = 0;
  QColor Window;  // the box's background
  bool Seen = false;
};
void AcceptNextMessageBox(std::shared_ptr<TSeenBox> seen);

// Opens the base selected in `main` and runs `steps` while its viewer is shown; a viewer
// the steps leave open is ended with the Done button.
void ReadInViewer(TMainForm& main, const std::function<void(TViewerForm&)>& steps);

// Items "Запись номер 0", "Запись номер 1", ...
std::vector<std::string> NumberedItems(int count);
// Types `word` into the next search dialog and confirms it with "Найти".
void AnswerSearch(const QString& word);

// The plain text of a page area.
QString PageText(QWidget* html);

// The processor time the test process has used, in seconds: what a "no freeze" bound
// measures, since other work on the machine does not add to it.
double ProcessorSeconds();

// While it lives, file dialogs are Qt's own, which a test can drive, whatever dialog the
// desktop would offer in their place.
class TQtFileDialogs {
 public:
  TQtFileDialogs();
  ~TQtFileDialogs();
  TQtFileDialogs(const TQtFileDialogs&) = delete;
  TQtFileDialogs& operator=(const TQtFileDialogs&) = delete;
};

// Types `path` into the file name field of Qt's own file dialog, as a user would: what
// selectFile would choose depends on when the dialog's folder listing arrives.
void TypeFileName(QFileDialog& dialog, const QString& path);

// The program's window of the object name `name` (the main window is "MainForm", the viewer
// "ViewerForm"); null while there is none.
QWidget* FindWindow(const QString& name);

}  // namespace pestrel::ui_test
