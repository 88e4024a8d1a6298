// The Qt platform layer: page area, modal display, soft keys, settings store, clipboard and
// message boxes.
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
#include <csignal>
#include <functional>
#include <new>

#include "platform/html_viewer.h"
#include "qt/form.h"
#include "qt/html_view.h"
#include "qt/services_qt.h"
#include "tests/ui/test_server.h"
#include "tests/ui/ui_fixtures.h"
#include "text/html_sanitize.h"

namespace pestrel {
namespace {

using ui_test::TTestServer;

constexpr int kNetworkWaitMs = 20000;  // hang guard only

void Show(THtmlView& view, const QString& page) {
  ShowPage(view, ToU16(page));
}

// The colour the first character of the page is drawn in.
QColor FirstTextColor(THtmlView& view) {
  QTextCursor cursor(view.document());
  cursor.movePosition(QTextCursor::NextCharacter);
  return cursor.charFormat().foreground().color();
}

TEST(HtmlView, PageIsLaidOutOnlyAtEndOfSource) {
  THtmlView view;
  Show(view, QStringLiteral("<html><body>Первая</body></html>"));
  view.Send(DTM_CLEAR, 0, 0, {});
  view.Send(DTM_ADDTEXTW, 0, 0, u"<html><body>Вто");
  view.Send(DTM_ADDTEXTW, 0, 0, u"рая</body></html>");
  EXPECT_EQ(view.toPlainText(), QStringLiteral("Первая"));
  view.Send(DTM_ENDOFSOURCE, 0, 0, {});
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
  ASSERT_EQ(FirstTextColor(view), QColor(0, 255, 0));
  Show(view, QString::fromUtf8(row.Page));
  EXPECT_EQ(view.BodyTextColor(), row.Expected);
  const QColor expected =
      row.Expected.isValid() ? row.Expected : view.palette().color(QPalette::Text);
  EXPECT_EQ(FirstTextColor(view), expected);
}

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
    ui_test::TByName());

TEST(HtmlView, NightPageIsDrawnGreenOnBlack) {
  THtmlView view;
  view.resize(200, 100);
  Show(view,
       QStringLiteral("<html><body bgcolor=\"black\" text=#00FF00>ЖЖЖЖЖЖ ЖЖЖЖЖЖ</html></body>"));
  const QImage image = view.grab().toImage();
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
  view.show();
  Show(view, QStringLiteral("<html><body>") + QString(60, QChar(u'ш')) + " " +
                 QString(60, QChar(u'щ')) + "</body></html>");
  const QString text = view.toPlainText();
  qreal previous_height = 0;
  for (const TZoomRow row :
       {TZoomRow{0, 0}, TZoomRow{1, 1}, TZoomRow{2, 2}, TZoomRow{3, 3}, TZoomRow{4, 4}}) {
    SetZoomLevel(view, row.Step);
    EXPECT_EQ(view.ZoomStep(), row.Expected);
    EXPECT_EQ(view.font().pixelSize(), kZoomPixelSizes[row.Expected]);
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
  EXPECT_FALSE(view.toHtml().contains(QStringLiteral("passwd")));
  EXPECT_FALSE(view.toHtml().contains(QStringLiteral("p.png")));
  QTextCursor link = view.document()->find(QStringLiteral("ссылка"));
  ASSERT_FALSE(link.isNull());
  const QPoint at = view.cursorRect(link).center() - QPoint(8, 0);
  EXPECT_TRUE(view.anchorAt(at).isEmpty());
  QSignalSpy clicked(&view, &QTextBrowser::anchorClicked);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
  QCoreApplication::processEvents();
  EXPECT_EQ(clicked.count(), 0);
  EXPECT_TRUE(view.source().isEmpty());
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
  for (int i = 0; i < row.Depth; ++i) page += QStringLiteral("<table border=1><tr><td>");
  page += QStringLiteral("самое дно");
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
                         ui_test::TByName());

TEST(HtmlView, ContextMenuOnlyWhenEnabled) {
  THtmlView view;
  view.resize(200, 100);
  view.show();
  Show(view, QStringLiteral("<html><body>Текст</body></html>"));
  auto popup_after_request = [&view] {
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              view.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(view.viewport(), &request);
    QWidget* menu = QApplication::activePopupWidget();
    if (menu) menu->close();
    return menu != nullptr;
  };
  EXPECT_FALSE(popup_after_request());
  EnableContextMenu(view);
  EXPECT_TRUE(popup_after_request());
}

using TFailure = THtmlView::TFailure;

struct TNavigateRow {
  const char* Name;
  QByteArray Answer;
  bool Replaces;
  const char* Shown;  // substring of the page shown afterwards
  TFailure Reason = TFailure::NetworkError;
  int Status = 0;
};

class Navigate : public ::testing::TestWithParam<TNavigateRow> {};

TEST_P(Navigate, ReplacesThePageOnlyOnSuccess) {
  const TNavigateRow& row = GetParam();
  TTestServer server(row.Answer);
  THtmlView view;
  Show(view, QStringLiteral("<html><body>Местная страница</body></html>"));
  QSignalSpy shown(&view, &THtmlView::NavigationShown);
  QSignalSpy failed(&view, &THtmlView::NavigationFailed);
  view.Send(DTM_NAVIGATE, kNavigateFlags, 0,
            ToU16(QStringLiteral("http://%1/check.php?id=1").arg(server.Host())));
  ASSERT_TRUE((row.Replaces ? shown : failed).wait(kNetworkWaitMs));
  EXPECT_EQ(shown.count(), row.Replaces ? 1 : 0);
  ASSERT_EQ(failed.count(), row.Replaces ? 0 : 1);
  if (!row.Replaces) {
    EXPECT_EQ(failed[0][0].value<TFailure>(), row.Reason);
    EXPECT_EQ(failed[0][1].toInt(), row.Status);
  }
  EXPECT_TRUE(view.toPlainText().contains(QString::fromUtf8(row.Shown)))
      << view.toPlainText().toStdString();
  // Qt asks once more after an answer that is not HTTP; always the same request.
  ASSERT_GE(server.Requests.size(), 1);
  for (const QByteArray& request : server.Requests) {
    EXPECT_EQ(request, QByteArray("GET /check.php?id=1 HTTP/1.1"));
  }
}

QByteArray Cp1251Bytes(const char* utf8) {
  const std::string bytes = ui_test::Cp(utf8);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Navigate,
    ::testing::Values(
        TNavigateRow{"utf8",
                     TTestServer::Response(200, "text/html; charset=utf-8",
                                           "<html><body>Новая версия 0.90</body></html>"),
                     true, "Новая версия 0.90"},
        TNavigateRow{
            "cp1251_header",
            TTestServer::Response(200, "text/html; charset=windows-1251",
                                  Cp1251Bytes("<html><body>Ваша версия последняя</body></html>")),
            true, "Ваша версия последняя"},
        TNavigateRow{
            "cp1251_meta",
            TTestServer::Response(200, "text/html",
                                  Cp1251Bytes("<html><head><meta http-equiv=\"Content-Type\" "
                                              "content=\"text/html; charset=windows-1251\"></head>"
                                              "<body>Обновлений нет</body></html>")),
            true, "Обновлений нет"},
        TNavigateRow{"no_charset_cp1251",
                     TTestServer::Response(200, "", Cp1251Bytes("<html><body>Ёлка</body></html>")),
                     true, "Ёлка"},
        TNavigateRow{"plain_text",
                     TTestServer::Response(200, "text/plain; charset=utf-8",
                                           "Версия 0.90\n<b>не жирный</b>"),
                     true, "Версия 0.90\n<b>не жирный</b>"},
        TNavigateRow{
            "scripts_never_run",
            TTestServer::Response(200, "text/html; charset=utf-8",
                                  "<html><head><script>document.write('ЗЛО')</script></head>"
                                  "<body>Только текст</body></html>"),
            true, "Только текст"},
        TNavigateRow{"not_found", TTestServer::Response(404, "text/html", "<html>Нет</html>"),
                     false, "Местная страница", TFailure::ErrorStatus, 404},
        TNavigateRow{"server_error", TTestServer::Response(500, "text/html", "oops"), false,
                     "Местная страница", TFailure::ErrorStatus, 500},
        TNavigateRow{"not_a_page",
                     TTestServer::Response(200, "application/octet-stream",
                                           "\x7f"
                                           "ELF"),
                     false, "Местная страница", TFailure::NotAPage},
        TNavigateRow{
            "too_big_announced",
            TTestServer::Response(200, "text/html", QByteArray(kNavigateMaxBytes + 10, 'a')), false,
            "Местная страница", TFailure::TooLarge},
        TNavigateRow{"too_big_unannounced",
                     "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" +
                         QByteArray(kNavigateMaxBytes + 10, 'a'),
                     false, "Местная страница", TFailure::TooLarge},
        TNavigateRow{"redirect_to_a_file",
                     TTestServer::Redirect(QStringLiteral("file:///etc/passwd")), false,
                     "Местная страница", TFailure::RedirectRefused},
        TNavigateRow{"garbage", QByteArray("not http at all\r\n\r\n"), false, "Местная страница",
                     TFailure::NetworkError}),
    ui_test::TByName());

// A server that streams a page far beyond the cap is cut off once the cap is passed, not
// read to its end first.
TEST(HtmlView, EndlessAnswerIsCutOffAtTheCap) {
  constexpr qint64 kHundredMegabytes = 100 * 1024 * 1024;
  ui_test::TStreamingServer server(kHundredMegabytes);
  THtmlView view;
  Show(view, QStringLiteral("<html><body>Местная</body></html>"));
  QSignalSpy failed(&view, &THtmlView::NavigationFailed);
  view.Send(DTM_NAVIGATE, kNavigateFlags, 0,
            ToU16(QStringLiteral("http://%1/check.php").arg(server.Host())));
  ASSERT_TRUE(failed.wait(kNetworkWaitMs));
  EXPECT_EQ(failed[0][0].value<TFailure>(), TFailure::TooLarge);
  ASSERT_TRUE(QTest::qWaitFor([&server] { return server.ClientClosed; }, kNetworkWaitMs));
  EXPECT_GT(server.Sent, kNavigateMaxBytes);
  EXPECT_LT(server.Sent, 4 * 1024 * 1024);
  EXPECT_EQ(view.toPlainText(), QStringLiteral("Местная"));
  RecordProperty("bytes_sent", static_cast<int>(server.Sent));
  std::printf("endless answer: the server handed over %lld bytes before the view hung up\n",
              static_cast<long long>(server.Sent));
}

struct TRedirectRow {
  const char* Name;
  // Where the update server sends the request, given its own port and the other server's.
  std::function<QString(quint16 own, quint16 other)> Target;
  bool Followed;
};

class Redirect : public ::testing::TestWithParam<TRedirectRow> {};

TEST_P(Redirect, IsFollowedOnlyOnTheSameServer) {
  const TRedirectRow& row = GetParam();
  TTestServer other(TTestServer::Response(200, "text/html", "<html><body>Чужая</body></html>"));
  quint16 own_port = 0;
  TTestServer server([&](const QByteArray& request) {
    if (request.startsWith("GET /check.php")) {
      return TTestServer::Redirect(row.Target(own_port, other.serverPort()));
    }
    return TTestServer::Response(200, "text/html", "<html><body>Своя</body></html>");
  });
  own_port = server.serverPort();
  THtmlView view;
  Show(view, QStringLiteral("<html><body>Местная</body></html>"));
  QSignalSpy shown(&view, &THtmlView::NavigationShown);
  QSignalSpy failed(&view, &THtmlView::NavigationFailed);
  view.Send(DTM_NAVIGATE, kNavigateFlags, 0,
            ToU16(QStringLiteral("http://%1/check.php").arg(server.Host())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() + failed.count() > 0; }, kNetworkWaitMs));
  if (row.Followed) {
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("Своя"));
  } else {
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].value<TFailure>(), TFailure::RedirectRefused);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("Местная"));
  }
  EXPECT_TRUE(other.Requests.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, Redirect,
    ::testing::Values(
        TRedirectRow{"same_server_other_path",
                     [](quint16 own, quint16) {
                       return QStringLiteral("http://127.0.0.1:%1/version.html").arg(own);
                     },
                     true},
        TRedirectRow{"relative", [](quint16, quint16) { return QStringLiteral("/version.html"); },
                     true},
        TRedirectRow{"other_port",
                     [](quint16, quint16 other) {
                       return QStringLiteral("http://127.0.0.1:%1/check.php").arg(other);
                     },
                     false},
        TRedirectRow{"other_host_name",
                     [](quint16 own, quint16) {
                       return QStringLiteral("http://localhost:%1/version.html").arg(own);
                     },
                     false}),
    ui_test::TByName());

struct TServerRow {
  const char* Name;
  const char* From;
  const char* To;
  bool Same;
};

TEST(HtmlView, SameServerMeansSchemeHostAndPort) {
  for (const TServerRow row : {
           TServerRow{"same", "http://a.example/x", "http://A.example/y", true},
           TServerRow{"upgrade_to_https", "http://a.example/x", "https://a.example/y", true},
           TServerRow{"explicit_default_port", "http://a.example/x", "http://a.example:80/", true},
           TServerRow{"other_host", "http://a.example/x", "http://b.example/x", false},
           TServerRow{"subdomain", "http://a.example/x", "http://evil.a.example/x", false},
           TServerRow{"other_port", "http://a.example/x", "http://a.example:8080/x", false},
           TServerRow{"https_to_http", "https://a.example/x", "http://a.example/x", false},
           TServerRow{"upgrade_from_other_port", "http://a.example:8080/", "https://a.example/",
                      false},
           TServerRow{"loopback", "http://a.example/x", "http://127.0.0.1/x", false},
           TServerRow{"file", "http://a.example/x", "file:///etc/passwd", false},
       }) {
    EXPECT_EQ(THtmlView::SameServer(QUrl(QString::fromLatin1(row.From)),
                                    QUrl(QString::fromLatin1(row.To))),
              row.Same)
        << row.Name;
  }
}

TEST(HtmlView, ScriptTextIsNotShown) {
  THtmlView view;
  Show(view, QStringLiteral("<html><head><script>document.write('ЗЛО')</script></head>"
                            "<body>Только текст</body></html>"));
  EXPECT_FALSE(view.toPlainText().contains(QStringLiteral("ЗЛО")));
}

TEST(HtmlView, NavigateRefusesAddressesOutsideTheWeb) {
  for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/x", "qrc:/pestrel.png",
                              "/etc/passwd", "http://", "javascript:alert(1)"}) {
    THtmlView view;
    Show(view, QStringLiteral("<html><body>Местная</body></html>"));
    QSignalSpy failed(&view, &THtmlView::NavigationFailed);
    view.Send(DTM_NAVIGATE, kNavigateFlags, 0, ToU16(QString::fromLatin1(address)));
    ASSERT_EQ(failed.count(), 1) << address;
    EXPECT_EQ(failed[0][0].value<TFailure>(), TFailure::BadAddress) << address;
    EXPECT_FALSE(view.Navigating()) << address;
    EXPECT_EQ(view.toPlainText(), QStringLiteral("Местная")) << address;
  }
}

TEST(HtmlView, UnreachableServerKeepsThePage) {
  THtmlView view;
  Show(view, QStringLiteral("<html><body>Местная</body></html>"));
  QSignalSpy failed(&view, &THtmlView::NavigationFailed);
  view.Send(DTM_NAVIGATE, kNavigateFlags, 0,
            ToU16(QStringLiteral("http://127.0.0.1:%1/check.php").arg(ui_test::ClosedPort())));
  ASSERT_TRUE(failed.wait(kNetworkWaitMs));
  EXPECT_EQ(failed[0][0].value<TFailure>(), TFailure::Refused);
  EXPECT_EQ(view.toPlainText(), QStringLiteral("Местная"));
}

TEST(HtmlView, SilentServerTimesOut) {
  TTestServer silent([](const QByteArray&) { return QByteArray(); });
  THtmlView view;
  QSignalSpy failed(&view, &THtmlView::NavigationFailed);
  view.Send(DTM_NAVIGATE, kNavigateFlags, 0,
            ToU16(QStringLiteral("http://%1/check.php").arg(silent.Host())));
  // Shortened for a fetch already under way.
  view.SetNavigateTimeout(200);
  ASSERT_TRUE(failed.wait(kNetworkWaitMs));
  EXPECT_EQ(failed[0][0].value<TFailure>(), TFailure::TimedOut);
  EXPECT_FALSE(view.Navigating());
}

TEST(HtmlView, APageGivenLaterWinsOverAFetchUnderWay) {
  TTestServer server(TTestServer::Response(200, "text/html", "<html><body>Сервер</body></html>"));
  THtmlView view;
  QSignalSpy shown(&view, &THtmlView::NavigationShown);
  view.Send(DTM_NAVIGATE, kNavigateFlags, 0,
            ToU16(QStringLiteral("http://%1/").arg(server.Host())));
  Show(view, QStringLiteral("<html><body>Позже</body></html>"));
  EXPECT_FALSE(view.Navigating());
  QTest::qWait(300);
  EXPECT_EQ(shown.count(), 0);
  EXPECT_EQ(view.toPlainText(), QStringLiteral("Позже"));
}

// A form that counts the close requests reaching its own handler.
class TCountingForm : public TForm {
 public:
  TCountingForm() : TForm(nullptr, QStringLiteral("Проба")) {
    ok = new QAction(QStringLiteral("&Готово"), this);
    connect(ok, &QAction::triggered, this, [this] { done(1); });
    cancel = new QAction(QStringLiteral("Отмена"), this);
    connect(cancel, &QAction::triggered, this, [this] { done(2); });
    SoftKeys()->SetLeft(ok);
    SoftKeys()->SetRight(cancel);
  }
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
  QWidget previous;
  previous.setWindowTitle(QStringLiteral("previous"));
  previous.show();
  previous.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&previous));

  TCountingForm form;
  bool checked_inside = false;
  QTimer::singleShot(0, &form, [&] {
    checked_inside = true;
    EXPECT_EQ(QApplication::activeModalWidget(), &form);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_TRUE(form.DoneStrip()->isVisible());
    EXPECT_EQ(form.DoneButton()->text(), QStringLiteral("ok"));
    row.End(form);
    if (form.isVisible()) {
      ADD_FAILURE() << "the display did not end";
      form.done(-99);
    }
  });
  EXPECT_EQ(RunModal(form), row.Expected);
  EXPECT_TRUE(checked_inside);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.DoneStrip()->isVisible());
  EXPECT_EQ(form.own_close_calls, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &previous; }));
}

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
    ui_test::TByName());

TEST(ModalDisplay, OwnCloseHandlerRunsOutsideTheModalDisplay) {
  TCountingForm form;
  form.show();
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
  form.SoftKeys()->SetLeft(menu.menuAction());
  form.SoftKeys()->SetRight(&right);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

  EXPECT_EQ(form.SoftKeys()->LeftButton()->text(), QStringLiteral("Меню"));
  EXPECT_EQ(form.SoftKeys()->RightButton()->text(), QStringLiteral("Да&лее"));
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
  bool IsNumber;
  uint32_t Value;
};

class SettingsStoreValue : public ::testing::TestWithParam<TStoredRow> {};

TEST_P(SettingsStoreValue, ReadsOnlyWholeNumbersOf32Bits) {
  const TStoredRow& row = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Pestrel/pestrel.conf"));
  QDir().mkpath(dir.filePath(QStringLiteral("Pestrel")));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray("[General]\nFontSize=") + row.Text + "\n");
  file.close();
  TQtSettingsStore store(path);
  EXPECT_TRUE(store.KeyExists());
  EXPECT_TRUE(store.ValueExists("FontSize"));
  EXPECT_FALSE(store.ValueExists("NightMode"));
  uint32_t value = 12345;
  EXPECT_EQ(store.ReadDword("FontSize", value), row.IsNumber);
  if (row.IsNumber) {
    EXPECT_EQ(value, row.Value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsStoreValue,
    ::testing::Values(TStoredRow{"two", "2", true, 2}, TStoredRow{"zero", "0", true, 0},
                      TStoredRow{"leading_zero", "007", true, 7},
                      TStoredRow{"largest", "4294967295", true, 4294967295u},
                      TStoredRow{"minus_one", "-1", true, 0xFFFFFFFFu},
                      TStoredRow{"smallest", "-2147483648", true, 0x80000000u},
                      TStoredRow{"too_big", "4294967296", false, 0},
                      TStoredRow{"too_small", "-2147483649", false, 0},
                      TStoredRow{"word", "big", false, 0}, TStoredRow{"fraction", "1.5", false, 0},
                      TStoredRow{"empty", "", false, 0}, TStoredRow{"plus", "+3", false, 0},
                      TStoredRow{"hex", "0x10", false, 0}, TStoredRow{"list", "1,2", false, 0},
                      TStoredRow{"spaced", "1 2", false, 0}),
    ui_test::TByName());

TEST(SettingsStore, KeyExistsWithItsFileAndWritesLandOnDisk) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("deep/Pestrel/pestrel.conf"));
  TQtSettingsStore store(path);
  EXPECT_FALSE(store.KeyExists());
  EXPECT_FALSE(store.ValueExists("FontSize"));
  uint32_t value = 0;
  EXPECT_FALSE(store.ReadDword("FontSize", value));
  EXPECT_FALSE(store.WriteDword("FontSize", 3)) << "writing needs the key";
  ASSERT_TRUE(store.CreateKey());
  EXPECT_TRUE(store.KeyExists());
  EXPECT_TRUE(store.WriteDword("NightMode", 1));
  EXPECT_TRUE(store.WriteDword("FontSize", 4));
  EXPECT_TRUE(store.WriteDword("AntiMat", 0xFFFFFFFFu));
  store.CloseKey();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("NightMode=1")) << text.toStdString();
  EXPECT_TRUE(text.contains("FontSize=4")) << text.toStdString();
  EXPECT_TRUE(text.contains("AntiMat=4294967295")) << text.toStdString();
  TQtSettingsStore again(path);
  ASSERT_TRUE(again.ReadDword("AntiMat", value));
  EXPECT_EQ(static_cast<int32_t>(value), -1);
}

TEST(SettingsStore, DefaultFileFollowsXdgConfigHome) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", "/tmp/some/where");
  EXPECT_EQ(TQtSettingsStore::DefaultPath(),
            QStringLiteral("/tmp/some/where/Pestrel/pestrel.conf"));
  qputenv("XDG_CONFIG_HOME", "relative/ignored");
  EXPECT_EQ(TQtSettingsStore::DefaultPath(),
            QDir::homePath() + QStringLiteral("/.config/Pestrel/pestrel.conf"));
  qputenv("XDG_CONFIG_HOME", saved);
}

// A first save that fails (here: no byte may be written, as on a full disk) leaves no
// settings file at all; an empty one would read as a key without values from then on.
TEST(SettingsStore, AFailedFirstSaveLeavesNoFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Pestrel/pestrel.conf"));
  TQtSettingsStore store(path);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
  const bool created = store.CreateKey();
  store.WriteDword("NightMode", 1);
  store.WriteDword("FontSize", 4);
  store.WriteDword("AntiMat", 1);
  store.CloseKey();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(created) << "the folder can be written to";
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_FALSE(store.KeyExists());
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Pestrel")))
                  .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
      << "no temporary or lock file either";
}

TEST(SettingsStore, UnwritableFolderRefusesTheKey) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  TQtSettingsStore store(QStringLiteral("/proc/pestrel/pestrel.conf"));
  EXPECT_FALSE(store.CreateKey());
}

TEST(Clipboard, PutsAndEmptiesTheSystemClipboard) {
  TQtClipboard clipboard;
  EXPECT_FALSE(clipboard.SetUnicodeText(u"закрыт")) << "only an open clipboard takes text";
  ASSERT_TRUE(clipboard.Open());
  clipboard.Empty();
  EXPECT_TRUE(clipboard.SetUnicodeText(u"Тост за защитников!"));
  clipboard.Close();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Тост за защитников!"));
  ASSERT_TRUE(clipboard.Open());
  clipboard.Empty();
  clipboard.Close();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

struct TBoxRow {
  int32_t Icon;
  QMessageBox::Icon Expected;
};

TEST(MessageBox, TitledPestrelWithOkAndTheAskedIcon) {
  for (const TBoxRow row : {TBoxRow{kIconError, QMessageBox::Critical},
                            TBoxRow{kIconExclamation, QMessageBox::Warning}}) {
    auto seen = std::make_shared<ui_test::TSeenBox>();
    ui_test::AcceptNextMessageBox(seen);
    TQtMessageBox().Show(u"Ничего не найдено.", row.Icon);
    ASSERT_TRUE(seen->Seen);
    EXPECT_EQ(seen->Title, QStringLiteral("pestrel"));
    EXPECT_EQ(seen->Text, QStringLiteral("Ничего не найдено."));
    EXPECT_EQ(seen->Icon, row.Expected);
    EXPECT_EQ(seen->Buttons, static_cast<int>(QMessageBox::Ok));
  }
}

TEST(MessageBox, CarriesTheDetailAsItsInformativeText) {
  auto seen = std::make_shared<ui_test::TSeenBox>();
  ui_test::AcceptNextMessageBox(seen);
  TQtMessageBox().Show(u"Ошибка загрузки базы!", kIconError, u"Недостаточно памяти.");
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
  app->SetOutOfMemoryHandler([&reported] { ++reported; });
  for (const auto& thrower : std::vector<std::function<void()>>{
           [] { throw std::bad_alloc(); },
           [] { std::string().reserve(std::string().max_size() + 1); }}) {
    QTimer guard;  // hang guard only
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(5000);
    QTimer::singleShot(0, thrower);
    EXPECT_EQ(QCoreApplication::exec(), 1);
  }
  EXPECT_EQ(reported, 2);
  app->SetOutOfMemoryHandler({});
}

TEST(Platform, TypeIsOtherOnADesktop) {
  EXPECT_EQ(PlatformType(), 0);
}

TEST(Cursor, WaitThenArrow) {
  ShowWaitCursor();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ShowArrowCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace pestrel
