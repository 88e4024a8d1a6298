// Fetching a page for the page area, without a widget: the answers it takes, the limits, the
// redirects it follows, against servers on loopback.
#include <gtest/gtest.h>

#include <zlib.h>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <functional>

#include "qt/page_navigation.h"
#include "tests/support/cp1251.h"
#include "tests/support/rows.h"
#include "tests/ui/test_server.h"

namespace pestrel {
namespace {

using ui_test::TTestServer;

constexpr int kNetworkWaitMs = 20000;  // hang guard only

// The text a page shows.
QString TextOf(const QString& page) {
  // Parses the page as HTML in a document of its own, so the checks compare what a reader would
  // see: tags and entities gone, and letters as the fetch decoded them.
  QTextDocument document;
  document.setHtml(page);
  return document.toPlainText();
}

using TFailure = TPageNavigation::TFailure;

// One answer from the loopback server and what the fetch must make of it. Reason and Status are
// checked only when Arrives is false. Status is the second argument of Failed and stays 0 for the
// reasons that carry no HTTP status.
struct TNavigateRow {
  const char* Name;
  QByteArray Answer;
  bool Arrives;
  const char* Shown = "";  // a piece of the text of the page that arrives
  TFailure Reason = TFailure::NetworkError;
  int Status = 0;
};

class Navigate : public ::testing::TestWithParam<TNavigateRow> {};

TEST_P(Navigate, BringsAPageOnlyOnSuccess) {
  const TNavigateRow& row = GetParam();
  TTestServer server(row.Answer);
  TPageNavigation navigation;
  QSignalSpy arrived(&navigation, &TPageNavigation::Arrived);
  QSignalSpy failed(&navigation, &TPageNavigation::Failed);
  navigation.Start(QStringLiteral("http://%1/check.php?id=1").arg(server.Host()));
  // Waits only on the spy the row expects. If the other one fires instead, this wait runs to its
  // full timeout and fails, so the checks below are not reached.
  ASSERT_TRUE((row.Arrives ? arrived : failed).wait(kNetworkWaitMs));
  // Exactly one of the two signals must fire, once. A fetch that both failed and arrived, or
  // reported twice, fails here.
  EXPECT_EQ(arrived.count(), row.Arrives ? 1 : 0);
  ASSERT_EQ(failed.count(), row.Arrives ? 0 : 1);
  if (row.Arrives) {
    // Argument 0 of Arrived is the page text. For the cp1251 rows it matches only if the fetch
    // already turned the bytes into the right letters, because TextOf gets a QString and decodes
    // nothing.
    const QString text = TextOf(arrived[0][0].toString());
    EXPECT_TRUE(text.contains(QString::fromUtf8(row.Shown))) << text.toStdString();
  } else {
    EXPECT_EQ(failed[0][0].value<TFailure>(), row.Reason);
    EXPECT_EQ(failed[0][1].toInt(), row.Status);
  }
  // By the time the ending signal has been delivered, the fetch no longer counts as running.
  EXPECT_FALSE(navigation.Running());
  // Qt asks once more after an answer that is not HTTP; always the same request.
  ASSERT_GE(server.Requests.size(), 1);
  for (const QByteArray& request : server.Requests) {
    EXPECT_EQ(request, QByteArray("GET /check.php?id=1 HTTP/1.1"));
  }
}

// `bytes` letters "a" compressed as `encoding` ("gzip" or "deflate") says, without holding
// them all at once.
QByteArray Compressed(qint64 bytes, const char* encoding) {
  z_stream stream{};
  // In zlib, windowBits 15 + 16 writes a gzip wrapper and plain 15 writes a zlib wrapper, which is
  // what the HTTP "deflate" encoding carries.
  const int window = QByteArrayView(encoding) == "gzip" ? 15 + 16 : 15;
  // Level 1 (fastest) keeps the large rows quick to build; 9 is zlib's largest memLevel.
  EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, window, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // The same 1 MiB of 'a' is fed again and again, so even the 256 MiB row never holds its input;
  // only the compressed output grows.
  QByteArray piece(1 << 20, 'a');
  QByteArray out;
  char buffer[1 << 16];
  // `left` counts what is still to feed. For 1.5 MiB, the first pass takes 1 MiB with Z_NO_FLUSH
  // and the second takes the last 0.5 MiB with Z_FINISH. A `bytes` of 0 still gives one Z_FINISH
  // pass and a finished, empty stream.
  for (qint64 left = bytes; left >= 0; left -= piece.size()) {
    const auto take = static_cast<uInt>(std::min<qint64>(left, piece.size()));
    stream.next_in = reinterpret_cast<Bytef*>(piece.data());
    stream.avail_in = take;
    const int flush = left <= piece.size() ? Z_FINISH : Z_NO_FLUSH;
    // Drains the output 64 KiB at a time. A buffer left with room means deflate has taken all of
    // this pass's input, or under Z_FINISH has written the end of the stream.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      EXPECT_NE(deflate(&stream, flush), Z_STREAM_ERROR);
      out.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
    } while (stream.avail_out == 0);
    // Without the break, a last piece of exactly 1 MiB would leave `left` at 0 and run another
    // pass on a stream that is already finished.
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&stream);
  return out;
}

// Content-Length gives the compressed size, so it announces only what travels. The cap has to be
// enforced on what the body inflates to.
QByteArray CompressedAnswer(qint64 bytes, const char* encoding) {
  const QByteArray body = Compressed(bytes, encoding);
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: " + QByteArray(encoding) +
         "\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// An answer whose header alone is about `bytes` long, in fields of a kilobyte.
QByteArray HugeHeader(qint64 bytes) {
  QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
  // Each field is "X-Filler-N: ", 1000 letters and CRLF, about 1015 bytes. The loop stops at the
  // first field that reaches `bytes`, so the header overshoots by less than one field; the ±2000
  // margins of the rows using it leave room for that.
  for (int field = 0; out.size() < bytes; ++field) {
    out += "X-Filler-" + QByteArray::number(field) + ": " + QByteArray(1000, 'h') + "\r\n";
  }
  return out + "Content-Length: 2\r\nConnection: close\r\n\r\nok";
}

// Turns UTF-8 text into windows-1251 bytes, so the server sends exactly what a cp1251 page holds.
QByteArray Cp1251Bytes(const char* utf8) {
  const std::string bytes = testing::ToCp1251(utf8);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Charsets come from the header, from a meta tag, or from neither; no_charset_cp1251 must still
// come out as cp1251 letters. plain_text must keep its tags as literal text, which TextOf would
// otherwise strip. too_big_unannounced has no Content-Length, so only counting bytes as they come
// can catch it.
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
                     false, "", TFailure::ErrorStatus, 404},
        TNavigateRow{"server_error", TTestServer::Response(500, "text/html", "oops"), false, "",
                     TFailure::ErrorStatus, 500},
        TNavigateRow{"not_a_page",
                     TTestServer::Response(200, "application/octet-stream",
                                           "\x7f"
                                           "ELF"),
                     false, "", TFailure::NotAPage},
        TNavigateRow{
            "too_big_announced",
            TTestServer::Response(200, "text/html", QByteArray(kNavigateMaxBytes + 10, 'a')), false,
            "", TFailure::TooLarge},
        TNavigateRow{"too_big_unannounced",
                     "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" +
                         QByteArray(kNavigateMaxBytes + 10, 'a'),
                     false, "", TFailure::TooLarge},
        TNavigateRow{"redirect_to_a_file",
                     TTestServer::Redirect(QStringLiteral("file:///etc/passwd")), false, "",
                     TFailure::RedirectRefused},
        TNavigateRow{"garbage", QByteArray("not http at all\r\n\r\n"), false, "",
                     TFailure::NetworkError}),
    testing::TRowName());

// A server that streams a page far beyond the cap is cut off once the cap is passed, not
// read to its end first.
TEST(PageNavigation, EndlessAnswerIsCutOffAtTheCap) {
  // The server would stream 100 MiB. The bounds below require it was stopped after more than the
  // cap but before 4 MiB, which leaves a margin for bytes already under way when the fetch gives
  // up.
  constexpr qint64 kHundredMegabytes = 100 * 1024 * 1024;
  ui_test::TStreamingServer server(kHundredMegabytes);
  TPageNavigation navigation;
  QSignalSpy failed(&navigation, &TPageNavigation::Failed);
  navigation.Start(QStringLiteral("http://%1/check.php").arg(server.Host()));
  ASSERT_TRUE(failed.wait(kNetworkWaitMs));
  EXPECT_EQ(failed[0][0].value<TFailure>(), TFailure::TooLarge);
  // Failed alone is not enough. The test also waits until the server sees the connection closed,
  // so a fetch that reported failure yet kept reading would show in Sent.
  ASSERT_TRUE(QTest::qWaitFor([&server] { return server.ClientClosed; }, kNetworkWaitMs));
  EXPECT_GT(server.Sent, kNavigateMaxBytes);
  EXPECT_LT(server.Sent, 4 * 1024 * 1024);
  // Records the byte count in the test report, so the overshoot past the cap can be followed
  // between runs.
  RecordProperty("bytes_sent", static_cast<int>(server.Sent));
  std::printf("endless answer: the server handed over %lld bytes before the fetch hung up\n",
              static_cast<long long>(server.Sent));
}

// One fetch of /check.php from a server on loopback, waited for until it ends.
struct TFetchOfCheck {
  // Starts the fetch and blocks, processing events, until either signal fires or the wait runs
  // out. Ended tells which, so callers assert it before reading the spies.
  explicit TFetchOfCheck(const QString& host)
      : Arrived(&Navigation, &TPageNavigation::Arrived),
        Failed(&Navigation, &TPageNavigation::Failed) {
    Navigation.Start(QStringLiteral("http://%1/check.php").arg(host));
    Ended = QTest::qWaitFor([&] { return Arrived.count() + Failed.count() > 0; }, kNetworkWaitMs);
  }
  // Members are built in declaration order, so Navigation must stay above the two spies that the
  // constructor's initializers attach to it.
  TPageNavigation Navigation;
  QSignalSpy Arrived;
  QSignalSpy Failed;
  bool Ended = false;
};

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
  // Set only after the server exists, because its port is known only then. The handler reads it by
  // reference when the request arrives, which is after Start.
  quint16 own_port = 0;
  TTestServer server([&](const QByteArray& request) {
    if (request.startsWith("GET /check.php")) {
      // Only /check.php is redirected. Any other path, including the redirect's own target, gets
      // the server's own page.
      return TTestServer::Redirect(row.Target(own_port, other.serverPort()));
    }
    return TTestServer::Response(200, "text/html", "<html><body>Своя</body></html>");
  });
  own_port = server.serverPort();
  const TFetchOfCheck fetch(server.Host());
  ASSERT_TRUE(fetch.Ended);
  if (row.Followed) {
    ASSERT_EQ(fetch.Arrived.count(), 1);
    EXPECT_EQ(TextOf(fetch.Arrived[0][0].toString()), QStringLiteral("Своя"));
  } else {
    ASSERT_EQ(fetch.Failed.count(), 1);
    EXPECT_EQ(fetch.Failed[0][0].value<TFailure>(), TFailure::RedirectRefused);
  }
  // The other server gets no request in any row. In the refused rows this shows the target is
  // judged before anything is sent to it.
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
    testing::TRowName());

// The cap counts what the page becomes, not what travels: the network layer inflates a
// compressed answer by itself. The header has a cap of its own. Made when run: a table of
// answers would make them at every start of the test program.
struct TLargeRow {
  const char* Name;
  std::function<QByteArray()> Answer;
  bool Arrives;
};

TEST(PageNavigation, InflatedAnswersAndHeadersCountAgainstTheirCaps) {
  // header_over_the_cap and header_within_the_cap sit 2000 bytes on either side of
  // kNavigateMaxHeaderBytes.
  const TLargeRow rows[] = {
      {"gzip_within_the_cap", [] { return CompressedAnswer(kNavigateMaxBytes - 10, "gzip"); },
       true},
      {"gzip_of_20_megabytes", [] { return CompressedAnswer(20 * 1000 * 1000, "gzip"); }, false},
      {"gzip_bomb", [] { return CompressedAnswer(qint64{256} << 20, "gzip"); }, false},
      {"deflate_over_the_cap", [] { return CompressedAnswer(2 * kNavigateMaxBytes, "deflate"); },
       false},
      // Past Qt's own limits (fields, size): it hands the answer over without a field.
      {"header_of_a_megabyte", [] { return HugeHeader(1000 * 1000); }, false},
      {"header_over_the_cap", [] { return HugeHeader(kNavigateMaxHeaderBytes + 2000); }, false},
      {"header_within_the_cap", [] { return HugeHeader(kNavigateMaxHeaderBytes - 2000); }, true},
  };
  for (const TLargeRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // Each answer is built only when its row runs. The gzip_bomb body inflates to 256 << 20 =
    // 268,435,456 letters, yet travels as a small fraction of that.
    TTestServer server(row.Answer());
    const TFetchOfCheck fetch(server.Host());
    ASSERT_TRUE(fetch.Ended);
    if (row.Arrives) {
      EXPECT_EQ(fetch.Arrived.count(), 1);
    } else {
      ASSERT_EQ(fetch.Failed.count(), 1);
      // Every refused row is reported as TooLarge, whether the body or the header broke its cap.
      EXPECT_EQ(fetch.Failed[0][0].value<TFailure>(), TFailure::TooLarge);
    }
  }
}

// A server that sends the request round in a circle gets a message of its own, not a status
// of the last answer nor the other server's message.
TEST(PageNavigation, RedirectLoopIsToldAsSuch) {
  // With /check.php the page redirects to itself; with /a the two paths send each other round.
  // That makes at most three requests: /check.php, /a, then /check.php again, which has already
  // been seen.
  for (const char* loop : {"/check.php", "/a"}) {
    SCOPED_TRACE(loop);
    TTestServer server([&](const QByteArray& request) {
      if (request.startsWith("GET /check.php")) return TTestServer::Redirect(loop);
      return TTestServer::Redirect(QStringLiteral("/check.php"));
    });
    TPageNavigation navigation;
    QSignalSpy failed(&navigation, &TPageNavigation::Failed);
    navigation.Start(QStringLiteral("http://%1/check.php").arg(server.Host()));
    ASSERT_TRUE(failed.wait(kNetworkWaitMs));
    EXPECT_EQ(failed[0][0].value<TFailure>(), TFailure::RedirectLoop);
    EXPECT_LE(server.Requests.size(), 3);
  }
}

struct TServerRow {
  const char* Name;
  const char* From;
  const char* To;
  bool Same;
};

TEST(PageNavigation, SameServerMeansSchemeHostAndPort) {
  // Hosts compare without regard to case. http may move to https on the same host with default
  // ports, but not back. An explicit default port equals no port. A subdomain or a loopback
  // address counts as another host.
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
    EXPECT_EQ(TPageNavigation::SameServer(QUrl(QString::fromLatin1(row.From)),
                                          QUrl(QString::fromLatin1(row.To))),
              row.Same)
        << row.Name;
  }
}

TEST(PageNavigation, RefusesAddressesOutsideTheWebAtOnce) {
  // None of these addresses can be fetched, so Failed is emitted inside Start itself, and the
  // count is checked without waiting.
  for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/x", "qrc:/pestrel.png",
                              "/etc/passwd", "http://", "javascript:alert(1)"}) {
    TPageNavigation navigation;
    QSignalSpy failed(&navigation, &TPageNavigation::Failed);
    navigation.Start(QString::fromLatin1(address));
    ASSERT_EQ(failed.count(), 1) << address;
    EXPECT_EQ(failed[0][0].value<TFailure>(), TFailure::BadAddress) << address;
    EXPECT_FALSE(navigation.Running()) << address;
  }
}

TEST(PageNavigation, UnreachableServerIsRefused) {
  TPageNavigation navigation;
  QSignalSpy failed(&navigation, &TPageNavigation::Failed);
  // ClosedPort gives a loopback port with nothing listening on it, so the connection is refused
  // rather than left waiting.
  navigation.Start(QStringLiteral("http://127.0.0.1:%1/check.php").arg(ui_test::ClosedPort()));
  ASSERT_TRUE(failed.wait(kNetworkWaitMs));
  EXPECT_EQ(failed[0][0].value<TFailure>(), TFailure::Refused);
}

TEST(PageNavigation, SilentServerTimesOut) {
  // Returns no bytes, so the server takes the request and never answers.
  TTestServer silent([](const QByteArray&) { return QByteArray(); });
  TPageNavigation navigation;
  QSignalSpy failed(&navigation, &TPageNavigation::Failed);
  navigation.Start(QStringLiteral("http://%1/check.php").arg(silent.Host()));
  // Shortened for a fetch already under way.
  navigation.SetTimeout(200);
  ASSERT_TRUE(failed.wait(kNetworkWaitMs));
  // TimedOut, not Refused: the connection was made and only the answer is missing.
  EXPECT_EQ(failed[0][0].value<TFailure>(), TFailure::TimedOut);
  EXPECT_FALSE(navigation.Running());
}

TEST(PageNavigation, CancelledFetchSaysNothing) {
  TTestServer server(TTestServer::Response(200, "text/html", "<html><body>Сервер</body></html>"));
  TPageNavigation navigation;
  QSignalSpy arrived(&navigation, &TPageNavigation::Arrived);
  QSignalSpy failed(&navigation, &TPageNavigation::Failed);
  // Cancel comes right after Start, before the event loop runs. The 300 ms wait then gives any
  // late reply the chance to surface as a signal.
  navigation.Start(QStringLiteral("http://%1/").arg(server.Host()));
  EXPECT_TRUE(navigation.Running());
  navigation.Cancel();
  EXPECT_FALSE(navigation.Running());
  QTest::qWait(300);
  EXPECT_EQ(arrived.count() + failed.count(), 0);
}

}  // namespace
}  // namespace pestrel
