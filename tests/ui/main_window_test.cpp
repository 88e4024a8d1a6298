// The main window, start-up failures, the About and update-check windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "bases/header.h"
#include "qt/html_view.h"
#include "qt/shadow_label.h"
#include "qt/strings.h"
#include "tests/ui/test_server.h"
#include "tests/ui/ui_fixtures.h"
#include "text/cp1251.h"
#include "ui/about_form.h"
#include "ui/context.h"
#include "ui/main_form.h"
#include "ui/update_form.h"
#include "ui/viewer_form.h"

namespace pestrel {
namespace {

using ui_test::OnModal;
using ui_test::PageText;
using ui_test::TTestServer;

constexpr int kNetworkWaitMs = 20000;  // hang guard only

class MainWindow : public ::testing::Test {
 protected:
  void Start() {
    main_ = std::make_unique<TMainForm>(harness_.Context);
    ASSERT_TRUE(main_->Build(folder_.ProgramPath(), nullptr));
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  }

  ui_test::TFixtureFolder folder_;
  ui_test::THarness harness_;
  std::unique_ptr<TMainForm> main_;
};

TEST_F(MainWindow, ListsTheBasesInCatalogueOrderWithTheFirstSelected) {
  folder_.Add({"23_a", "Ёлочные игры — №1", "", {"x", "y"}, "Про ёлку"});
  folder_.Add({"23_b", "Тосты", "", {"x"}, "Застольное"});
  folder_.Add({"23_c", "Анекдоты", "", {"x"}, "Смешное"});
  Start();
  EXPECT_EQ(ApplicationWindow(), main_.get());
  EXPECT_EQ(main_->windowTitle(), QStringLiteral("Пестрел"));
  EXPECT_EQ(main_->TitleLabel()->text(), QStringLiteral("Пестрел"));
  EXPECT_EQ(main_->TitleLabel()->TextColor(), QColor(255, 255, 0));
  EXPECT_EQ(main_->TitleLabel()->ShadowColor(), QColor(136, 136, 0));
  EXPECT_EQ(main_->TitleLabel()->ShadowDepth(), 2);
  EXPECT_EQ(main_->IssueLabel()->text(), QStringLiteral("Спецвыпуск 23 февраля"));
  EXPECT_EQ(main_->font().family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(main_->font().pixelSize(), 11);
  EXPECT_EQ(main_->SoftKeys()->LeftButton()->text(), QStringLiteral("Меню"));
  EXPECT_EQ(main_->SoftKeys()->RightButton()->text(), QStringLiteral("Открыть"));
  QStringList entries;
  for (QAction* entry : main_->Menu()->actions()) {
    entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
  }
  EXPECT_EQ(entries, (QStringList{"&О программе", "Клавиши", "-", "&Проверка обновлений", "-",
                                  "Открыть файл…", "Найти во всех базах", "Сохранить избранное…",
                                  "-", "В&ыход"}));

  const auto& bases = harness_.State.Catalogue.Bases;
  ASSERT_EQ(main_->BaseList()->count(), 3);
  for (int line = 0; line < 3; ++line) {
    EXPECT_EQ(main_->BaseList()->item(line)->text(), ToQString(DecodeCp1251(bases[line].Name)));
  }
  QStringList names;
  for (int line = 0; line < 3; ++line) names << main_->BaseList()->item(line)->text();
  EXPECT_TRUE(names.contains(QStringLiteral("Ёлочные игры — №1")));
  EXPECT_EQ(main_->BaseList()->currentRow(), 0);
  EXPECT_TRUE(main_->BaseList()->item(0)->isSelected());

  // The hidden information label follows the selection.
  EXPECT_FALSE(main_->InfoLabel()->isVisible());
  for (int line = 0; line < 3; ++line) {
    main_->BaseList()->setCurrentRow(line);
    const QString descr = ToQString(DecodeCp1251(HeaderValue(bases[line].Header, "descr")));
    EXPECT_EQ(
        main_->InfoLabel()->text(),
        descr + QStringLiteral("\nВ базе ") +
            QString::number(line == names.indexOf(QStringLiteral("Ёлочные игры — №1")) ? 2 : 1) +
            QStringLiteral(" записей\nДата создания: 18.02.2009"));
  }
}

// Two bases of one name: each line's label shows its own base.
TEST_F(MainWindow, InfoLabelOfANameTwiceShowsTheBaseOfTheLine) {
  folder_.Add({"23_a", "Тосты", "", {"x"}, "Первые"});
  folder_.Add({"23_b", "Анекдоты", "", {"x"}, "Смешное"});
  folder_.Add({"23_c", "Тосты", "", {"x", "y"}, "Вторые"});
  Start();
  const auto& bases = harness_.State.Catalogue.Bases;
  ASSERT_EQ(main_->BaseList()->count(), 3);
  for (int line = 0; line < 3; ++line) {
    main_->BaseList()->setCurrentRow(line);
    const QString descr =
        ToQString(DecodeCp1251(HeaderValue(bases[static_cast<size_t>(line)].Header, "descr")));
    EXPECT_TRUE(main_->InfoLabel()->text().startsWith(descr + QStringLiteral("\n"))) << line;
  }
}

struct TOpenRow {
  const char* Name;
  std::function<void(TMainForm&)> Open;
};

class OpenWays : public MainWindow, public ::testing::WithParamInterface<TOpenRow> {};

TEST_P(OpenWays, OpenTheSelectedBaseAndGiveTheFocusBack) {
  folder_.Add({"23_a", "Первая", "", {"a1", "a2"}});
  folder_.Add({"23_b", "Вторая", "", {"b1", "b2"}});
  Start();
  main_->BaseList()->setCurrentRow(1);
  const QString chosen = main_->BaseList()->item(1)->text();
  bool opened = false;
  OnModal(QStringLiteral("ViewerForm"), [&](QWidget* window) {
    auto& viewer = *static_cast<TViewerForm*>(window);
    opened = true;
    EXPECT_EQ(viewer.Logic()->Reading().BaseIndex, 1);
    EXPECT_EQ(ui_test::FindWindow(QStringLiteral("ViewerForm")), &viewer);
    EXPECT_TRUE(PageText(viewer.Html()).contains(chosen));
    EXPECT_EQ(QApplication::activeModalWidget(), &viewer);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "arrow cursor while reading";
    viewer.DoneButton()->click();
  });
  GetParam().Open(*main_);
  EXPECT_TRUE(opened);
  EXPECT_EQ(ui_test::FindWindow(QStringLiteral("ViewerForm")), nullptr)
      << "the viewer is freed when it ends";
  EXPECT_TRUE(main_->isVisible());
  EXPECT_EQ(main_->BaseList()->currentRow(), 1);
  EXPECT_TRUE(QTest::qWaitFor([this] { return main_->isActiveWindow(); }));
  EXPECT_EQ(QApplication::focusWidget(), main_->BaseList());
}

QPoint LineCentre(QListWidget* list, int line) {
  return list->visualItemRect(list->item(line)).center();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OpenWays,
    ::testing::Values(
        TOpenRow{"enter", [](TMainForm& m) { QTest::keyClick(m.BaseList(), Qt::Key_Return); }},
        TOpenRow{"keypad_enter",
                 [](TMainForm& m) { QTest::keyClick(m.BaseList(), Qt::Key_Enter); }},
        TOpenRow{"double_click",
                 [](TMainForm& m) {
                   const QPoint at = LineCentre(m.BaseList(), 1);
                   EXPECT_FALSE(at.isNull());
                   // A double click as the system delivers it: a click, then the second press.
                   QTest::mouseClick(m.BaseList()->viewport(), Qt::LeftButton, {}, at);
                   QTest::mouseDClick(m.BaseList()->viewport(), Qt::LeftButton, {}, at);
                 }},
        TOpenRow{"soft_key", [](TMainForm& m) { m.SoftKeys()->PressRight(); }},
        TOpenRow{"f2", [](TMainForm& m) { QTest::keyClick(&m, Qt::Key_F2); }}),
    testing::TRowName());

// Without a window manager the window may get its keys without being the active one, so
// no shortcut fires: F1 and F2 reach the list and go up to the window from there.
TEST_F(MainWindow, SoftKeysWorkWhileTheWindowIsNotActive) {
  folder_.Add({"23_a", "Первая", "", {"a1", "a2"}});
  Start();
  QApplication::setActiveWindow(nullptr);
  ASSERT_FALSE(main_->isActiveWindow());
  bool opened = false;
  OnModal(QStringLiteral("ViewerForm"), [&](QWidget* window) {
    opened = true;
    static_cast<TViewerForm*>(window)->DoneButton()->click();
  });
  QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  QCoreApplication::sendEvent(main_->BaseList(), &f2);
  EXPECT_TRUE(opened);

  QApplication::setActiveWindow(nullptr);
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QCoreApplication::sendEvent(main_->BaseList(), &f1);
  auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(popup, nullptr) << "F1 opens the menu";
  popup->close();
}

TEST_F(MainWindow, SingleClickOnlySelects) {
  folder_.Add({"23_a", "Первая", "", {"a1"}});
  folder_.Add({"23_b", "Вторая", "", {"b1"}});
  Start();
  QTest::mouseClick(main_->BaseList()->viewport(), Qt::LeftButton, {},
                    LineCentre(main_->BaseList(), 1));
  QCoreApplication::processEvents();
  EXPECT_EQ(main_->BaseList()->currentRow(), 1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainWindow, NoBaseSaysSoBeforeAnyWindow) {
  auto box = std::make_shared<ui_test::TSeenBox>();
  bool main_shown_during_box = true;
  TMainForm form(harness_.Context);
  OnModal(QStringLiteral("QMessageBox"), [&](QWidget* window) {
    main_shown_during_box = form.isVisible();
    auto* message = static_cast<QMessageBox*>(window);
    box->Seen = true;
    box->Text = message->text();
    box->Title = message->windowTitle();
    box->Icon = message->icon();
    box->Buttons = static_cast<int>(message->standardButtons());
    message->button(QMessageBox::Ok)->click();
  });
  EXPECT_FALSE(form.Build(folder_.ProgramPath(), nullptr));
  ASSERT_TRUE(box->Seen);
  EXPECT_FALSE(main_shown_during_box);
  EXPECT_EQ(box->Text, QStringLiteral("Ошибка: не найдено ни одной базы!"));
  EXPECT_EQ(box->Title, QStringLiteral("pestrel"));
  EXPECT_EQ(box->Icon, QMessageBox::Critical);
  EXPECT_EQ(box->Buttons, static_cast<int>(QMessageBox::Ok));
  EXPECT_FALSE(form.isVisible());
}

TEST_F(MainWindow, LoadFailureSaysSoShowsTheEmptyBaseThenEndsTheProgram) {
  folder_.Add({"23_gone", "Пропавшая", "", {"a", "b", "c"}});
  Start();
  ASSERT_TRUE(QFile::remove(folder_.BaseFile("23_gone")));
  QSignalSpy finished(main_.get(), &QDialog::finished);
  auto box = std::make_shared<ui_test::TSeenBox>();
  ui_test::AcceptNextMessageBox(box);
  bool viewer_seen = false;
  OnModal(QStringLiteral("ViewerForm"), [&](QWidget* window) {
    auto& viewer = *static_cast<TViewerForm*>(window);
    viewer_seen = true;
    EXPECT_TRUE(box->Seen) << "the message comes before the viewer";
    EXPECT_EQ(viewer.Logic()->Reading().Count(), 0);
    EXPECT_TRUE(PageText(viewer.Html()).contains(QStringLiteral("Пропавшая")));
    EXPECT_FALSE(viewer.SoftKeys()->RightButton()->isVisible());
    EXPECT_TRUE(main_->isVisible()) << "the main window closes only after the viewer";
    viewer.DoneButton()->click();
  });
  main_->OpenBase();
  EXPECT_TRUE(viewer_seen);
  EXPECT_EQ(box->Text, QStringLiteral("Ошибка загрузки базы!"));
  EXPECT_EQ(box->Detail, QStringLiteral("Файл базы не найден или не читается."));
  EXPECT_EQ(box->Title, QStringLiteral("pestrel"));
  EXPECT_EQ(box->Icon, QMessageBox::Critical);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !main_->isVisible(); }));
  EXPECT_EQ(finished.count(), 1);
}

TEST_F(MainWindow, ExitEntryClosesTheWindow) {
  folder_.Add({"23_a", "Первая", "", {"a1"}});
  Start();
  QSignalSpy finished(main_.get(), &QDialog::finished);
  main_->Menu()->actions().last()->trigger();
  EXPECT_TRUE(QTest::qWaitFor([this] { return !main_->isVisible(); }));
  EXPECT_EQ(finished.count(), 1);
}

// Ctrl+Q is "В&ыход", from the list, whether or not the window is the active one.
TEST_F(MainWindow, CtrlQIsTheExitEntry) {
  folder_.Add({"23_a", "Первая", "", {"a1"}});
  for (const bool active : {true, false}) {
    Start();
    QSignalSpy finished(main_.get(), &QDialog::finished);
    QSignalSpy chosen(main_->Menu()->actions().last(), &QAction::triggered);
    if (active) {
      QTest::keyClick(main_->BaseList(), Qt::Key_Q, Qt::ControlModifier);
    } else {
      QApplication::setActiveWindow(nullptr);
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
      QCoreApplication::sendEvent(main_->BaseList(), &press);
    }
    EXPECT_EQ(chosen.count(), 1) << "active " << active;
    EXPECT_TRUE(QTest::qWaitFor([this] { return !main_->isVisible(); }));
    EXPECT_EQ(finished.count(), 1);
  }
}

TEST_F(MainWindow, EscapeDoesNotEndTheProgram) {
  folder_.Add({"23_a", "Первая", "", {"a1"}});
  Start();
  QTest::keyClick(main_.get(), Qt::Key_Escape);
  QTest::keyClick(main_->BaseList(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_TRUE(main_->isVisible());
}

TEST_F(MainWindow, AboutWindow) {
  folder_.Add({"23_a", "Первая", "", {"a1"}});
  Start();
  harness_.State.Settings.NightMode = true;
  bool seen = false;
  OnModal(QStringLiteral("AboutForm"), [&seen](QWidget* window) {
    auto& about = *static_cast<TAboutForm*>(window);
    seen = true;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(about.VersionLabel()->text(), QStringLiteral("Version 0.84"));
    EXPECT_EQ(about.TitleLabel()->text(), QStringLiteral("Пестрел"));
    EXPECT_EQ(about.Logo()->pixmap().size(), QSize(40, 55));
    const QString page = PageText(about.Html());
    for (const char* line :
         {"© 2009 Пестрел", "Сборник анекдотов, приколов, конкурсов, поздравлений.",
          "Спасибо:", "всем, кто помогал в разработке и совершенствовании программы"}) {
      EXPECT_TRUE(page.contains(QString::fromUtf8(line))) << line;
    }
    // The viewer's night mode does not reach this page.
    EXPECT_FALSE(about.Html()->BodyTextColor().isValid());
    EXPECT_EQ(about.SoftKeys()->LeftButton()->text(), QStringLiteral("Ok"));
    // No empty button stands hidden beside it.
    EXPECT_EQ(about.SoftKeys()->RightButton(), nullptr);
    about.SoftKeys()->PressLeft();
  });
  main_->Menu()->actions().first()->trigger();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(QTest::qWaitFor([this] { return main_->isActiveWindow(); }));
  EXPECT_EQ(QApplication::focusWidget(), main_->BaseList());
}

TEST(AboutPage, HoldsTheFixedPartsInOrder) {
  const QString page = AboutPage(QStringLiteral("host.example"));
  EXPECT_TRUE(page.startsWith(QStringLiteral("<html><body><center>")));
  EXPECT_TRUE(page.endsWith(QStringLiteral(
      "всем, кто помогал в разработке и совершенствовании программы</body></html>")));
  const qsizetype italic = page.indexOf(
      QStringLiteral("</center><i>Сборник анекдотов, приколов, конкурсов, поздравлений.</i><br>"));
  const qsizetype thanks = page.indexOf(QStringLiteral("<b>Спасибо:</b><br>"));
  ASSERT_GT(italic, 0);
  EXPECT_GT(thanks, italic);
  EXPECT_EQ(page.mid(thanks).count(QStringLiteral(";<br>")), 3);
  EXPECT_TRUE(page.contains(QStringLiteral("http://host.example/")));
  EXPECT_EQ(VersionText(), QStringLiteral("Version 0.84"));
}

TEST(UpdateWindow, ShowsTheLocalPageThenTheServersPage) {
  TTestServer server(TTestServer::Response(200, "text/html; charset=utf-8",
                                           "<html><body>Доступна версия 0.90</body></html>"));
  TUpdateForm update(nullptr, server.Host());
  QSignalSpy shown(update.Html(), &THtmlView::NavigationShown);
  const QString local = PageText(update.Html());
  EXPECT_TRUE(local.startsWith(QStringLiteral(
      "Сейчас будет произведена попытка подключиться к интернету и проверить обновления...")));
  EXPECT_TRUE(local.endsWith(QStringLiteral("можно вручную на сайте ") + server.Host() + "."))
      << local.toStdString();
  EXPECT_TRUE(update.Html()->Navigation().Running());
  ASSERT_TRUE(shown.wait(kNetworkWaitMs));
  EXPECT_EQ(PageText(update.Html()), QStringLiteral("Доступна версия 0.90"));
  ASSERT_EQ(server.Requests.size(), 1);
  EXPECT_EQ(server.Requests[0],
            QByteArray("GET /check.php?id=23feb&base=20090218&app=084 HTTP/1.1"));
}

struct TUpdateFailureRow {
  const char* Name;
  // The update server's answer to the check; empty: silent. Unused for "refused".
  QByteArray Answer;
  const char* Reason;
};

class UpdateWindowFailure : public ::testing::TestWithParam<TUpdateFailureRow> {};

// A check that cannot be answered says why, then where to look by hand.
TEST_P(UpdateWindowFailure, SaysWhyAndWhereToLookByHand) {
  const TUpdateFailureRow& row = GetParam();
  const bool refused = std::string_view(row.Name) == "refused";
  TTestServer server(row.Answer);
  const QString host =
      refused ? QStringLiteral("127.0.0.1:%1").arg(ui_test::ClosedPort()) : server.Host();
  TUpdateForm update(nullptr, host);
  // Short for the test; the window's own limit is kNavigateTimeoutMs.
  update.Html()->Navigation().SetTimeout(300);
  QSignalSpy failed(update.Html(), &THtmlView::NavigationFailed);
  ASSERT_TRUE(failed.wait(kNetworkWaitMs));
  const QString page = PageText(update.Html());
  EXPECT_TRUE(page.startsWith(QStringLiteral("Не удалось подключиться к серверу обновлений: ") +
                              QString::fromUtf8(row.Reason) + "."))
      << page.toStdString();
  EXPECT_TRUE(page.endsWith(
      QStringLiteral("Также проверить наличие новой версии можно вручную на сайте ") + host + "."))
      << page.toStdString();
  EXPECT_FALSE(update.Html()->Navigation().Running());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UpdateWindowFailure,
    ::testing::Values(
        TUpdateFailureRow{"refused", {}, "соединение отклонено"},
        TUpdateFailureRow{"timed_out", {}, "время ожидания истекло"},
        TUpdateFailureRow{"error_status",
                          TTestServer::Response(404, "text/html", "<html>Нет</html>"),
                          "сервер ответил ошибкой 404"},
        TUpdateFailureRow{
            "too_large",
            TTestServer::Response(200, "text/html", QByteArray(kNavigateMaxBytes + 1, 'a')),
            "ответ слишком велик"},
        TUpdateFailureRow{"not_a_page", TTestServer::Response(200, "image/png", "png"),
                          "ответ не является страницей"},
        TUpdateFailureRow{"redirected_elsewhere",
                          TTestServer::Redirect(QStringLiteral("http://127.0.0.1:1/check.php")),
                          "сервер перенаправил запрос на другой адрес"}),
    testing::TRowName());

TEST(UpdateHost, TakenFromTheEnvironmentWhenPlain) {
  const QByteArray saved = qgetenv("PESTREL_UPDATE_HOST");
  struct TRow {
    const char* Value;     // nullptr: unset
    const char* Expected;  // nullptr: the build's own host
  };
  for (const TRow row :
       {TRow{nullptr, nullptr}, TRow{"", nullptr}, TRow{"mirror.example", "mirror.example"},
        TRow{" 127.0.0.1:8080 ", "127.0.0.1:8080"}, TRow{"[::1]:80", "[::1]:80"},
        TRow{"evil.example/x?y", nullptr}, TRow{"a b", nullptr}, TRow{"host:port", nullptr},
        TRow{"<b>", nullptr}}) {
    if (row.Value) {
      qputenv("PESTREL_UPDATE_HOST", row.Value);
    } else {
      qunsetenv("PESTREL_UPDATE_HOST");
    }
    const QString expected = row.Expected ? QString::fromLatin1(row.Expected)
                                          : QStringLiteral(PESTREL_UPDATE_HOST_DEFAULT);
    EXPECT_EQ(DefaultUpdateHost(), expected) << (row.Value ? row.Value : "(unset)");
  }
  if (saved.isNull()) {
    qunsetenv("PESTREL_UPDATE_HOST");
  } else {
    qputenv("PESTREL_UPDATE_HOST", saved);
  }
}

TEST_F(MainWindow, UpdateWindowAsksAgainAtEveryOpeningAndEndsWithOk) {
  folder_.Add({"23_a", "Первая", "", {"a1"}});
  TTestServer server(
      TTestServer::Response(200, "text/html", "<html><body>Версия актуальна</body></html>"));
  harness_.Context.UpdateHost = server.Host();
  Start();
  for (int opening = 1; opening <= 2; ++opening) {
    bool seen = false;
    OnModal(QStringLiteral("UpdateForm"), [&](QWidget* window) {
      auto& update = *static_cast<TUpdateForm*>(window);
      seen = true;
      EXPECT_EQ(update.windowTitle(), QStringLiteral("Обновление"));
      EXPECT_TRUE(QTest::qWaitFor(
          [&update] { return PageText(update.Html()) == QStringLiteral("Версия актуальна"); },
          kNetworkWaitMs));
      // The window's own close handler refuses; during the display a close request ends it.
      if (opening == 1) {
        update.SoftKeys()->PressLeft();
      } else {
        update.close();
      }
    });
    main_->Menu()->actions().at(3)->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(server.Requests.size(), opening);
  }
}

TEST(UpdateWindow, OwnCloseHandlerRefusesAndEndsWithOne) {
  TUpdateForm update(nullptr, QStringLiteral("127.0.0.1:%1").arg(ui_test::ClosedPort()));
  update.show();
  EXPECT_FALSE(update.close());
  EXPECT_EQ(update.result(), 1);
}

TEST(UpdateAddress, IsTheFixedCheckOnTheHost) {
  EXPECT_EQ(UpdateAddress(QStringLiteral("update.example")),
            QStringLiteral("http://update.example/check.php?id=23feb&base=20090218&app=084"));
  EXPECT_EQ(UpdateLocalPage(QStringLiteral("a<b")).count(QStringLiteral("a&lt;b")), 1);
}

}  // namespace
}  // namespace pestrel
