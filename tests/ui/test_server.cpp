/*
 * Runs small HTTP servers on a system-chosen loopback port for the page area's fetches.
 * TTestServer gathers each connection's bytes until the blank line that ends the headers. It then
 * records the request line in Requests, writes what the answer function returns for that line, and
 * closes the connection; Response and Redirect build such answers. TStreamingServer sends a header
 * with no length, then a body of a fixed size in 64 KiB pieces, refilled each time the socket
 * reports bytes written, and counts what it wrote in Sent. ClosedPort borrows a free port and
 * releases it.
 */
#include "tests/ui/test_server.h"

#include <QTcpSocket>
#include <memory>

namespace pestrel::ui_test {

// The answer is captured by value, so every request line gets the same bytes.
TTestServer::TTestServer(QByteArray answer)
    : TTestServer([answer](const QByteArray&) { return answer; }) {}

TTestServer::TTestServer(std::function<QByteArray(const QByteArray&)> answer)
    : answer_(std::move(answer)) {
  // Port 0 lets the system pick a free port, which Host reads back through serverPort.
  listen(QHostAddress::LocalHost, 0);
}

QString TTestServer::Host() const {
  return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

QByteArray TTestServer::Response(int status, const QByteArray& content_type,
                                 const QByteArray& body) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
  if (!content_type.isEmpty()) out += "Content-Type: " + content_type + "\r\n";
  // Content-Length is taken from the body, e.g. a body of "hello" gives 5; Connection: close tells
  // the client that nothing follows this response.
  out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
  return out + body;
}

QByteArray TTestServer::Redirect(const QString& location) {
  return "HTTP/1.1 302 Found\r\nLocation: " + location.toUtf8() +
         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

void TTestServer::incomingConnection(qintptr handle) {
  // The socket is parented to the server, so it goes away with the server even if the client never
  // disconnects.
  auto* socket = new QTcpSocket(this);
  socket->setSocketDescriptor(handle);
  // The buffer is held through the shared pointer by the slot's lambda, so it lives as long as the
  // connection's slot does.
  auto request = std::make_shared<QByteArray>();
  connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
    request->append(socket->readAll());
    // A request can arrive over several reads; nothing is answered before the headers' closing
    // blank line has come.
    if (!request->contains("\r\n\r\n")) return;
    const QByteArray line = request->left(request->indexOf("\r\n"));
    // Cleared so that a further request on a connection left open starts from an empty buffer.
    request->clear();
    Requests.append(line);
    const QByteArray answer = answer_(line);
    if (answer.isEmpty()) return;
    socket->write(answer);
    socket->disconnectFromHost();
  });
  // deleteLater, because the socket is still emitting its own signal when this runs.
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

TStreamingServer::TStreamingServer(qint64 total) : total_(total) {
  listen(QHostAddress::LocalHost, 0);
}

QString TStreamingServer::Host() const {
  return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

void TStreamingServer::incomingConnection(qintptr handle) {
  static constexpr qint64 kChunk = 64 * 1024;
  auto* socket = new QTcpSocket(this);
  socket->setSocketDescriptor(handle);
  // A small send buffer, so that what the kernel holds for the client stays small and the
  // count is close to what the client really read.
  socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, static_cast<int>(kChunk));
  // Per connection, so later reads from the client never send the header a second time.
  auto started = std::make_shared<bool>(false);
  auto feed = [this, socket] {
    const QByteArray chunk(kChunk, 'a');
    // Writing stops once a whole chunk waits in the socket, so Sent runs at most about one chunk
    // ahead of what left the process; bytesWritten calls feed again. E.g. total 150 KiB goes out
    // as 64, 64 and 22 KiB.
    while (Sent < total_ && socket->bytesToWrite() < kChunk &&
           socket->state() == QAbstractSocket::ConnectedState) {
      const qint64 piece = std::min(kChunk, total_ - Sent);
      socket->write(chunk.constData(), piece);
      Sent += piece;
    }
    // Qt's disconnectFromHost closes only after the pending bytes are written.
    if (Sent >= total_) socket->disconnectFromHost();
  };
  connect(socket, &QTcpSocket::readyRead, this, [socket, started, feed] {
    // The request's bytes are read and dropped; only its arrival matters.
    socket->readAll();
    if (*started) return;
    *started = true;
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
    feed();
  });
  connect(socket, &QTcpSocket::bytesWritten, this, feed);
  connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
    ClientClosed = true;
    socket->deleteLater();
  });
  // An error such as a reset by the client counts as closed too, since disconnected may not
  // follow.
  connect(socket, &QTcpSocket::errorOccurred, this, [this] { ClientClosed = true; });
}

// The probe listens on port 0 to learn a free port, then closes, so nothing listens there on
// return.
quint16 ClosedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

}  // namespace pestrel::ui_test
