// The reader's own bases in its windows: files dropped onto the main window, a file named on
// the command line, and files handed over by a later start.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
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

#include <cstdio>
#include <string_view>

#include "bases/record.h"
#include "qt/folder_watch.h"
#include "qt/html_view.h"
#include "qt/single_instance.h"
#include "qt/strings.h"
#include "tests/ui/test_server.h"
#include "tests/ui/ui_fixtures.h"
#include "ui/main_form.h"
#include "ui/update_form.h"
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

// Text that a base's file, a file's name or a server decides, where it meets a widget: each
// place shows it as the literal text (Qt guesses rich text from a "<" otherwise: it drew a
// picture of the current folder, froze for minutes on nested tables and overflowed its stack
// on 10 000 of them), and the whole round stays within a bound of processor time.
struct THostileRow {
  const char* Name;
  std::function<QString()> Make;
};

QString Repeated(const char* piece, int times) {
  return QString::fromLatin1(piece).repeated(times);
}

class HostileText : public OwnBases, public ::testing::WithParamInterface<THostileRow> {
 protected:
  void SetUp() override {
    OwnBases::SetUp();
    // A picture in the current folder, as a markup guess would load it.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(kPicture));
  }
  void TearDown() override { QFile::remove(kPicture); }

  static constexpr const char* kPicture = "secret.png";
};

TEST_P(HostileText, IsShownAsItIsEverywhere) {
  const QString text = GetParam().Make();
  const std::string utf8 = text.toStdString();
  // The header has room for the name and a description beside it.
  const std::string descr = text.left(20000).toStdString();
  const double started = ui_test::ProcessorSeconds();

  // The list's row and the label under it.
  program_.Add({"23_evil", utf8, "", {"e1", "e2"}, descr});
  // A file named on the command line that cannot be opened: its path is in the box.
  places_.Files = {(named_.Path() + "/" + text + ".psl").toStdString()};
  auto named_box = std::make_shared<ui_test::TSeenBox>();
  ui_test::AcceptNextMessageBox(named_box);
  Start();
  ASSERT_TRUE(named_box->Seen);
  EXPECT_TRUE(named_box->Plain);
  // A text too long to read in a widget is shown by its beginning and end (ShownText).
  EXPECT_EQ(named_box->Text, ShownText("Не удалось открыть базу из файла «" + named_.Path() + "/" +
                                       text + ".psl»."));
  QListWidget* list = main_->BaseList();
  const QStringList lines = Lines(list);
  ASSERT_TRUE(lines.contains(ShownText(text)));
  list->setCurrentRow(static_cast<int>(lines.indexOf(ShownText(text))));
  EXPECT_EQ(main_->InfoLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(main_->InfoLabel()->text(), ShownText(QString::fromStdString(descr) +
                                                  "\nВ базе 2 записей\nДата создания: 18.02.2009"));
  main_->grab();

  // The strip under the page begins with the name.
  ui_test::ReadInViewer(*main_, [&](TViewerForm& viewer) {
    EXPECT_EQ(viewer.PositionStrip()->textFormat(), Qt::PlainText);
    const QString position = ToQString(viewer.Logic()->PositionText());
    EXPECT_TRUE(position.startsWith(text + QStringLiteral(" · ")));
    EXPECT_EQ(viewer.PositionStrip()->text(), ShownText(position));
    viewer.grab();
  });

  // A dropped base of the same id is refused with the listed base's name.
  named_.Add({"23_evil", "Тёзка", "", {"t1"}});
  auto same_id = std::make_shared<ui_test::TSeenBox>();
  ui_test::AcceptNextMessageBox(same_id);
  Drop({named_.BaseFile("23_evil")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return same_id->Seen; }, kWaitMs));
  EXPECT_TRUE(same_id->Plain);
  EXPECT_EQ(same_id->Text, ShownText("Файл «23_evil.psl» не добавлен в базы: база «" + text +
                                     "» с тем же id уже есть в списке."));

  // A dropped base that lands as "x-2.psl" is named in the box that says so.
  ASSERT_TRUE(QDir().mkpath(UserFolder()));
  named_.Add({"23_first", "Первая", "", {"f1"}});
  ASSERT_TRUE(QFile::rename(named_.BaseFile("23_first"), UserFolder() + "/x.psl"));
  named_.Add({"23_second", utf8, "", {"s1"}, "Описание"});
  const QString dropped = named_.Path() + "/x.psl";
  ASSERT_TRUE(QFile::rename(named_.BaseFile("23_second"), dropped));
  auto renamed = std::make_shared<ui_test::TSeenBox>();
  ui_test::AcceptNextMessageBox(renamed);
  Drop({dropped});
  ASSERT_TRUE(QTest::qWaitFor([&] { return renamed->Seen; }, kWaitMs));
  EXPECT_TRUE(renamed->Plain);
  EXPECT_EQ(renamed->Text, ShownText("База «" + text +
                                     "» добавлена в файл «x-2.psl»: файл «x.psl» в папке баз уже "
                                     "есть."));
  main_->grab();

  // The update window shows a server's plain-text answer as that text.
  ui_test::TTestServer server(
      ui_test::TTestServer::Response(200, "text/plain; charset=utf-8", text.toUtf8()));
  {
    TUpdateForm update(main_.get(), server.Host());
    update.show();
    const auto shown = [&] { return PageText(update.Html()).remove(QChar(0x200B)); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown().startsWith(text.left(1000)); }, kWaitMs))
        << shown().left(200).toStdString();
    update.grab();
  }

  // Generous: each place took seconds to minutes, or crashed, before.
  const double used = ui_test::ProcessorSeconds() - started;
  std::printf("hostile text %s through every place: %.2f s of processor time\n", GetParam().Name,
              used);
  EXPECT_LT(used, 20.0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HostileText,
    ::testing::Values(
        THostileRow{"picture",
                    [] { return QStringLiteral("<img src=secret.png width=300 height=200>"); }},
        THostileRow{"tables_26", [] { return Repeated("<table><tr><td>", 26) + "x"; }},
        THostileRow{"tables_10000", [] { return Repeated("<table><tr><td>", 10000) + "x"; }},
        THostileRow{"entities",
                    [] { return QStringLiteral("&amp;lt;b&amp;gt; &lt;i&gt; &#0; &"); }},
        THostileRow{"name_of_a_megabyte", [] { return Repeated("<b>", 333333) + "x"; }}),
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

  // A later start with arguments as bytes (QProcess passes text, which a name that is not
  // UTF-8 cannot be); its exit code once it has ended, while this process serves the channel.
  int RunLaterWithBytes(const std::vector<std::string>& arguments) {
    const std::string program = PESTREL_BINARY_DIR "/ui/pestrel";
    std::vector<std::string> strings = {program};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"QT_QPA_PLATFORM=offscreen"};
    for (char** variable = environ; *variable; ++variable) {
      if (!std::string_view(*variable).starts_with("QT_QPA_PLATFORM=")) {
        variables.push_back(*variable);
      }
    }
    std::vector<char*> envp;
    for (std::string& s : variables) envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
      return -1;
    }
    int status = 0;
    if (!QTest::qWaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, kWaitMs)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TSingleInstance guard_;
};

// A name that is not UTF-8 reaches the running reader with its bytes, as does one with a line
// feed (which vanished: the later start ended with 0 and nothing opened).
TEST_F(HandedOver, NamesThatAreNotUtf8OrHoldALineFeedArriveByteForByte) {
  for (const std::string& name :
       {std::string("\xd1\xfb\xf0\xe0\xff.psl"), std::string("two\nlines.psl")}) {
    SCOPED_TRACE(name);
    ui_test::TFixtureFolder folder;
    folder.Add({"23_raw", "Сырая", "", {"сыр"}});
    const std::string path = QFile::encodeName(folder.Path()).toStdString() + "/" + name;
    ASSERT_EQ(std::rename(QFile::encodeName(folder.BaseFile("23_raw")).constData(), path.c_str()),
              0);
    // A reader of its own for each name.
    main_.reset();
    auto guard = std::make_unique<TSingleInstance>();
    Start(guard.get());
    bool opened = false;
    OnModal(QStringLiteral("ViewerForm"), [&](QWidget* window) {
      auto& viewer = *static_cast<TViewerForm*>(window);
      opened = true;
      EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("сыр"));
      viewer.DoneButton()->click();
    });
    EXPECT_EQ(RunLaterWithBytes({path}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, kWaitMs));
    EXPECT_EQ(Lines(main_->BaseList()), (QStringList{"Сырая", "Программная"}));
    main_.reset();
  }
}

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
  ASSERT_EQ(guard_.Offer({QFile::encodeName(named_.BaseFile("23_one")).toStdString()}), 0);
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
