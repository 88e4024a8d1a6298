#include "tests/ui/test_server.h"

#include <QTcpSocket>

namespace pestrel::ui_test {

TTestServer::TTestServer(QByteArray answer) : answer_(std::move(answer)) {
  listen(QHostAddress::LocalHost, 0);
}

QString TTestServer::Host() const {
  return QStringLiteral("127.0.0.1:%1").arg(serverPort());
}

QByteArray TTestServer::Response(int status, const QByteArray& content_type,
                                 const QByteArray& body) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
  if (!content_type.isEmpty()) out += "Content-Type: " + content_type + "\r\n";
  out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
  return out + body;
}

void TTestServer::incomingConnection(qintptr handle) {
  auto* socket = new QTcpSocket(this);
  socket->setSocketDescriptor(handle);
  auto request = std::make_shared<QByteArray>();
  connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
    request->append(socket->readAll());
    if (!request->contains("\r\n\r\n")) return;
    Requests.append(request->left(request->indexOf("\r\n")));
    socket->write(answer_);
    socket->disconnectFromHost();
  });
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

quint16 ClosedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

}  // namespace pestrel::ui_test
