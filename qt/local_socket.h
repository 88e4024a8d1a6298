// The Linux side of the single-instance channel: a folder only this user can enter, a lock
// held for the whole run, a Unix socket file that serves only this user's processes, and a
// later start's one request over it. Every descriptor here is owned by a TUniqueFd.
#pragma once

#include <QByteArray>
#include <QString>

namespace pestrel {

// A descriptor owned by one object and closed with it.
class TUniqueFd {
 public:
  TUniqueFd() = default;
  explicit TUniqueFd(int fd) : fd_(fd) {}
  ~TUniqueFd() { Reset(); }
  TUniqueFd(TUniqueFd&& other) noexcept : fd_(other.Release()) {}
  TUniqueFd& operator=(TUniqueFd&& other) noexcept;
  TUniqueFd(const TUniqueFd&) = delete;
  TUniqueFd& operator=(const TUniqueFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Reset();
  int Release();

 private:
  int fd_ = -1;
};

// Whether `path` is a real folder (not a symbolic link to one) of this user with mode 0700.
bool IsPrivateFolder(const QByteArray& path);
// Creates `folder` with mode 0700 when it is missing; true when it is then private.
bool PreparePrivateFolder(const QString& folder);

enum class TLockResult { Taken, HeldByOther, CannotOpen, CannotLock };
// Opens (or creates, mode 0600) the file at `path` and takes its exclusive lock without
// waiting; the lock lasts as long as `lock` holds the descriptor. When the file cannot be
// opened, errno says why.
TLockResult TakeLock(const QString& path, TUniqueFd& lock);

// Whether `path` fits a Unix socket address.
bool FitsSocketAddress(const QString& path);
// A socket listening at `path`, a new socket file of mode 0600 (a file left there is
// replaced). Invalid when that fails; errno says why, and no file is left.
TUniqueFd ListenAt(const QString& path, int backlog);
// The next connection waiting on `listener`, not blocking. Invalid when there is none or it
// failed; `error` is errno then.
TUniqueFd AcceptConnection(int listener, int& error);
// Whether the process at the other end of the connected Unix socket `fd` runs as this user.
bool PeerIsOwnUser(int fd);

enum class TReceived { Bytes, NothingYet, Closed };
// Appends what has arrived on `fd` to `into`.
TReceived ReceiveSome(int fd, QByteArray& into);
// Sends `bytes` without waiting; a peer that has gone is no error.
void SendWithoutWaiting(int fd, const QByteArray& bytes);

// A later start's side: sends `request` to the socket at `socket_path` and waits up to
// `timeout_ms` for an answer, one short line of `verb` alone or followed by a space and
// digits, trying again while no one listens yet or the listener turns the connection away.
// True when the answer came; `answer` then holds its line, without the line feed.
bool SendRequest(const QString& socket_path, const QByteArray& request, const QByteArray& verb,
                 int timeout_ms, QByteArray* answer = nullptr);

}  // namespace pestrel
