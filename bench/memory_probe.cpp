// Linked into the memory measurement programs (see memory.sh) in place of the start-up
// probe. In the reader, once the main window has painted, it opens the first base (Enter on
// the list), and once the viewer has painted, it searches the base for the word in
// PESTREL_PROBE_WORD through the search dialog, as a reader would. When that is done (and
// at once in a program without these windows), it writes "rss KB", the process's peak
// resident size from getrusage, then the first words of the page shown, and ends the
// process. Nothing of this is in the reader; it
// finds the windows, the list, the edit box and the menu entries by their names and texts,
// so that the minimal window links it without the reader's code.
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace pestrel::bench {
namespace {

[[noreturn]] void ReportAndEnd(const QString& shown = QString()) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("rss %ld\n%s\n", usage.ru_maxrss, shown.simplified().toUtf8().constData());
  std::fflush(stdout);
  std::_Exit(0);
}

void TriggerEntry(QWidget* window, const QString& text) {
  for (QAction* entry : window->findChildren<QAction*>()) {
    if (entry->text() == text) {
      entry->trigger();
      return;
    }
  }
  ReportAndEnd();  // not the window expected: say what there is
}

// Ends the run once the search dialog has gone: the search has run and its page (or its
// message) is shown. The page's first words follow the figure, to show what was found.
void ReportWhenSearched() {
  QTimer::singleShot(10, [] {
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->objectName() == QStringLiteral("SearchForm")) {
      ReportWhenSearched();
      return;
    }
    QString page;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() != QStringLiteral("ViewerForm")) continue;
      if (auto* view = window->findChild<QTextBrowser*>()) page = view->toPlainText().left(60);
    }
    ReportAndEnd(page);
  });
}

class TMemoryProbe : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    QWidget* window = static_cast<QWidget*>(watched)->window();
    if (!window->isVisible()) return false;
    const QString name = window->objectName();
    if (name == QStringLiteral("MainForm") && !opened_) {
      opened_ = true;
      QTimer::singleShot(0, [window] {
        auto* list = window->findChild<QWidget*>(QStringLiteral("BaseList"));
        if (list == nullptr) ReportAndEnd();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &enter);  // returns when the viewer has closed
      });
    } else if (name == QStringLiteral("ViewerForm") && !searched_) {
      searched_ = true;
      QTimer::singleShot(0, [window] { TriggerEntry(window, QStringLiteral("Н&айти")); });
    } else if (name == QStringLiteral("SearchForm") && !typed_) {
      typed_ = true;
      QTimer::singleShot(0, [window] {
        auto* edit = window->findChild<QLineEdit*>();
        const char* word = std::getenv("PESTREL_PROBE_WORD");
        if (edit == nullptr || word == nullptr) ReportAndEnd();
        edit->setText(QString::fromUtf8(word));
        ReportWhenSearched();
        TriggerEntry(window, QStringLiteral("Найти"));
      });
    } else if (name != QStringLiteral("MainForm") && name != QStringLiteral("ViewerForm") &&
               name != QStringLiteral("SearchForm") && !opened_) {
      // Any other program: its first painted window is all there is.
      QTimer::singleShot(0, [] { ReportAndEnd(); });
    }
    return false;
  }

 private:
  bool opened_ = false;
  bool searched_ = false;
  bool typed_ = false;
};

}  // namespace

void InstallMemoryProbe() {
  QCoreApplication::instance()->installEventFilter(new TMemoryProbe);
}

Q_COREAPP_STARTUP_FUNCTION(InstallMemoryProbe)

}  // namespace pestrel::bench
