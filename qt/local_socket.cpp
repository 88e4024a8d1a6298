/*
 * Sets up the Linux single-instance channel: a private folder check, an exclusive flock on a lock
 * file, a Unix socket file listening with mode 0600, a peer-user check and non-blocking receive
 * and send for the listener. A later start calls SendRequest, which repeats TryRequest on fresh
 * sockets against one clock until an answer line comes or the time runs out. Every descriptor is
 * held in a TUniqueFd. Failures are reported through errno, which ListenAt restores after its
 * cleanup.
 */
#include "qt/local_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <utility>

namespace pestrel {

namespace {

// How long a later start waits before it tries again to reach a reader that is starting.
constexpr int kRetryMs = 20;

// The path must leave at least one zero byte of the cleared sun_path to end it: with Linux's
// 108-byte sun_path, 107 bytes fit and 108 are rejected.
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

TUniqueFd NewSocket() {
  // Non-blocking, so connect, send and recv return at once and poll alone carries the waiting.
  return TUniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

// Clamped at 0 so poll returns at once instead of waiting forever on a negative value: timeout 500
// and 620 elapsed give 0.
int RemainingMs(const QElapsedTimer& clock, int timeout_ms) {
  return static_cast<int>(std::max<qint64>(0, timeout_ms - clock.elapsed()));
}

void Pause(int milliseconds) {
  // Callers pass at most kRetryMs, so tv_nsec stays below one second (20 ms is 20,000,000 ns).
  const timespec pause{0, static_cast<long>(milliseconds) * 1000000L};
  nanosleep(&pause, nullptr);
}

// What one attempt of a later start came to.
enum class TAttempt { Answered, TryAgain, Silent };

// "VERB" or "VERB 123".
bool IsAnswer(const QByteArray& line, const QByteArray& verb) {
  if (line == verb) return true;
  // With verb "OK": "OK 12" passes, while "OK " and "OK x" fail.
  if (!line.startsWith(verb + ' ') || line.size() == verb.size() + 1) return false;
  for (qsizetype i = verb.size() + 1; i < line.size(); ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
  }
  return true;
}

// One attempt on one new connection. Silent means poll saw the shared time run out or failed, and
// SendRequest then gives up; TryAgain covers a reader turning the connection away.
TAttempt TryRequest(const sockaddr_un& address, const QByteArray& request, const QByteArray& verb,
                    const QElapsedTimer& clock, int timeout_ms, QByteArray* line) {
  const TUniqueFd fd = NewSocket();
  if (!fd.Valid()) return TAttempt::Silent;
  // Not there yet (a reader starting), refused (no one listening) or a full queue (a reader
  // that does not take connections): all worth another try while the time lasts.
  if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return TAttempt::TryAgain;
  }
  qsizetype sent = 0;
  while (sent < request.size()) {
    pollfd wait{fd.Get(), POLLOUT, 0};
    if (poll(&wait, 1, RemainingMs(clock, timeout_ms)) <= 0) return TAttempt::Silent;
    const ssize_t n = send(fd.Get(), request.constData() + sent,
                           static_cast<size_t>(request.size() - sent), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return TAttempt::TryAgain;  // turned away: too many connections at once
    }
    sent += n;
  }
  QByteArray answer;
  while (!answer.contains('\n')) {
    pollfd wait{fd.Get(), POLLIN, 0};
    if (poll(&wait, 1, RemainingMs(clock, timeout_ms)) <= 0) return TAttempt::Silent;
    // The answer must be one short line: more than 32 bytes without a line feed counts as turned
    // away.
    char buffer[16];
    const ssize_t n = recv(fd.Get(), buffer, sizeof(buffer), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return TAttempt::TryAgain;  // closed without an answer: turned away
    answer.append(buffer, n);
    if (answer.size() > 32) return TAttempt::TryAgain;
  }
  // Anything after the first line feed is dropped.
  answer.truncate(answer.indexOf('\n'));
  if (!IsAnswer(answer, verb)) return TAttempt::TryAgain;
  if (line) *line = answer;
  return TAttempt::Answered;
}

}  // namespace

TUniqueFd& TUniqueFd::operator=(TUniqueFd&& other) noexcept {
  // Without this check, self-assignment would close the descriptor it is about to keep.
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

void TUniqueFd::Reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

int TUniqueFd::Release() {
  return std::exchange(fd_, -1);
}

bool IsPrivateFolder(const QByteArray& path) {
  struct stat info;
  // lstat does not follow a symbolic link. The 07777 mask keeps the setuid, setgid and sticky
  // bits, so any of them set fails the check.
  return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 07777) == 0700;
}

bool PreparePrivateFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  // Made here, it is ours: its mode is set whatever the umask took away.
  if (mkdir(path.constData(), 0700) == 0) chmod(path.constData(), 0700);
  // When mkdir fails, for example because the folder exists, an existing folder is only checked,
  // never changed.
  return IsPrivateFolder(path);
}

TLockResult TakeLock(const QString& path, TUniqueFd& lock) {
  TUniqueFd fd(
      open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.Valid()) return TLockResult::CannotOpen;
  if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? TLockResult::HeldByOther : TLockResult::CannotLock;
  }
  // `lock` changes only on success; on failure the new descriptor closes on return.
  lock = std::move(fd);
  return TLockResult::Taken;
}

bool FitsSocketAddress(const QString& path) {
  sockaddr_un address;
  return MakeAddress(path, address);
}

TUniqueFd ListenAt(const QString& path, int backlog) {
  sockaddr_un address;
  if (!MakeAddress(path, address)) {
    errno = ENAMETOOLONG;
    return {};
  }
  const QByteArray file = QFile::encodeName(path);
  // bind fails on an existing file, so a leftover socket file is removed first. The mode is set
  // before listen, so no connection is taken before it is 0600.
  unlink(file.constData());
  TUniqueFd fd = NewSocket();
  if (fd.Valid() &&
      bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
      chmod(file.constData(), 0600) == 0 && listen(fd.Get(), backlog) == 0) {
    return fd;
  }
  // Saved because close and unlink may overwrite errno.
  const int error = errno;
  fd.Reset();
  unlink(file.constData());
  errno = error;
  return {};
}

TUniqueFd AcceptConnection(int listener, int& error) {
  TUniqueFd fd(accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  error = fd.Valid() ? 0 : errno;
  return fd;
}

bool PeerIsOwnUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer) &&
         peer.uid == geteuid();
}

TReceived ReceiveSome(int fd, QByteArray& into) {
  char chunk[4096];
  const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
  // EAGAIN or EINTR means nothing yet; 0 (peer closed) or any other error counts as Closed.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return TReceived::NothingYet;
  if (n <= 0) return TReceived::Closed;
  into.append(chunk, n);
  return TReceived::Bytes;
}

void SendWithoutWaiting(int fd, const QByteArray& bytes) {
  // The result is ignored. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
  send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool SendRequest(const QString& socket_path, const QByteArray& request, const QByteArray& verb,
                 int timeout_ms, QByteArray* answer) {
  sockaddr_un address;
  if (!MakeAddress(socket_path, address)) return false;
  QElapsedTimer clock;
  clock.start();
  while (true) {
    switch (TryRequest(address, request, verb, clock, timeout_ms, answer)) {
      case TAttempt::Answered:
        return true;
      case TAttempt::Silent:
        return false;
      case TAttempt::TryAgain:
        break;
    }
    // The clock is shared by all attempts: a 1000 ms timeout with 990 elapsed pauses 10 ms, and
    // the next attempt polls with 0 left.
    const int left = RemainingMs(clock, timeout_ms);
    if (left == 0) return false;
    Pause(std::min(kRetryMs, left));
  }
}

}  // namespace pestrel
