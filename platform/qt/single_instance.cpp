#include "platform/qt/single_instance.h"

#include <unistd.h>

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include "platform/qt/form.h"

namespace pestrel {

namespace {
constexpr int kConnectWaitMs = 500;
const QByteArray kRaiseRequest = QByteArrayLiteral("raise\n");
}  // namespace

TSingleInstance::TSingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {}

QString TSingleInstance::DefaultName() {
  return QStringLiteral("pestrel-%1").arg(static_cast<qulonglong>(getuid()));
}

bool TSingleInstance::AskRunningInstance() {
  QLocalSocket socket;
  socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kConnectWaitMs)) return false;
  socket.write(kRaiseRequest);
  socket.waitForBytesWritten(kConnectWaitMs);
  socket.disconnectFromServer();
  return true;
}

bool TSingleInstance::Claim() {
  if (AskRunningInstance()) return false;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
  if (!server_->listen(name_)) {
    // Another start won the race between our look and our listen.
    if (AskRunningInstance()) return false;
    // No socket at all (an odd system): run without the guard rather than not at all.
    return true;
  }
  connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
  connect(this, &TSingleInstance::RaiseRequested, this, &RaiseActiveWindow);
  return true;
}

void TSingleInstance::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // Only the one request exists; anything else a client sends is dropped.
      while (socket->canReadLine()) {
        if (socket->readLine() == kRaiseRequest) emit RaiseRequested();
      }
      if (socket->bytesAvailable() > 64) socket->abort();
    });
  }
}

void RaiseActiveWindow() {
  QWidget* window = QApplication::activeModalWidget();
  if (!window) window = ApplicationWindow();
  if (!window) return;
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
}

}  // namespace pestrel
