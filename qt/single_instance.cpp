#include "qt/single_instance.h"

#include <errno.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace pestrel {

namespace {

constexpr char kSocketName[] = "socket";
constexpr char kLockName[] = "lock";
constexpr QByteArrayView kRaise = "raise";
constexpr QByteArrayView kOpen = "open ";
constexpr QByteArrayView kAnswer = "ok\n";
// The longest line the channel takes: "open " and a path.
constexpr qsizetype kMaxLine = kOpen.size() + kChannelMaxPath;
// Connections taken per window of time; beyond that the rest wait in the socket's queue
// until the window ends. A process that connects in a loop then costs the reader little,
// and a few later starts at once (files opened together) still pass at once.
constexpr int kAcceptWindowMs = 100;
constexpr int kAcceptsPerWindow = 16;

void Warn(const QString& text) {
  std::fprintf(stderr, "pestrel: %s\n", text.toLocal8Bit().constData());
}

QString SystemError(int error) {
  return QString::fromLocal8Bit(strerror(error));
}

}  // namespace

// One connection of a later start, served until its request ends, it sends something
// else, or its time is up.
class TSingleInstance::TConnection : public QObject {
 public:
  TConnection(TUniqueFd fd, TSingleInstance* owner)
      : QObject(owner),
        fd_(std::move(fd)),
        owner_(owner),
        notifier_(fd_.Get(), QSocketNotifier::Read, this) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] { owner_->Drop(this); });
    idle_.start(owner->idle_ms_);
  }
  ~TConnection() override { Shut(); }

  // Nothing more is read or timed once the connection is dropped.
  void Shut() {
    notifier_.setEnabled(false);
    idle_.stop();
  }

 private:
  void Read() {
    switch (ReceiveSome(fd_.Get(), buffer_)) {
      case TReceived::NothingYet:
        return;
      case TReceived::Closed:
        owner_->Drop(this);
        return;
      case TReceived::Bytes:
        break;
    }
    qsizetype end;
    while ((end = buffer_.indexOf('\n')) >= 0) {
      const QByteArray line = buffer_.left(end);
      buffer_.remove(0, end + 1);
      if (!Take(line)) {
        owner_->Drop(this);
        return;
      }
      if (done_) {
        SendWithoutWaiting(fd_.Get(), kAnswer.toByteArray());
        owner_->Drop(this);
        return;
      }
    }
    if (buffer_.size() > kMaxLine) owner_->Drop(this);
  }

  // False for anything but a known verb in its form.
  bool Take(const QByteArray& line) {
    if (line == kRaise) {
      done_ = true;
      if (!files_.isEmpty()) emit owner_->FilesReceived(files_);
      owner_->RequestRaise();
      return true;
    }
    if (!line.startsWith(kOpen) || files_.size() >= kChannelMaxFiles) return false;
    const QByteArray path = line.mid(kOpen.size());
    if (!path.startsWith('/') || path.size() > kChannelMaxPath || path.contains('\0')) {
      return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = utf8.decode(path);
    if (utf8.hasError()) return false;
    files_.append(name);
    return true;
  }

  TUniqueFd fd_;
  TSingleInstance* owner_;
  QSocketNotifier notifier_;
  QTimer idle_;
  QByteArray buffer_;
  QStringList files_;
  bool done_ = false;
};

TSingleInstance::TSingleInstance(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {}

TSingleInstance::~TSingleInstance() {
  for (TConnection* connection : connections_) delete connection;
  connections_.clear();
  if (listen_.Valid()) {
    delete listener_;
    listen_.Reset();
    unlink(QFile::encodeName(SocketPath()).constData());
  }
  // Last: until the lock goes, no later start takes the socket file for a stale one.
  lock_.Reset();
}

QString TSingleInstance::DefaultFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.startsWith('/') && IsPrivateFolder(runtime)) {
    return QFile::decodeName(runtime) + QStringLiteral("/pestrel");
  }
  return QStringLiteral("/tmp/pestrel-%1").arg(static_cast<qulonglong>(geteuid()));
}

bool TSingleInstance::PrepareFolder(const QString& folder) {
  return PreparePrivateFolder(folder);
}

QString TSingleInstance::SocketPath() const {
  return folder_ + QLatin1Char('/') + QLatin1String(kSocketName);
}

TInstanceOutcome TSingleInstance::Claim(const QStringList& files) {
  outcome_ = TInstanceOutcome::First;
  if (!PrepareFolder(folder_)) {
    Warn(QStringLiteral("папка %1 не принадлежит пользователю или открыта другим; "
                        "проверка второго запуска отключена")
             .arg(folder_));
    return outcome_;
  }
  const QString lock_path = folder_ + QLatin1Char('/') + QLatin1String(kLockName);
  switch (TakeLock(lock_path, lock_)) {
    case TLockResult::Taken:
      break;
    case TLockResult::HeldByOther:
      outcome_ = HandOver(SocketPath(), files, kChannelAnswerMs) ? TInstanceOutcome::HandedOver
                                                                 : TInstanceOutcome::NoAnswer;
      return outcome_;
    case TLockResult::CannotOpen:
      Warn(QStringLiteral("не удалось открыть %1: %2; проверка второго запуска отключена")
               .arg(lock_path, SystemError(errno)));
      return outcome_;
    case TLockResult::CannotLock:
      return outcome_;
  }
  // Unguarded without a socket, and so the lock must not make later starts wait for a
  // socket that never comes.
  if (!Listen()) lock_.Reset();
  return outcome_;
}

bool TSingleInstance::Listen() {
  if (!FitsSocketAddress(SocketPath())) {
    Warn(QStringLiteral("путь %1 слишком длинный для сокета; проверка второго запуска отключена")
             .arg(SocketPath()));
    return false;
  }
  // We hold the lock, so no reader runs: a socket file left here is stale.
  listen_ = ListenAt(SocketPath(), kChannelMaxConnections * 4);
  if (!listen_.Valid()) {
    Warn(QStringLiteral("не удалось открыть сокет %1: %2; проверка второго запуска отключена")
             .arg(SocketPath(), SystemError(errno)));
    return false;
  }
  listener_ = new QSocketNotifier(listen_.Get(), QSocketNotifier::Read, this);
  connect(listener_, &QSocketNotifier::activated, this, &TSingleInstance::AcceptConnections);
  return true;
}

void TSingleInstance::PauseAccepting(int milliseconds) {
  listener_->setEnabled(false);
  QTimer::singleShot(milliseconds, this, [this] { listener_->setEnabled(true); });
}

void TSingleInstance::AcceptConnections() {
  if (!accept_window_.isValid() || accept_window_.elapsed() >= kAcceptWindowMs) {
    accept_window_.start();
    accepted_in_window_ = 0;
  }
  while (true) {
    if (accepted_in_window_ >= kAcceptsPerWindow) {
      PauseAccepting(static_cast<int>(kAcceptWindowMs - accept_window_.elapsed()) + 1);
      return;
    }
    int error = 0;
    TUniqueFd fd = AcceptConnection(listen_.Get(), error);
    if (!fd.Valid()) {
      if (error == EINTR || error == ECONNABORTED) continue;
      // Out of descriptors, the connection stays queued; without a pause its notice spins.
      if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
        PauseAccepting(kAcceptWindowMs);
      }
      return;
    }
    ++accepted_in_window_;
    // One of another user, or one too many, goes at once (its descriptor with it).
    if (!PeerIsOwnUser(fd.Get()) || connections_.size() >= kChannelMaxConnections) continue;
    connections_.append(new TConnection(std::move(fd), this));
  }
}

void TSingleInstance::Drop(TConnection* connection) {
  if (!connections_.removeOne(connection)) return;
  connection->Shut();
  connection->deleteLater();
}

void TSingleInstance::RequestRaise() {
  if (raise_pending_) return;
  raise_pending_ = true;
  QTimer::singleShot(0, this, [this] {
    raise_pending_ = false;
    emit RaiseRequested();
  });
}

bool HandOver(const QString& socket_path, const QStringList& files, int timeout_ms) {
  QByteArray request;
  int sent_files = 0;
  for (const QString& file : files) {
    const QByteArray path = QFileInfo(file).absoluteFilePath().toUtf8();
    // A name the line format cannot carry stays behind; the rest still go.
    if (path.size() > kChannelMaxPath || path.contains('\n') || path.contains('\0')) continue;
    if (++sent_files > kChannelMaxFiles) break;
    request += kOpen.toByteArray() + path + '\n';
  }
  request += kRaise.toByteArray() + '\n';
  return SendRequest(socket_path, request, kAnswer.toByteArray(), timeout_ms);
}

}  // namespace pestrel
