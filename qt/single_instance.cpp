#include "qt/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "qt/form.h"

namespace pestrel {

namespace {

constexpr char kSocketName[] = "socket";
constexpr char kLockName[] = "lock";
constexpr QByteArrayView kRaise = "raise";
constexpr QByteArrayView kOpen = "open ";
constexpr QByteArrayView kAnswer = "ok\n";
// The longest line the channel takes: "open " and a path.
constexpr qsizetype kMaxLine = kOpen.size() + kChannelMaxPath;
// How long a later start waits before it tries again to reach a reader that is starting.
constexpr int kRetryMs = 20;
// Connections taken per window of time; beyond that the rest wait in the socket's queue
// until the window ends. A process that connects in a loop then costs the reader little,
// and a few later starts at once (files opened together) still pass at once.
constexpr int kAcceptWindowMs = 100;
constexpr int kAcceptsPerWindow = 16;

void Warn(const QString& text) {
  std::fprintf(stderr, "pestrel: %s\n", text.toLocal8Bit().constData());
}

bool MakeAddress(const QString& path, sockaddr_un& address) {
  const QByteArray bytes = QFile::encodeName(path);
  if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) >= sizeof(address.sun_path)) {
    return false;
  }
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
  return true;
}

// The real folder of this user with mode 0700, never a symbolic link to one.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat info;
  return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 07777) == 0700;
}

int RemainingMs(const QElapsedTimer& clock, int timeout_ms) {
  return static_cast<int>(std::max<qint64>(0, timeout_ms - clock.elapsed()));
}

void Pause(int milliseconds) {
  const timespec pause{0, static_cast<long>(milliseconds) * 1000000L};
  nanosleep(&pause, nullptr);
}

// What one attempt of a later start came to.
enum class TAttempt { Answered, TryAgain, Silent };

TAttempt TryHandOver(const sockaddr_un& address, const QByteArray& request,
                     const QElapsedTimer& clock, int timeout_ms) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return TAttempt::Silent;
  struct TCloser {
    int Fd;
    ~TCloser() { close(Fd); }
  } closer{fd};
  // Not there yet (a reader starting), refused (no one listening) or a full queue (a reader
  // that does not take connections): all worth another try while the time lasts.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return TAttempt::TryAgain;
  }
  qsizetype sent = 0;
  while (sent < request.size()) {
    pollfd wait{fd, POLLOUT, 0};
    if (poll(&wait, 1, RemainingMs(clock, timeout_ms)) <= 0) return TAttempt::Silent;
    const ssize_t n = send(fd, request.constData() + sent,
                           static_cast<size_t>(request.size() - sent), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return TAttempt::TryAgain;  // turned away: too many connections at once
    }
    sent += n;
  }
  QByteArray answer;
  while (!answer.contains('\n')) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, RemainingMs(clock, timeout_ms)) <= 0) return TAttempt::Silent;
    char buffer[16];
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return TAttempt::TryAgain;  // closed without an answer: turned away
    answer.append(buffer, n);
    if (answer.size() > 16) return TAttempt::TryAgain;
  }
  return answer == kAnswer ? TAttempt::Answered : TAttempt::TryAgain;
}

}  // namespace

// One connection of a later start, served until its request ends, it sends something
// else, or its time is up.
class TSingleInstance::TConnection : public QObject {
 public:
  TConnection(int fd, TSingleInstance* owner)
      : QObject(owner), fd_(fd), owner_(owner), notifier_(fd, QSocketNotifier::Read, this) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] { owner_->Drop(this); });
    idle_.start(owner->idle_ms_);
  }
  ~TConnection() override {
    Shut();
    close(fd_);
  }

  // Nothing more is read or timed once the connection is dropped.
  void Shut() {
    notifier_.setEnabled(false);
    idle_.stop();
  }

 private:
  void Read() {
    char chunk[4096];
    const ssize_t n = recv(fd_, chunk, sizeof(chunk), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
      owner_->Drop(this);
      return;
    }
    buffer_.append(chunk, n);
    qsizetype end;
    while ((end = buffer_.indexOf('\n')) >= 0) {
      const QByteArray line = buffer_.left(end);
      buffer_.remove(0, end + 1);
      if (!Take(line)) {
        owner_->Drop(this);
        return;
      }
      if (done_) {
        send(fd_, kAnswer.data(), static_cast<size_t>(kAnswer.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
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

  int fd_;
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
  if (listen_fd_ >= 0) {
    delete listener_;
    close(listen_fd_);
    unlink(QFile::encodeName(SocketPath()).constData());
  }
  // Last: until the lock goes, no later start takes the socket file for a stale one.
  if (lock_fd_ >= 0) close(lock_fd_);
}

QString TSingleInstance::DefaultFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.startsWith('/') && IsPrivateFolder(runtime)) {
    return QFile::decodeName(runtime) + QStringLiteral("/pestrel");
  }
  return QStringLiteral("/tmp/pestrel-%1").arg(static_cast<qulonglong>(geteuid()));
}

bool TSingleInstance::PrepareFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  // Made here, it is ours: its mode is set whatever the umask took away.
  if (mkdir(path.constData(), 0700) == 0) chmod(path.constData(), 0700);
  return IsPrivateFolder(path);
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
  const QByteArray lock_path = QFile::encodeName(folder_ + QLatin1Char('/') + kLockName);
  lock_fd_ = open(lock_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) {
    Warn(QStringLiteral("не удалось открыть %1: %2; проверка второго запуска отключена")
             .arg(QFile::decodeName(lock_path), QString::fromLocal8Bit(strerror(errno))));
    return outcome_;
  }
  if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(lock_fd_);
    lock_fd_ = -1;
    if (!held) return outcome_;
    outcome_ = HandOver(SocketPath(), files, kChannelAnswerMs) ? TInstanceOutcome::HandedOver
                                                               : TInstanceOutcome::NoAnswer;
    return outcome_;
  }
  if (!Listen()) {
    // Unguarded, and so the lock must not make later starts wait for a socket that never
    // comes.
    close(lock_fd_);
    lock_fd_ = -1;
  }
  return outcome_;
}

bool TSingleInstance::Listen() {
  sockaddr_un address;
  const QByteArray path = QFile::encodeName(SocketPath());
  if (!MakeAddress(SocketPath(), address)) {
    Warn(QStringLiteral("путь %1 слишком длинный для сокета; проверка второго запуска отключена")
             .arg(SocketPath()));
    return false;
  }
  // We hold the lock, so no reader runs: a socket file left here is stale.
  unlink(path.constData());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      chmod(path.constData(), 0600) != 0 || listen(fd, kChannelMaxConnections * 4) != 0) {
    Warn(QStringLiteral("не удалось открыть сокет %1: %2; проверка второго запуска отключена")
             .arg(SocketPath(), QString::fromLocal8Bit(strerror(errno))));
    if (fd >= 0) close(fd);
    unlink(path.constData());
    return false;
  }
  listen_fd_ = fd;
  listener_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(listener_, &QSocketNotifier::activated, this, &TSingleInstance::AcceptConnections);
  // Through the application object: the windows live on its thread.
  connect(this, &TSingleInstance::RaiseRequested, qApp, &RaiseActiveWindow);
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
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors, the connection stays queued; without a pause its notice spins.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        PauseAccepting(kAcceptWindowMs);
      }
      return;
    }
    ++accepted_in_window_;
    if (!PeerIsOwnUser(fd) || connections_.size() >= kChannelMaxConnections) {
      close(fd);
      continue;
    }
    connections_.append(new TConnection(fd, this));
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
  sockaddr_un address;
  if (!MakeAddress(socket_path, address)) return false;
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
  QElapsedTimer clock;
  clock.start();
  while (true) {
    switch (TryHandOver(address, request, clock, timeout_ms)) {
      case TAttempt::Answered:
        return true;
      case TAttempt::Silent:
        return false;
      case TAttempt::TryAgain:
        break;
    }
    const int left = RemainingMs(clock, timeout_ms);
    if (left == 0) return false;
    Pause(std::min(kRetryMs, left));
  }
}

bool PeerIsOwnUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer) &&
         peer.uid == geteuid();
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
