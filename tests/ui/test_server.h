// A one-page web server on loopback for the page area's fetches.
#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

namespace pestrel::ui_test {

class TTestServer : public QTcpServer {
 public:
  // Answers every request with `answer` (a whole HTTP response) and closes.
  explicit TTestServer(QByteArray answer);
  QString Host() const;  // "127.0.0.1:PORT"
  // The request lines received so far, e.g. "GET /check.php?... HTTP/1.1".
  QList<QByteArray> Requests;

  static QByteArray Response(int status, const QByteArray& content_type, const QByteArray& body);

 protected:
  void incomingConnection(qintptr handle) override;

 private:
  QByteArray answer_;
};

// A loopback port on which nothing listens.
quint16 ClosedPort();

}  // namespace pestrel::ui_test
