// The Qt adapter: page area, modal display, soft keys, settings store, clipboard and message
// boxes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <csignal>
#include <functional>
#include <new>

#include "platform/page_view.h"
#include "qt/form.h"
#include "qt/html_view.h"
#include "qt/services_qt.h"
#include "qt/strings.h"
#include "tests/support/environment.h"
#include "tests/ui/test_server.h"
#include "tests/ui/ui_fixtures.h"
#include "text/html_sanitize.h"

namespace pestrel {
namespace {

using ui_test::TTestServer;

constexpr int kNetworkWaitMs = 20000;  // hang guard only

// Goes through ShowPage rather than setting HTML on the widget, so each page passes through
// whatever ShowPage does to it before it is shown.
void Show(THtmlView& view, const QString& page) {
  ShowPage(view, ToU16(page));
}

// The colour the first character of the page is drawn in.
QColor FirstTextColor(THtmlView& view) {
  // A cursor's charFormat is that of the character before it, so the cursor steps past the first
  // character before asking.
  QTextCursor cursor(view.document());
  cursor.movePosition(QTextCursor::NextCharacter);
  return cursor.charFormat().foreground().color();
}

// Clear and the two AddText calls leave the first page in place. The pieces, split inside a word,
// are joined and shown only at EndOfSource.
TEST(HtmlView, PageIsLaidOutOnlyAtEndOfSource) {
  THtmlView view;
  Show(view, QStringLiteral("<html><body>Первая</body></html>"));
  view.Clear();
  view.AddText(u"<html><body>Вто");
  view.AddText(u"рая</body></html>");
  EXPECT_EQ(view.toPlainText(), QStringLiteral("Первая"));
  view.EndOfSource();
  EXPECT_EQ(view.toPlainText(), QStringLiteral("Вторая"));
}

struct TColourRow {
  const char* Name;
  const char* Page;
  QColor Expected;  // invalid: the view's own colour
};

class BodyTextColour : public ::testing::TestWithParam<TColourRow> {};

TEST_P(BodyTextColour, FollowsEachPage) {
  const TColourRow& row = GetParam();
  THtmlView view;
  // A night page first, so a page without a colour must clear it.
  Show(view, QStringLiteral("<html><body bgcolor=\"black\" text=#00FF00>x</html></body>"));
  // The night page must really colour its text. Otherwise the later check, that a page without a
  // colour clears it, would prove nothing.
  ASSERT_EQ(FirstTextColor(view), QColor(0, 255, 0));
  Show(view, QString::fromUtf8(row.Page));
  // The rows expect an invalid colour for every page without a usable text attribute. The drawn
  // colour must then be the palette's Text colour.
  EXPECT_EQ(view.BodyTextColor(), row.Expected);
  const QColor expected =
      row.Expected.isValid() ? row.Expected : view.palette().color(QPalette::Text);
  EXPECT_EQ(FirstTextColor(view), expected);
}

// "quoted" uses an uppercase tag and attribute with single quotes. "not a colour" puts style-sheet
// syntax in the attribute, which must yield no colour at all rather than reach the page's style.
INSTANTIATE_TEST_SUITE_P(
    Pages, BodyTextColour,
    ::testing::Values(
        TColourRow{"night", "<html><body bgcolor=\"black\" text=#00FF00>Ночь</html></body>",
                   QColor(0, 255, 0)},
        TColourRow{"quoted", "<html><BODY TEXT='red'>Красный</body></html>", QColor(Qt::red)},
        TColourRow{"day", "<html><body>День</html></body>", QColor()},
        TColourRow{"bgcolor only", "<html><body bgcolor=white>Фон</body></html>", QColor()},
        TColourRow{"not a colour", "<html><body text=\"x;}body{color:red\">Плохо</body></html>",
                   QColor()},
        TColourRow{"no body", "Просто текст", QColor()}),
    testing::TRowName());

TEST(HtmlView, NightPageIsDrawnGreenOnBlack) {
  THtmlView view;
  view.resize(200, 100);
  Show(view,
       QStringLiteral("<html><body bgcolor=\"black\" text=#00FF00>ЖЖЖЖЖЖ ЖЖЖЖЖЖ</html></body>"));
  const QImage image = view.grab().toImage();
  // The pixel three in from the bottom-right corner lies past the text and shows the background.
  // After that, at least 21 pixels must be clearly green: green over 200, red and blue under 60.
  EXPECT_EQ(QColor(image.pixel(image.width() - 3, image.height() - 3)), QColor(Qt::black));
  int green = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel(image.pixel(x, y));
      if (pixel.green() > 200 && pixel.red() < 60 && pixel.blue() < 60) ++green;
    }
  }
  EXPECT_GT(green, 20);
}

struct TZoomRow {
  int32_t Step;
  int Expected;
};

TEST(HtmlView, ZoomStepsAreAbsoluteSizesAndRelayoutTheShownPage) {
  THtmlView view;
  view.resize(300, 400);
  // Shown, so that grab lays the page out at the widget's real width.
  view.show();
  // Two 60-letter words make the laid-out height depend on the font size, so each step must give a
  // taller document than the one before.
  Show(view, QStringLiteral("<html><body>") + QString(60, QChar(u'ш')) + " " +
                 QString(60, QChar(u'щ')) + "</body></html>");
  const QString text = view.toPlainText();
  qreal previous_height = 0;
  for (const TZoomRow row :
       {TZoomRow{0, 0}, TZoomRow{1, 1}, TZoomRow{2, 2}, TZoomRow{3, 3}, TZoomRow{4, 4}}) {
    // Steps are absolute: step 2 sets kZoomPixelSizes[2] whatever the previous step was, and the
    // page already shown is laid out again.
    SetZoomLevel(view, row.Step);
    EXPECT_EQ(view.ZoomStep(), row.Expected);
    EXPECT_EQ(view.font().pixelSize(), kZoomPixelSizes[row.Expected]);
    // grab forces the new layout before the height is read.
    view.grab();
    const qreal height = view.document()->size().height();
    EXPECT_GT(height, previous_height) << "step " << row.Step;
    previous_height = height;
  }
  EXPECT_EQ(view.toPlainText(), text);
  // The size holds for the next page.
  Show(view, QStringLiteral("<html><body>Другая</body></html>"));
  EXPECT_EQ(view.font().pixelSize(), kZoomPixelSizes[4]);
  // Values outside the five steps take the nearest one.
  for (const TZoomRow row : {TZoomRow{-1, 0}, TZoomRow{7, 4}, TZoomRow{INT32_MIN, 0}}) {
    SetZoomLevel(view, row.Step);
    EXPECT_EQ(view.ZoomStep(), row.Expected) << "step " << row.Step;
  }
}

TEST(HtmlView, LinksAreNotLinksAndNothingIsLoaded) {
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("p.png"));
  // A real image file exists, so the check below shows it was not loaded, rather than merely
  // missing.
  QImage(8, 8, QImage::Format_RGB32).save(picture);
  THtmlView view;
  view.resize(300, 200);
  view.show();
  Show(view, QStringLiteral("<html><body><a href=\"file:///etc/passwd\">ссылка</a> <img src=\"") +
                 QUrl::fromLocalFile(picture).toString() + "\"></body></html>");
  view.grab();  // lays out and paints the page
  EXPECT_FALSE(view.document()
                   ->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture))
                   .isValid());
  // Both addresses are gone from the document's HTML, not only hidden from view.
  EXPECT_FALSE(view.toHtml().contains(QStringLiteral("passwd")));
  EXPECT_FALSE(view.toHtml().contains(QStringLiteral("p.png")));
  QTextCursor link = view.document()->find(QStringLiteral("ссылка"));
  ASSERT_FALSE(link.isNull());
  // find returns the word selected with the cursor at its end, so 8 px to the left lands inside
  // the word.
  const QPoint at = view.cursorRect(link).center() - QPoint(8, 0);
  EXPECT_TRUE(view.anchorAt(at).isEmpty());
  QSignalSpy clicked(&view, &QTextBrowser::anchorClicked);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
  QCoreApplication::processEvents();
  EXPECT_EQ(clicked.count(), 0);
  EXPECT_TRUE(view.source().isEmpty());
  // The image leaves nothing behind, while the space between the link and the image stays.
  EXPECT_EQ(view.toPlainText(), QStringLiteral("ссылка "));
}

struct TNestedRow {
  const char* Name;
  int Depth;
  int Words = 0;  // more text after the innermost one
};

class NestedTables : public ::testing::TestWithParam<TNestedRow> {};

// Unchecked, each level of nesting doubled the layout time (22 levels froze the window for
// half a minute) and 10 000 levels overflowed the stack. Shown here, the page must simply
// appear: the test's own time limit is the watchdog.
TEST_P(NestedTables, AreShownWithTheirText) {
  const TNestedRow& row = GetParam();
  QString page = QStringLiteral("<html><body>");
  // Each level opens a table whose only cell holds the next level.
  for (int i = 0; i < row.Depth; ++i) page += QStringLiteral("<table border=1><tr><td>");
  page += QStringLiteral("самое дно");
  // 17000 times " слово" is 102,000 characters, the 100 kb of text in the last row's name.
  for (int i = 0; i < row.Words; ++i) page += QStringLiteral(" слово");
  page += QStringLiteral(" конец");
  for (int i = 0; i < row.Depth; ++i) page += QStringLiteral("</td></tr></table>");
  page += QStringLiteral("</body></html>");
  THtmlView view;
  view.resize(360, 500);
  view.show();
  QElapsedTimer clock;
  clock.start();
  Show(view, page);
  view.grab();  // lays out and paints
  const qint64 elapsed = clock.elapsed();
  EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("самое дно")));
  EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("конец")));
  int deepest = 0;
  // Follows the last child frame at each level and counts the levels that have one, which is how
  // deep the tables still nest once shown. Every row, the 8-level one included, expects exactly
  // the sanitizer's cap.
  for (QTextFrame* frame = view.document()->rootFrame(); frame;) {
    QTextFrame* inner = nullptr;
    for (QTextFrame* child : frame->childFrames()) inner = child;
    if (inner) ++deepest;
    frame = inner;
  }
  EXPECT_EQ(deepest, kSanitizeMaxDepth);
  RecordProperty("shown_ms", static_cast<int>(elapsed));
  std::printf("nested tables, depth %d: shown in %lld ms\n", row.Depth,
              static_cast<long long>(elapsed));
}

INSTANTIATE_TEST_SUITE_P(Depths, NestedTables,
                         ::testing::Values(TNestedRow{"depth_22", 22}, TNestedRow{"depth_26", 26},
                                           TNestedRow{"depth_30", 30},
                                           TNestedRow{"depth_10000", 10000},
                                           TNestedRow{"depth_8_100_kb_of_text", 8, 17000}),
                         testing::TRowName());

TEST(HtmlView, ContextMenuOnlyWhenEnabled) {
  THtmlView view;
  view.resize(200, 100);
  view.show();
  Show(view, QStringLiteral("<html><body>Текст</body></html>"));
  // Sends the request straight to the viewport, then closes any popup it opened so the next call
  // starts with none.
  auto popup_after_request = [&view] {
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              view.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(view.viewport(), &request);
    QWidget* menu = QApplication::activePopupWidget();
    if (menu) menu->close();
    return menu != nullptr;
  };
  EXPECT_FALSE(popup_after_request());
  view.EnableContextMenu();
  EXPECT_TRUE(popup_after_request());
}

// The page area shows what a fetch brings and keeps its page when the fetch fails; the fetch
// itself is tested on its own (page_navigation_test.cpp).
TEST(HtmlView, NavigateShowsTheFetchedPageOrKeepsTheOneShown) {
  // Only /check.php succeeds; /missing takes the 404 branch, so the first Navigate must fail.
  TTestServer server([](const QByteArray& request) {
    if (request.startsWith("GET /check.php")) {
      return TTestServer::Response(200, "text/html; charset=utf-8",
                                   "<html><body>Новая версия 0.90</body></html>");
    }
    return TTestServer::Response(404, "text/html", "<html>Нет</html>");
  });
  THtmlView view;
  Show(view, QStringLiteral("<html><body>Местная страница</body></html>"));
  QSignalSpy shown(&view, &THtmlView::NavigationShown);
  QSignalSpy failed(&view, &THtmlView::NavigationFailed);
  view.Navigate(ToU16(QStringLiteral("http://%1/missing").arg(server.Host())));
  ASSERT_TRUE(failed.wait(kNetworkWaitMs));
  EXPECT_EQ(failed[0][0].value<THtmlView::TFailure>(), THtmlView::TFailure::ErrorStatus);
  // The failed fetch leaves the local page shown.
  EXPECT_EQ(view.toPlainText(), QStringLiteral("Местная страница"));
  view.Navigate(ToU16(QStringLiteral("http://%1/check.php?id=1").arg(server.Host())));
  ASSERT_TRUE(shown.wait(kNetworkWaitMs));
  EXPECT_EQ(view.toPlainText(), QStringLiteral("Новая версия 0.90"));
  EXPECT_FALSE(view.Navigation().Running());
}

TEST(HtmlView, ScriptTextIsNotShown) {
  THtmlView view;
  Show(view, QStringLiteral("<html><head><script>document.write('ЗЛО')</script></head>"
                            "<body>Только текст</body></html>"));
  EXPECT_FALSE(view.toPlainText().contains(QStringLiteral("ЗЛО")));
}

TEST(HtmlView, APageGivenLaterWinsOverAFetchUnderWay) {
  TTestServer server(TTestServer::Response(200, "text/html", "<html><body>Сервер</body></html>"));
  THtmlView view;
  QSignalSpy shown(&view, &THtmlView::NavigationShown);
  view.Navigate(ToU16(QStringLiteral("http://%1/").arg(server.Host())));
  // Showing a page while a fetch runs stops the fetch. Running is false at once, and 300 ms later
  // no NavigationShown has come and the later page is still shown.
  Show(view, QStringLiteral("<html><body>Позже</body></html>"));
  EXPECT_FALSE(view.Navigation().Running());
  QTest::qWait(300);
  EXPECT_EQ(shown.count(), 0);
  EXPECT_EQ(view.toPlainText(), QStringLiteral("Позже"));
}

// A form that counts the close requests reaching its own handler.
class TCountingForm : public TForm {
 public:
  TCountingForm() : TForm(nullptr, QStringLiteral("Проба")) {
    // done(1) and done(2) let RunModal's result tell the two soft keys apart.
    ok = new QAction(QStringLiteral("&Готово"), this);
    connect(ok, &QAction::triggered, this, [this] { done(1); });
    cancel = new QAction(QStringLiteral("Отмена"), this);
    connect(cancel, &QAction::triggered, this, [this] { done(2); });
    SoftKeys()->SetLeft(ok);
    SoftKeys()->SetRight(cancel);
  }
  // Counts calls of this form's closeEvent. The modal rows expect 0; the plain show-and-close test
  // expects 1.
  int own_close_calls = 0;
  QAction* ok;
  QAction* cancel;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++own_close_calls;
    event->accept();
  }
};

struct TModalRow {
  const char* Name;
  std::function<void(TCountingForm&)> End;
  int32_t Expected;
};

class ModalDisplay : public ::testing::TestWithParam<TModalRow> {};

TEST_P(ModalDisplay, ReturnsTheModalResultUnchanged) {
  const TModalRow& row = GetParam();
  // A window that is active before the modal one, so the test can check that activation returns to
  // it afterwards.
  QWidget previous;
  previous.setWindowTitle(QStringLiteral("previous"));
  previous.show();
  previous.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&previous));

  TCountingForm form;
  bool checked_inside = false;
  // Queued with delay 0, it runs only once RunModal's own event loop is turning, which is when the
  // form can be checked as the active modal widget.
  QTimer::singleShot(0, &form, [&] {
    checked_inside = true;
    EXPECT_EQ(QApplication::activeModalWidget(), &form);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_TRUE(form.DoneStrip()->isVisible());
    EXPECT_EQ(form.DoneButton()->text(), QStringLiteral("ok"));
    row.End(form);
    // If the row left the form open, done(-99) ends the display, so RunModal returns and the test
    // fails instead of hanging.
    if (form.isVisible()) {
      ADD_FAILURE() << "the display did not end";
      form.done(-99);
    }
  });
  EXPECT_EQ(RunModal(form), row.Expected);
  EXPECT_TRUE(checked_inside);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.DoneStrip()->isVisible());
  // Closing inside the modal display never reaches the form's own closeEvent.
  EXPECT_EQ(form.own_close_calls, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &previous; }));
}

// A close request or Escape gives -1. Return does nothing, and F2 presses the right soft key,
// cancel, for 2. After done(2), a later close keeps 2 as the result.
INSTANTIATE_TEST_SUITE_P(
    Endings, ModalDisplay,
    ::testing::Values(
        TModalRow{"DoneButton", [](TCountingForm& f) { f.DoneButton()->click(); }, 1},
        TModalRow{"CloseRequest", [](TCountingForm& f) { f.close(); }, -1},
        TModalRow{"Escape", [](TCountingForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, -1},
        TModalRow{"EnterDoesNothingThenF2",
                  [](TCountingForm& f) {
                    QTest::keyClick(&f, Qt::Key_Return);
                    EXPECT_TRUE(f.isVisible());
                    QTest::keyClick(&f, Qt::Key_F2);
                  },
                  2},
        TModalRow{"LeftSoftKey", [](TCountingForm& f) { f.SoftKeys()->LeftButton()->click(); }, 1},
        TModalRow{"DoneAfterResultSet",
                  [](TCountingForm& f) {
                    f.done(2);
                    f.close();
                  },
                  2}),
    testing::TRowName());

TEST(ModalDisplay, OwnCloseHandlerRunsOutsideTheModalDisplay) {
  TCountingForm form;
  form.show();
  // Shown without RunModal, close does reach the override, exactly once.
  form.close();
  EXPECT_EQ(form.own_close_calls, 1);
}

TEST(SoftKeys, FollowTheirEntriesAndTheFunctionKeys) {
  TForm form(nullptr, QStringLiteral("Проба"));
  QMenu menu(QStringLiteral("Меню"), &form);
  menu.addAction(QStringLiteral("В&ыход"));
  QAction right(QStringLiteral("Да&лее"), &form);
  int runs = 0;
  QObject::connect(&right, &QAction::triggered, [&runs] { ++runs; });
  // The left key takes the menu's own action, so its button shows the menu title and F1 opens the
  // menu.
  form.SoftKeys()->SetLeft(menu.menuAction());
  form.SoftKeys()->SetRight(&right);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

  EXPECT_EQ(form.SoftKeys()->LeftButton()->text(), QStringLiteral("Меню"));
  EXPECT_EQ(form.SoftKeys()->RightButton()->text(), QStringLiteral("Да&лее"));
  // F2 triggers the right action once. Hiding the action hides its button and disabling it stops
  // F2, so `runs` stays 1 through both.
  QTest::keyClick(&form, Qt::Key_F2);
  EXPECT_EQ(runs, 1);
  right.setVisible(false);
  EXPECT_FALSE(form.SoftKeys()->RightButton()->isVisible());
  QTest::keyClick(&form, Qt::Key_F2);
  EXPECT_EQ(runs, 1);
  right.setVisible(true);
  right.setEnabled(false);
  QTest::keyClick(&form, Qt::Key_F2);
  EXPECT_EQ(runs, 1);
  // Text changes on the action reach the button.
  right.setText(QStringLiteral("Открыть"));
  EXPECT_EQ(form.SoftKeys()->RightButton()->text(), QStringLiteral("Открыть"));

  EXPECT_FALSE(menu.isVisible());
  QTest::keyClick(&form, Qt::Key_F1);
  EXPECT_TRUE(QTest::qWaitFor([&menu] { return menu.isVisible(); }));
  // The popup opens above the bar, as a soft-key menu does.
  EXPECT_LE(menu.geometry().bottom(),
            form.SoftKeys()->LeftButton()->mapToGlobal(QPoint(0, 0)).y() + 1);
  menu.close();
}

struct TStoredRow {
  const char* Name;
  const char* Text;
  std::optional<int32_t> Number;  // nothing: stored, but not as a number
};

class SettingsStoreValue : public ::testing::TestWithParam<TStoredRow> {};

TEST_P(SettingsStoreValue, ReadsOnlyWholeNumbersOf32Bits) {
  const TStoredRow& row = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Pestrel/pestrel.conf"));
  QDir().mkpath(dir.filePath(QStringLiteral("Pestrel")));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A one-key INI file under [General], with the row's text written as it stands.
  file.write(QByteArray("[General]\nFontSize=") + row.Text + "\n");
  file.close();
  TQtSettingsStore store(path);
  // A key missing from the file reads as nothing at all. A key that is present but not a number
  // still reads, with an empty Number.
  EXPECT_FALSE(store.Read("NightMode")) << "a value the file does not hold";
  const std::optional<TStoredValue> stored = store.Read("FontSize");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Number, row.Number);
}

// Unsigned text up to 4294967295 (2^32 − 1) is taken as its 32-bit pattern, so it reads as −1;
// signed text goes down to −2147483648. One past either end, a plus sign, hex, fractions, lists
// and spaces all read as no number.
INSTANTIATE_TEST_SUITE_P(Texts, SettingsStoreValue,
                         ::testing::Values(TStoredRow{"two", "2", 2}, TStoredRow{"zero", "0", 0},
                                           TStoredRow{"leading_zero", "007", 7},
                                           TStoredRow{"largest", "4294967295", -1},
                                           TStoredRow{"minus_one", "-1", -1},
                                           TStoredRow{"smallest", "-2147483648", INT32_MIN},
                                           TStoredRow{"too_big", "4294967296", std::nullopt},
                                           TStoredRow{"too_small", "-2147483649", std::nullopt},
                                           TStoredRow{"word", "big", std::nullopt},
                                           TStoredRow{"fraction", "1.5", std::nullopt},
                                           TStoredRow{"empty", "", std::nullopt},
                                           TStoredRow{"plus", "+3", std::nullopt},
                                           TStoredRow{"hex", "0x10", std::nullopt},
                                           TStoredRow{"list", "1,2", std::nullopt},
                                           TStoredRow{"spaced", "1 2", std::nullopt}),
                         testing::TRowName());

TEST(SettingsStore, NothingIsStoredBeforeItsFileAndOneWriteMakesIt) {
  QTemporaryDir dir;
  // Two folders that do not exist yet; one Write creates them along with the file.
  const QString path = dir.filePath(QStringLiteral("deep/Pestrel/pestrel.conf"));
  TQtSettingsStore store(path);
  // Before any write, a key reads as nothing, not as zero.
  EXPECT_FALSE(store.Read("FontSize"));
  const TSettingsValue values[] = {{"NightMode", 1}, {"FontSize", 4}, {"AntiMat", -1}};
  ASSERT_TRUE(store.Write(values));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("NightMode=1")) << text.toStdString();
  EXPECT_TRUE(text.contains("FontSize=4")) << text.toStdString();
  // −1 is written as 4294967295, the same 32 bits read as unsigned, and reads back as −1.
  EXPECT_TRUE(text.contains("AntiMat=4294967295")) << text.toStdString();
  // A second store on the same path reads what the first one wrote.
  TQtSettingsStore again(path);
  const std::optional<TStoredValue> anti_mat = again.Read("AntiMat");
  ASSERT_TRUE(anti_mat);
  EXPECT_EQ(anti_mat->Number, -1);

  // A later write changes its own values and keeps the others.
  const TSettingsValue size[] = {{"FontSize", 0}};
  ASSERT_TRUE(again.Write(size));
  EXPECT_EQ(again.Read("FontSize")->Number, 0);
  EXPECT_EQ(again.Read("NightMode")->Number, 1);
}

TEST(SettingsStore, DefaultFileFollowsXdgConfigHome) {
  // Saved and put back at the end, so later tests see the environment they started with.
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", "/tmp/some/where");
  EXPECT_EQ(TQtSettingsStore::DefaultPath(),
            QStringLiteral("/tmp/some/where/Pestrel/pestrel.conf"));
  // A relative XDG_CONFIG_HOME is not used; the path falls back to .config under the home folder.
  qputenv("XDG_CONFIG_HOME", "relative/ignored");
  EXPECT_EQ(TQtSettingsStore::DefaultPath(),
            QDir::homePath() + QStringLiteral("/.config/Pestrel/pestrel.conf"));
  qputenv("XDG_CONFIG_HOME", saved);
}

// A first save that fails (here: no byte may be written, as on a full disk) leaves no
// settings file at all, and says so.
TEST(SettingsStore, AFailedFirstSaveLeavesNoFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Pestrel/pestrel.conf"));
  TQtSettingsStore store(path);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // A file-size limit of 0 makes the kernel refuse every written byte. The SIGXFSZ that refusal
  // raises would end the test process, so the signal is ignored meanwhile.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
  const TSettingsValue values[] = {{"NightMode", 1}, {"FontSize", 4}, {"AntiMat", 1}};
  const bool written = store.Write(values);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_FALSE(QFileInfo::exists(path));
  // Read still finds nothing, so the failed write left no values behind.
  EXPECT_FALSE(store.Read("NightMode"));
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Pestrel")))
                  .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
      << "no temporary or lock file either";
}

// A settings file past the limit (an 85 MB one took 17.8 s and 716 MB to open a base) is
// neither read nor written over, with one line on stderr; one just within it is read.
TEST(SettingsStore, AFileOverTheLimitIsNeitherReadNorWritten) {
  QTemporaryDir home;
  // Points XDG_CONFIG_HOME at the temporary folder, so DefaultPath and the default-built store
  // below both land there.
  const testing::TEnvironment config("XDG_CONFIG_HOME", home.path().toStdString());
  const QString path = TQtSettingsStore::DefaultPath();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  const QByteArray values = "[General]\nFontSize=3\nNightMode=0\n";
  // Each comment line is exactly 100 bytes: "; ", 97 letters and a newline.
  const QByteArray comment = "; " + QByteArray(97, 'x') + "\n";
  for (const qint64 size : {kSettingsMaxBytes, kSettingsMaxBytes + 1}) {
    SCOPED_TRACE(size);
    QByteArray text = values;
    while (text.size() + comment.size() <= size) text += comment;
    text += QByteArray(size - text.size() - 1, ';') + "\n";
    ASSERT_EQ(text.size(), size);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), size);
    file.close();

    // Built after the file is in place and with the default path, so it opens this very file.
    TQtSettingsStore store;
    ::testing::internal::CaptureStderr();
    const std::optional<TStoredValue> font = store.Read("FontSize");
    const std::optional<TStoredValue> night = store.Read("NightMode");
    const TSettingsValue changed[] = {{"FontSize", 1}};
    const bool written = store.Write(changed);
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    // At exactly the limit everything works silently. One byte more, both reads give nothing, the
    // write is refused without touching the file, and exactly one stderr line names the path.
    if (size <= kSettingsMaxBytes) {
      ASSERT_TRUE(font && night);
      EXPECT_EQ(font->Number, 3);
      EXPECT_EQ(night->Number, 0);
      EXPECT_TRUE(written);
      EXPECT_EQ(store.Read("FontSize")->Number, 1);
      EXPECT_EQ(warnings, "");
    } else {
      EXPECT_FALSE(font);
      EXPECT_FALSE(night);
      EXPECT_FALSE(written);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), text) << "the user's file is left as it was";
      EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
      EXPECT_NE(warnings.find(QFile::encodeName(path).toStdString()), std::string::npos);
    }
  }
}

TEST(SettingsStore, UnwritableFolderIsNotWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  // Nothing can be created under /proc by an ordinary user, so the write cannot make its folder.
  TQtSettingsStore store(QStringLiteral("/proc/pestrel/pestrel.conf"));
  const TSettingsValue values[] = {{"NightMode", 1}};
  EXPECT_FALSE(store.Write(values));
}

TEST(Clipboard, PutsAndEmptiesTheSystemClipboard) {
  TQtClipboard clipboard;
  EXPECT_TRUE(clipboard.SetText(u"Тост за защитников!"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Тост за защитников!"));
  // An empty text still counts as set, and it leaves the clipboard empty.
  EXPECT_TRUE(clipboard.SetText(u""));
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

struct TBoxRow {
  TMessageIcon Icon;
  QMessageBox::Icon Expected;
};

TEST(MessageBox, TitledPestrelWithOkAndTheAskedIcon) {
  for (const TBoxRow row : {TBoxRow{TMessageIcon::Error, QMessageBox::Critical},
                            TBoxRow{TMessageIcon::Exclamation, QMessageBox::Warning},
                            TBoxRow{TMessageIcon::Information, QMessageBox::Information}}) {
    auto seen = std::make_shared<ui_test::TSeenBox>();
    // The next message box is recorded in `seen` and accepted, so Show returns instead of waiting
    // for a click.
    ui_test::AcceptNextMessageBox(seen);
    TQtMessageBox().Show(u"Ничего не найдено.", row.Icon);
    ASSERT_TRUE(seen->Seen);
    EXPECT_EQ(seen->Title, QStringLiteral("pestrel"));
    EXPECT_EQ(seen->Text, QStringLiteral("Ничего не найдено."));
    EXPECT_EQ(seen->Icon, row.Expected);
    // Ok is the only button.
    EXPECT_EQ(seen->Buttons, static_cast<int>(QMessageBox::Ok));
  }
}

TEST(MessageBox, CarriesTheDetailAsItsInformativeText) {
  auto seen = std::make_shared<ui_test::TSeenBox>();
  ui_test::AcceptNextMessageBox(seen);
  // The third argument becomes the box's informative text, shown apart from the main text.
  TQtMessageBox().Show(u"Ошибка загрузки базы!", TMessageIcon::Error, u"Недостаточно памяти.");
  ASSERT_TRUE(seen->Seen);
  EXPECT_EQ(seen->Text, QStringLiteral("Ошибка загрузки базы!"));
  EXPECT_EQ(seen->Detail, QStringLiteral("Недостаточно памяти."));
}

// A std::bad_alloc thrown inside an event handler ended the reader through std::terminate.
// Now it reaches the application's handler, and the program's event loop ends with 1.
TEST(Application, RunningOutOfMemoryInAHandlerEndsTheLoopWithOne) {
  auto* app = dynamic_cast<TApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  int reported = 0;
  // Counts each call, so each of the two throwers must reach the handler once.
  app->SetOutOfMemoryHandler([&reported] { ++reported; });
  for (const auto& thrower : std::vector<std::function<void()>>{
           [] { throw std::bad_alloc(); },
           [] { std::string().reserve(std::string().max_size() + 1); }}) {
    QTimer guard;  // hang guard only
    guard.setSingleShot(true);
    // If the loop is still running after 5 s, it ends with 2, which the check below tells apart
    // from the 1 the handler path gives.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(5000);
    // Runs the thrower as an event handler once exec has started.
    QTimer::singleShot(0, thrower);
    // exec is entered afresh for each thrower; ending with 1 means the exception reached the
    // application and ended only the loop.
    EXPECT_EQ(QCoreApplication::exec(), 1);
  }
  EXPECT_EQ(reported, 2);
  // Cleared so that no later event calls a handler that captured this test's local counter.
  app->SetOutOfMemoryHandler({});
}

TEST(Platform, TypeIsOtherOnADesktop) {
  EXPECT_EQ(PlatformType(), 0);
}

TEST(Cursor, WaitThenArrow) {
  ShowWaitCursor();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // ShowArrowCursor removes the override rather than setting an arrow one, so no override remains.
  ShowArrowCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace pestrel
