#include "qt/single_instance.h"

#include <errno.h>
#include <unistd.h>

#include <QCoreApplication>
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
constexpr QByteArrayView kFile = "file ";
constexpr QByteArrayView kAnswer = "ok";
// The longest line the channel takes: "file " and a path of which every byte is encoded.
constexpr qsizetype kMaxLine = kFile.size() + 3 * kChannelMaxPath;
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
        SendWithoutWaiting(fd_.Get(), answer_);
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
      const int not_taken = refused_ + owner_->Offer(files_);
      answer_ = kAnswer.toByteArray();
      if (not_taken > 0) answer_ += ' ' + QByteArray::number(not_taken);
      answer_ += '\n';
      owner_->RequestRaise();
      return true;
    }
    std::optional<std::string> name;
    if (line.startsWith(kFile)) {
      name = DecodeChannelName(QByteArrayView(line).sliced(kFile.size()));
    } else if (line.startsWith(kOpen)) {
      const QByteArray path = line.mid(kOpen.size());
      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QString text = utf8.decode(path);
      if (!utf8.hasError()) name = path.toStdString();
    }
    if (!name || !name->starts_with('/') || name->size() > kChannelMaxPath ||
        name->find('\0') != std::string::npos) {
      return false;
    }
    // A request keeps no more than the reader keeps waiting; the rest are only counted.
    if (files_.size() >= kChannelMaxWaitingFiles ||
        bytes_ + static_cast<qsizetype>(name->size()) > kChannelMaxWaitingBytes) {
      ++refused_;
      return true;
    }
    bytes_ += static_cast<qsizetype>(name->size());
    files_.push_back(std::move(*name));
    return true;
  }

  TUniqueFd fd_;
  TSingleInstance* owner_;
  QSocketNotifier notifier_;
  QTimer idle_;
  QByteArray buffer_;
  TFileNames files_;
  qsizetype bytes_ = 0;
  int refused_ = 0;
  QByteArray answer_;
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

TInstanceOutcome TSingleInstance::Claim(const TFileNames& files) {
  if (claimed_) {
    Serve();
    return outcome_;
  }
  claimed_ = true;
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
    case TLockResult::HeldByOther: {
      const THandOver handed = HandOver(SocketPath(), files, kChannelAnswerMs);
      not_handed_over_ = handed.NotTaken;
      outcome_ = handed.Answered ? TInstanceOutcome::HandedOver : TInstanceOutcome::NoAnswer;
      return outcome_;
    }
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
  Serve();
  return outcome_;
}

void TSingleInstance::Serve() {
  // Connections wait in the socket's queue until there is an event loop to serve them.
  if (!listen_.Valid() || listener_ || !QCoreApplication::instance()) return;
  listener_ = new QSocketNotifier(listen_.Get(), QSocketNotifier::Read, this);
  connect(listener_, &QSocketNotifier::activated, this, &TSingleInstance::AcceptConnections);
}

int TSingleInstance::Offer(const TFileNames& files) {
  int not_taken = 0;
  bool added = false;
  for (const std::string& file : files) {
    if (waiting_names_.contains(file)) continue;
    const auto size = static_cast<qsizetype>(file.size());
    if (static_cast<qsizetype>(waiting_.size()) >= kChannelMaxWaitingFiles ||
        waiting_bytes_ + size > kChannelMaxWaitingBytes) {
      ++not_taken;
      continue;
    }
    waiting_names_.insert(file);
    waiting_.push_back(file);
    waiting_bytes_ += size;
    added = true;
  }
  if (added) emit FilesWaiting();
  return not_taken;
}

TFileNames TSingleInstance::TakeFiles() {
  TFileNames files = std::move(waiting_);
  waiting_.clear();
  waiting_names_.clear();
  waiting_bytes_ = 0;
  return files;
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

std::string AbsoluteFileName(const std::string& name) {
  if (name.starts_with('/')) return name;
  std::string folder(4096, '\0');
  while (!getcwd(folder.data(), folder.size())) {
    if (errno != ERANGE) return name;
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::strlen(folder.c_str()));
  return folder + (folder.ends_with('/') ? "" : "/") + name;
}

QByteArray EncodeChannelName(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  QByteArray line;
  line.reserve(static_cast<qsizetype>(name.size()));
  for (const char byte : name) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '%' || c <= 0x20 || c >= 0x7F) {
      line += '%';
      line += kHex[c >> 4];
      line += kHex[c & 15];
    } else {
      line += byte;
    }
  }
  return line;
}

std::optional<std::string> DecodeChannelName(QByteArrayView line) {
  const auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string name;
  name.reserve(static_cast<size_t>(line.size()));
  for (qsizetype i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '%') {
      const int high = i + 2 < line.size() ? digit(line[i + 1]) : -1;
      const int low = high >= 0 ? digit(line[i + 2]) : -1;
      if (low < 0) return std::nullopt;
      name += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c > 0x20 && c < 0x7F) {
      name += c;
    } else {
      return std::nullopt;
    }
  }
  return name;
}

THandOver HandOver(const QString& socket_path, const TFileNames& files, int timeout_ms) {
  THandOver result;
  QByteArray request;
  for (const std::string& file : files) {
    const std::string path = AbsoluteFileName(file);
    // A name the channel cannot carry stays behind, and is counted; the rest still go.
    if (path.size() > static_cast<size_t>(kChannelMaxPath) ||
        path.find('\0') != std::string::npos) {
      ++result.NotTaken;
      continue;
    }
    request += kFile.toByteArray() + EncodeChannelName(path) + '\n';
  }
  request += kRaise.toByteArray() + '\n';
  QByteArray answer;
  result.Answered = SendRequest(socket_path, request, kAnswer.toByteArray(), timeout_ms, &answer);
  // "ok" or "ok N".
  if (result.Answered && answer.size() > kAnswer.size() + 1) {
    result.NotTaken += answer.mid(kAnswer.size() + 1).trimmed().toInt();
  }
  return result;
}

}  // namespace pestrel
