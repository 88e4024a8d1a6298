// Web servers on loopback for the page area's fetches.
#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <functional>

namespace pestrel::ui_test {

class TTestServer : public QTcpServer {
 public:
  // Answers every request with `answer` (a whole HTTP response) and closes.
  explicit TTestServer(QByteArray answer);
  // Answers each request with what `answer` gives for its request line; an empty answer
  // leaves the connection open and silent.
  explicit TTestServer(std::function<QByteArray(const QByteArray&)> answer);
  QString Host() const;  // "127.0.0.1:PORT"
  // The request lines received so far, e.g. "GET /check.php?... HTTP/1.1".
  QList<QByteArray> Requests;

  static QByteArray Response(int status, const QByteArray& content_type, const QByteArray& body);
  static QByteArray Redirect(const QString& location);

 protected:
  void incomingConnection(qintptr handle) override;

 private:
  std::function<QByteArray(const QByteArray&)> answer_;
};

// Answers a request with a page of `total` bytes that announces no length, sent as fast as
// the client takes it, and counts what it managed to hand over before the client hung up.
class TStreamingServer : public QTcpServer {
 public:
  explicit TStreamingServer(qint64 total);
  QString Host() const;
  qint64 Sent = 0;
  bool ClientClosed = false;

 protected:
  void incomingConnection(qintptr handle) override;

 private:
  qint64 total_;
};

// A loopback port on which nothing listens.
quint16 ClosedPort();

}  // namespace pestrel::ui_test
