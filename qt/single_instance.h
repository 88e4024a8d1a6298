// One running reader per user. The first start listens on a socket file in a folder only
// this user can enter; a later start hands its request over that socket and ends. This is
// the channel and its line protocol; the sockets, the lock and the folder are in
// local_socket.h.
//
// The folder is $XDG_RUNTIME_DIR/pestrel when the runtime folder is this user's own with
// mode 0700, else /tmp/pestrel-<uid>; either is created with mode 0700 and used only when it
// is a real folder (not a symbolic link) of this user with mode 0700. Beside the socket
// ("socket", mode 0600) lies "lock": the first instance holds an flock on it for its whole
// run, so two starts racing never both become first, and a socket file left by a crashed
// reader (whose lock the system released) is known to be stale and is replaced.
//
// A message is one line of a known verb:
//   "open /absolute/path\n"  a file to open; UTF-8, at most kChannelMaxPath bytes
//   "raise\n"                come forward; ends the request
// The first instance answers a request with "ok\n" and closes the connection. A line of
// anything else, a peer running as another user, a connection beyond the few served at
// once, and a connection idle for longer than the idle time are closed without an answer.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include "qt/local_socket.h"

class QSocketNotifier;

namespace pestrel {

enum class TInstanceOutcome {
  First,       // no reader ran: this one listens from now on
  HandedOver,  // a running reader took the request
  NoAnswer,    // a reader holds the channel but did not answer in time
};

// How long a second start waits for the running reader's answer.
inline constexpr int kChannelAnswerMs = 2000;
// How long the running reader keeps a connection that has not finished its request.
inline constexpr int kChannelIdleMs = 1000;
inline constexpr int kChannelMaxConnections = 4;
inline constexpr int kChannelMaxPath = 4096;
inline constexpr int kChannelMaxFiles = 1024;

class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit TSingleInstance(QString folder = DefaultFolder(), QObject* parent = nullptr);
  ~TSingleInstance() override;

  static QString DefaultFolder();
  // Creates `folder` with mode 0700 when it is missing; true when it is then a real folder
  // of this user with mode 0700.
  static bool PrepareFolder(const QString& folder);

  // Takes the channel, or hands `files` (relative names made absolute against the current
  // folder) and a "raise" to the reader that holds it. Without a usable folder or socket the
  // reader runs unguarded, as the first, after one line on stderr.
  TInstanceOutcome Claim(const QStringList& files = {});
  // The outcome of the last Claim (First before any).
  TInstanceOutcome Outcome() const { return outcome_; }
  QString SocketPath() const;
  bool Listening() const { return listen_.Valid(); }

  // The idle time of a connection (kChannelIdleMs unless a test shortens it).
  void SetIdleTimeout(int milliseconds) { idle_ms_ = milliseconds; }

 signals:
  // At most once per turn of the event loop, however many requests came in.
  void RaiseRequested();
  // The files of one request, in the order sent, before its raise.
  void FilesReceived(const QStringList& files);

 private:
  class TConnection;

  bool Listen();
  void AcceptConnections();
  void PauseAccepting(int milliseconds);
  void Drop(TConnection* connection);
  void RequestRaise();

  QString folder_;
  TInstanceOutcome outcome_ = TInstanceOutcome::First;
  TUniqueFd lock_;
  TUniqueFd listen_;
  QSocketNotifier* listener_ = nullptr;
  QElapsedTimer accept_window_;
  int accepted_in_window_ = 0;
  QVector<TConnection*> connections_;
  int idle_ms_ = kChannelIdleMs;
  bool raise_pending_ = false;
};

// The later start's side on its own: sends `files` (each made absolute) and "raise" to the
// reader listening on `socket_path` and waits up to `timeout_ms` for its answer, trying
// again while the reader is not yet listening or turns the connection away. True when the
// reader answered.
bool HandOver(const QString& socket_path, const QStringList& files, int timeout_ms);

}  // namespace pestrel
