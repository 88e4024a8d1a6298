// Takes the README's pictures of the real windows: run under Xvfb (scripts/screenshots.sh)
// with the built reader, whose appended bases it lists. Not a test; nothing here is checked.
// With a third argument only the main window is taken, into main-window-SUFFIX.png: the
// script runs it once more on a scaled screen.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <string>

#include "platform/memory.h"
#include "qt/form.h"
#include "qt/services_qt.h"
#include "ui/all_matches_form.h"
#include "ui/context.h"
#include "ui/main_form.h"
#include "ui/matches_form.h"
#include "ui/search_form.h"
#include "ui/viewer_form.h"

namespace pestrel {
namespace {

QDir output;

// The window as it stands on the screen, popups over it included.
void Shoot(QWidget& window, const char* name) {
  QTest::qWait(300);
  const QRect area = window.frameGeometry();
  const QPixmap picture =
      window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  const QString path = output.filePath(QString::fromLatin1(name));
  std::printf("%s %s\n", picture.save(path) ? "wrote" : "could not write",
              path.toLocal8Bit().constData());
}

void WhenModal(const char* name, std::function<void(QWidget*)> action) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, name, action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal->objectName() != QLatin1String(name)) return;
    timer->deleteLater();
    timer->stop();
    action(modal);
  });
  timer->start(20);
}

}  // namespace
}  // namespace pestrel

int main(int argc, char** argv) {
  using namespace pestrel;
  QApplication app(argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: pestrel_screenshots PESTREL_PROGRAM OUTPUT_FOLDER [SUFFIX]\n");
    return 2;
  }
  output = QDir(QString::fromLocal8Bit(argv[2]));
  QTemporaryDir config;
  TProgramState state;
  TQtSettingsStore store(config.filePath(QStringLiteral("Pestrel/pestrel.conf")));
  TQtMessageBox messages;
  TMemoryClipboard clipboard;
  TUiContext context{state, store, messages, clipboard, DefaultUpdateHost()};
  TMainForm main_form(context);
  if (!main_form.Build(argv[1], nullptr)) return 1;
  main_form.show();
  if (!QTest::qWaitForWindowExposed(&main_form)) return 1;
  main_form.BaseList()->setCurrentRow(1);
  if (argc == 4) {
    Shoot(main_form, ("main-window-" + std::string(argv[3]) + ".png").c_str());
    return 0;
  }
  Shoot(main_form, "main-window.png");

  WhenModal("ViewerForm", [](QWidget* window) {
    auto& viewer = *static_cast<TViewerForm*>(window);
    viewer.SoftKeys()->PressRight();
    Shoot(viewer, "viewer-day.png");
    viewer.SoftKeys()->PressLeft();
    Shoot(viewer, "viewer-menu.png");
    viewer.Menu()->close();
    viewer.Entry(kTagNightMode)->trigger();
    Shoot(viewer, "viewer-night.png");
    viewer.SoftKeys()->PressLeft();
    Shoot(viewer, "viewer-menu-night.png");
    viewer.Menu()->close();
    viewer.DoneButton()->click();
  });
  main_form.OpenBase();

  // The toasts: three starred, every toast with "за" listed and one shown, then the show.
  main_form.BaseList()->setCurrentRow(2);
  WhenModal("ViewerForm", [](QWidget* window) {
    auto& viewer = *static_cast<TViewerForm*>(window);
    viewer.Entry(kTagNightMode)->trigger();  // day again
    for (int k = 0; k < 3; ++k) {
      viewer.SoftKeys()->PressRight();
      viewer.Entry(kTagFavourite)->trigger();
    }
    WhenModal("SearchForm", [](QWidget* search) {
      auto& form = *static_cast<TSearchForm*>(search);
      form.Edit()->setText(QStringLiteral("за"));
      form.SoftKeys()->PressLeft();
    });
    WhenModal("MatchesForm", [](QWidget* list_window) {
      auto& list = *static_cast<TMatchesForm*>(list_window);
      list.List()->setCurrentIndex(list.List()->model()->index(2, 0));
      Shoot(list, "matches.png");
      list.ShowEntry()->trigger();
    });
    viewer.Entry(kTagFindAll)->trigger();
    // Within its first seconds, while the show's keys are at its bottom.
    WhenModal("PartyForm", [](QWidget* party) {
      QTest::qWait(1500);
      Shoot(*party, "party.png");
      QTest::keyClick(party, Qt::Key_Escape);
    });
    viewer.Entry(kTagParty)->trigger();
    viewer.DoneButton()->click();
  });
  main_form.OpenBase();
  main_form.BaseList()->setCurrentRow(0);
  Shoot(main_form, "main-window-favourites.png");

  // "Найти во всех базах": the list by base, then the chosen match selected on its page,
  // with the strip counting the items read.
  WhenModal("SearchForm", [](QWidget* search) {
    auto& form = *static_cast<TSearchForm*>(search);
    form.Edit()->setText(QStringLiteral("стол"));
    form.SoftKeys()->PressLeft();
  });
  WhenModal("AllMatchesForm", [](QWidget* list_window) {
    auto& list = *static_cast<TAllMatchesForm*>(list_window);
    Shoot(list, "all-matches.png");
    WhenModal("ViewerForm", [](QWidget* window) {
      auto& viewer = *static_cast<TViewerForm*>(window);
      Shoot(viewer, "search-hit.png");
      viewer.DoneButton()->click();
    });
    list.ShowEntry()->trigger();
  });
  main_form.FindInAllBases();

  WhenModal("AboutForm", [](QWidget* window) {
    auto& about = *static_cast<TForm*>(window);
    Shoot(about, "about.png");
    about.DoneButton()->click();
  });
  main_form.ShowAbout();

  WhenModal("KeysForm", [](QWidget* window) {
    auto& keys = *static_cast<TForm*>(window);
    Shoot(keys, "keys.png");
    keys.DoneButton()->click();
  });
  main_form.ShowKeys();
  return 0;
}
