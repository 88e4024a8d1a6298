// Linked into the start-up measurement programs (see startup.sh). It is installed when the
// application object is created, so the program's own main() runs unchanged; once the
// first top-level window has painted, it writes the line "shown" to standard output and
// ends the process at once. Nothing of this is in the reader itself.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace pestrel::bench {
namespace {

class TShownProbe : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!fired_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window()->isVisible()) {
      fired_ = true;
      // Queued behind the rest of this paint, so the whole window is on its surface first.
      QTimer::singleShot(0, [] {
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        std::_Exit(0);
      });
    }
    return false;
  }

 private:
  bool fired_ = false;
};

}  // namespace

void InstallShownProbe() {
  QCoreApplication::instance()->installEventFilter(new TShownProbe);
}

Q_COREAPP_STARTUP_FUNCTION(InstallShownProbe)

}  // namespace pestrel::bench
