// The reader's own bases in its windows: files dropped onto the main window, a file named on
// the command line, and files handed over by a later start.
#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "bases/record.h"
#include "qt/folder_watch.h"
#include "qt/html_view.h"
#include "qt/single_instance.h"
#include "tests/ui/ui_fixtures.h"
#include "ui/main_form.h"
#include "ui/viewer_form.h"

namespace pestrel {
namespace {

using testing::PrintTo;  // found by argument lookup for the rows below

using ui_test::OnModal;
using ui_test::PageText;
using ui_test::TFixtureBase;

constexpr int kWaitMs = 20000;  // hang guard only

QStringList Lines(QListWidget* list) {
  QStringList lines;
  for (int row = 0; row < list->count(); ++row) lines << list->item(row)->text();
  return lines;
}

// A main window over a program folder of bases, with the user's base folder in a temporary
// folder of its own.
class OwnBases : public ::testing::Test {
 protected:
  void SetUp() override {
    program_.Add({"23_prog", "Программная", "", {"p1", "p2"}});
    places_.ProgramPath = program_.ProgramPath();
    places_.UserFolder = UserFolder().toStdString();
  }

  void Start(TSingleInstance* guard = nullptr) {
    main_ = std::make_unique<TMainForm>(harness_.Context);
    ASSERT_TRUE(main_->Build(places_, guard));
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  }

  QString UserFolder() const { return user_.filePath(QStringLiteral("data/pestrel/bases")); }

  // Drops `files` onto the list as a file manager does: onto the widget under the pointer,
  // from which the drop goes up to the window that takes it.
  void Drop(const QStringList& files) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl::fromLocalFile(file);
    mime.setUrls(urls);
    QWidget* target = main_->BaseList()->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    ASSERT_TRUE(drop.isAccepted());
  }

  ui_test::TFixtureFolder program_;
  ui_test::TFixtureFolder named_;
  QTemporaryDir user_;
  TBasePlaces places_;
  ui_test::THarness harness_;
  std::unique_ptr<TMainForm> main_;
};

struct TDropRow {
  const char* Name;
  // Prepares the file to drop (in `named`) and the user's folder; returns the file.
  std::function<QString(ui_test::TFixtureFolder& named, const QString& user_folder)> Make;
  QStringList LinesAfter;  // the list after the drop
  int SelectedAfter;
  const char* BoxText;     // empty: no message box
  QStringList FilesAfter;  // the user's base folder after the drop
};

class DroppedFile : public OwnBases, public ::testing::WithParamInterface<TDropRow> {};

TEST_P(DroppedFile, IsCopiedAndListedOrRefusedWithAMessage) {
  const TDropRow& row = GetParam();
  const QString file = row.Make(named_, UserFolder());
  Start();
  auto box = std::make_shared<ui_test::TSeenBox>();
  if (*row.BoxText) ui_test::AcceptNextMessageBox(box);
  Drop({file});
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return *row.BoxText ? box->Seen : main_->BaseList()->count() > 1; }, kWaitMs));
  QCoreApplication::processEvents();
  EXPECT_EQ(Lines(main_->BaseList()), row.LinesAfter);
  EXPECT_EQ(main_->BaseList()->currentRow(), row.SelectedAfter);
  EXPECT_EQ(box->Text, QString::fromUtf8(row.BoxText));
  EXPECT_EQ(QDir(UserFolder()).entryList(QDir::Files | QDir::Hidden), row.FilesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DroppedFile,
    ::testing::Values(
        TDropRow{"valid",
                 [](ui_test::TFixtureFolder& named, const QString&) {
                   named.Add({"23_own", "Своя", "", {"o1"}});
                   return named.BaseFile("23_own");
                 },
                 {"Программная", "Своя"},
                 1,
                 "",
                 {"23_own.psl"}},
        TDropRow{"damaged",
                 [](ui_test::TFixtureFolder& named, const QString&) {
                   named.Add({"23_bad", "Плохая", "", {"b1", "b2"}});
                   QFile file(named.BaseFile("23_bad"));
                   EXPECT_TRUE(file.open(QIODevice::ReadWrite));
                   file.seek(file.size() - 2);
                   file.write("\x7F\x7F");
                   return named.BaseFile("23_bad");
                 },
                 {"Программная"},
                 0,
                 "Файл «23_bad.psl» не добавлен в базы.",
                 {}},
        TDropRow{"name_taken",
                 [](ui_test::TFixtureFolder& named, const QString& user_folder) {
                   named.Add({"23_new", "Новая", "", {"n1"}});
                   EXPECT_TRUE(QDir().mkpath(user_folder));
                   EXPECT_TRUE(QFile::copy(named.BaseFile("23_new"), user_folder + "/x.psl"));
                   named.Add({"23_other", "Другая", "", {"d1"}});
                   const QString dropped = named.Path() + "/x.psl";
                   EXPECT_TRUE(QFile::rename(named.BaseFile("23_other"), dropped));
                   return dropped;
                 },
                 {"Программная", "Другая", "Новая"},
                 1,
                 "База «Другая» добавлена в файл «x-2.psl»: файл «x.psl» в папке баз уже есть.",
                 {"x-2.psl", "x.psl"}}),
    testing::TRowName());

// `pestrel FILE.psl...`: the files' bases are listed first and the first opens at once; a
// file that gives no base is named in a message box, and the reader goes on.
TEST_F(OwnBases, FilesOnTheCommandLineAreListedFirstAndTheFirstOpens) {
  named_.Add({"23_given", "Названная", "", {"g1", "g2"}});
  QFile junk(named_.Path() + "/junk.psl");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a base");
  junk.close();
  places_.Files = {(named_.Path() + "/junk.psl").toStdString(),
                   named_.BaseFile("23_given").toStdString()};
  auto box = std::make_shared<ui_test::TSeenBox>();
  ui_test::AcceptNextMessageBox(box);
  main_ = std::make_unique<TMainForm>(harness_.Context);
  ASSERT_TRUE(main_->Build(places_, nullptr));
  EXPECT_TRUE(box->Seen) << "the message comes while the window is built";
  EXPECT_EQ(box->Text, "Не удалось открыть базу из файла «" + named_.Path() + "/junk.psl».");
  EXPECT_EQ(box->Detail, QStringLiteral("Файл не является базой."));
  EXPECT_EQ(Lines(main_->BaseList()), (QStringList{"Названная", "Программная"}));
  bool opened = false;
  OnModal(QStringLiteral("ViewerForm"), [&](QWidget* window) {
    auto& viewer = *static_cast<TViewerForm*>(window);
    opened = true;
    EXPECT_EQ(viewer.Logic()->Reading().BaseIndex, 0);
    EXPECT_TRUE(PageText(viewer.Html()).contains(QStringLiteral("Названная")));
    viewer.DoneButton()->click();
  });
  main_->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, kWaitMs));
  EXPECT_EQ(main_->BaseList()->currentRow(), 0);
}

// "Открыть файл…" (Ctrl+O): the file dialog, then what `pestrel FILE` does: the base is
// listed at the top and opens. A cancelled dialog changes nothing.
TEST_F(OwnBases, OpenFileEntryOpensTheChosenFileAsTheCommandLineDoes) {
  const ui_test::TQtFileDialogs qt_dialogs;
  named_.Add({"23_chosen", "Выбранная", "noshuffle", {"c1", "c2", "c3"}});
  Start();
  QAction* entry = main_->OpenFileEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text(), QStringLiteral("Открыть файл…"));
  EXPECT_TRUE(main_->Menu()->actions().contains(entry));

  bool asked = false;
  OnModal(QStringLiteral("OpenFileDialog"), [&](QWidget* window) {
    asked = true;
    static_cast<QDialog*>(window)->reject();
  });
  QTest::keyClick(main_->BaseList(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(asked);
  EXPECT_EQ(Lines(main_->BaseList()), QStringList{"Программная"});

  bool chosen = false;
  bool opened = false;
  OnModal(QStringLiteral("OpenFileDialog"), [&](QWidget* window) {
    auto& dialog = *static_cast<QFileDialog*>(window);
    chosen = true;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Открыть файл"));
    EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Базы (*.psl)")});
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    OnModal(QStringLiteral("ViewerForm"), [&](QWidget* viewer_window) {
      auto& viewer = *static_cast<TViewerForm*>(viewer_window);
      opened = true;
      EXPECT_EQ(viewer.PositionStrip()->text(), QStringLiteral("Выбранная · 3"));
      viewer.SoftKeys()->PressRight();
      EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("c3"));
      viewer.DoneButton()->click();
    });
    ui_test::TypeFileName(dialog, named_.BaseFile("23_chosen"));
    static_cast<QDialog&>(dialog).accept();
  });
  entry->trigger();
  EXPECT_TRUE(chosen);
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, kWaitMs));
  EXPECT_EQ(Lines(main_->BaseList()), (QStringList{"Выбранная", "Программная"}));
  EXPECT_EQ(main_->BaseList()->currentRow(), 0);
}

// The user's base folder and the shared ones are watched: a base copied in, renamed or
// removed shows in the list without a restart, the selection staying on its base; the base
// of an open viewer stays until the viewer closes. The user's folder need not exist at the
// start.
TEST_F(OwnBases, TheListFollowsTheBaseFolders) {
  named_.Add({"23_b", "Бэ", "", {"b1", "b2"}});
  named_.Add({"23_m", "Эм", "noshuffle", {"m1", "m2"}});
  ui_test::TFixtureFolder shared;
  places_.SystemFolders = {shared.Path().toStdString()};
  ASSERT_FALSE(QDir(UserFolder()).exists());
  Start();
  const QStringList only = {"Программная"};
  EXPECT_EQ(Lines(main_->BaseList()), only);
  const auto lists = [&](const QStringList& lines) {
    return QTest::qWaitFor([&] { return Lines(main_->BaseList()) == lines; }, kWaitMs);
  };

  // Copied in: the folder is made first, then the file written.
  ASSERT_TRUE(QDir().mkpath(UserFolder()));
  ASSERT_TRUE(QFile::copy(named_.BaseFile("23_m"), UserFolder() + "/m.psl"));
  ASSERT_TRUE(lists({"Программная", "Эм"})) << Lines(main_->BaseList()).join(", ").toStdString();
  main_->BaseList()->setCurrentRow(1);
  // Another before it: the selection stays on "Эм".
  ASSERT_TRUE(QFile::copy(named_.BaseFile("23_b"), UserFolder() + "/b.psl"));
  ASSERT_TRUE(lists({"Программная", "Бэ", "Эм"}));
  EXPECT_EQ(main_->BaseList()->currentRow(), 2);
  // Renamed past the other one.
  ASSERT_TRUE(QFile::rename(UserFolder() + "/m.psl", UserFolder() + "/a.psl"));
  ASSERT_TRUE(lists({"Программная", "Эм", "Бэ"}));
  EXPECT_EQ(main_->BaseList()->currentRow(), 1);
  // Installed in a shared folder.
  named_.Add({"23_s", "Общая", "", {"s1"}});
  ASSERT_TRUE(QFile::copy(named_.BaseFile("23_s"), shared.Path() + "/s.psl"));
  ASSERT_TRUE(lists({"Программная", "Эм", "Бэ", "Общая"}));

  // Removed while its viewer is open: listed until the viewer closes.
  bool read = false;
  ui_test::ReadInViewer(*main_, [&](TViewerForm& viewer) {
    read = true;
    ASSERT_TRUE(QFile::remove(UserFolder() + "/a.psl"));
    QTest::qWait(3 * TFolderWatch::kSettleMs);
    EXPECT_EQ(Lines(main_->BaseList()), (QStringList{"Программная", "Эм", "Бэ", "Общая"}));
    viewer.SoftKeys()->PressRight();
    EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("m1"));
  });
  EXPECT_TRUE(read);
  ASSERT_TRUE(lists({"Программная", "Бэ", "Общая"}));
  EXPECT_EQ(main_->BaseList()->currentRow(), 1);
  ASSERT_TRUE(QFile::remove(shared.Path() + "/s.psl"));
  ASSERT_TRUE(lists({"Программная", "Бэ"}));
  EXPECT_EQ(main_->BaseList()->currentRow(), 1);
}

// A later start with files: they go to the running reader, which lists them at the top and
// opens the first; while a viewer is open they wait for it to end. The later start ends
// with 0.
class HandedOver : public OwnBases {
 protected:
  std::unique_ptr<QProcess> StartLater(const QStringList& files) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(PESTREL_BINARY_DIR "/ui/pestrel"), files);
    EXPECT_TRUE(process->waitForStarted(kWaitMs));
    return process;
  }

  bool Ended(QProcess& process) {
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kWaitMs);
  }

  TSingleInstance guard_;
};

TEST_F(HandedOver, FilesAreListedAtTheTopAndTheFirstOpens) {
  named_.Add({"23_one", "Первая переданная", "", {"a"}});
  named_.Add({"23_two", "Вторая переданная", "", {"b"}});
  Start(&guard_);
  bool opened = false;
  OnModal(QStringLiteral("ViewerForm"), [&](QWidget* window) {
    auto& viewer = *static_cast<TViewerForm*>(window);
    opened = true;
    EXPECT_EQ(viewer.Logic()->Reading().BaseIndex, 0);
    EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("a"));
    viewer.DoneButton()->click();
  });
  auto later = StartLater({named_.BaseFile("23_one"), named_.BaseFile("23_two")});
  ASSERT_TRUE(Ended(*later));
  EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(later->exitCode(), 0) << later->readAllStandardError().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, kWaitMs));
  EXPECT_EQ(Lines(main_->BaseList()),
            (QStringList{"Первая переданная", "Вторая переданная", "Программная"}));
}

// The channel hands the files over from inside its connection's handler, which must end
// before a viewer's loop runs: the later start waits for its answer, and the connection may
// be dropped and freed while the viewer is up.
TEST_F(HandedOver, TheViewerOpensAfterTheChannelsHandlerHasReturned) {
  named_.Add({"23_one", "Переданная", "", {"a"}});
  Start(&guard_);
  bool opened = false;
  OnModal(QStringLiteral("ViewerForm"), [&](QWidget* window) {
    opened = true;
    static_cast<TViewerForm*>(window)->DoneButton()->click();
  });
  emit guard_.FilesReceived({named_.BaseFile("23_one")});
  EXPECT_FALSE(opened) << "the viewer ran inside the channel's handler";
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, kWaitMs));
  EXPECT_EQ(Lines(main_->BaseList()), (QStringList{"Переданная", "Программная"}));
}

TEST_F(HandedOver, WhileAViewerIsOpenTheFilesWaitForItToEnd) {
  named_.Add({"23_late", "Поздняя", "", {"late"}});
  Start(&guard_);
  bool first_closed = false;
  bool late_opened = false;
  std::unique_ptr<QProcess> later;
  OnModal(QStringLiteral("ViewerForm"), [&](QWidget* window) {
    auto& viewer = *static_cast<TViewerForm*>(window);
    later = StartLater({named_.BaseFile("23_late")});
    ASSERT_TRUE(Ended(*later));
    EXPECT_EQ(later->exitCode(), 0);
    // The rows of the list stay as they are while the viewer holds one.
    QCoreApplication::processEvents();
    EXPECT_EQ(Lines(main_->BaseList()), QStringList{"Программная"});
    EXPECT_EQ(viewer.Logic()->Reading().BaseIndex, 0);
    first_closed = true;
    OnModal(QStringLiteral("ViewerForm"), [&](QWidget* next) {
      auto& late = *static_cast<TViewerForm*>(next);
      late_opened = true;
      EXPECT_EQ(late.Logic()->Reading().BaseIndex, 0);
      EXPECT_EQ(PageText(late.Html()), QStringLiteral("late"));
      late.DoneButton()->click();
    });
    viewer.DoneButton()->click();
  });
  main_->OpenBase();
  EXPECT_TRUE(first_closed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return late_opened; }, kWaitMs));
  EXPECT_EQ(Lines(main_->BaseList()), (QStringList{"Поздняя", "Программная"}));
  EXPECT_EQ(main_->BaseList()->currentRow(), 0);
}

}  // namespace
}  // namespace pestrel
