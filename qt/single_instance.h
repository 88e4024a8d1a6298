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
//   "file /absolute/path\n"  a file to open: the bytes of its name as the file system has
//                            them (UTF-8 or not), "%", CR, LF, NUL and every byte outside
//                            printable ASCII written as "%XX"; at most kChannelMaxPath bytes
//                            once decoded
//   "open /absolute/path\n"  the same, the name in UTF-8 as it is (no LF can be in it)
//   "raise\n"                come forward; ends the request
// The first instance answers a request with "ok\n" when it took every file, "ok N\n" when
// N of them were not taken (more files wait to be opened than it keeps), and closes the
// connection. A line of anything else, a peer running as another user, a connection beyond
// the few served at once, and a connection idle for longer than the idle time are closed
// without an answer.
//
// Files handed over wait with the channel until the reader takes them (TakeFiles): at most
// kChannelMaxWaitingFiles files and kChannelMaxWaitingBytes bytes of names; a file already
// waiting is not added twice. A flood of requests while a window is up costs no more.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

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
inline constexpr int kChannelMaxWaitingFiles = 1024;
inline constexpr qsizetype kChannelMaxWaitingBytes = 1024 * 1024;

// File names as the file system has them: bytes, not necessarily UTF-8.
using TFileNames = std::vector<std::string>;

// What a hand-over came to.
struct THandOver {
  bool Answered = false;  // the reader answered the request
  int NotTaken = 0;       // files it did not take, and those the line format cannot carry
};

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
  // reader runs unguarded, as the first, after one line on stderr. It needs no application
  // object: a later start hands over before it has one (and before it reads any base). The
  // channel is served once an application object exists and Claim is called again, which
  // then only returns the outcome.
  TInstanceOutcome Claim(const TFileNames& files = {});
  // The outcome of the last Claim (First before any).
  TInstanceOutcome Outcome() const { return outcome_; }
  // After a hand-over: the files the running reader did not take.
  int NotHandedOver() const { return not_handed_over_; }
  QString SocketPath() const;
  bool Listening() const { return listen_.Valid(); }

  // The idle time of a connection (kChannelIdleMs unless a test shortens it).
  void SetIdleTimeout(int milliseconds) { idle_ms_ = milliseconds; }

  // Adds `files` to those waiting, in order, each unless it waits already, while the limits
  // allow; the number of files not taken. FilesWaiting follows when any was added.
  int Offer(const TFileNames& files);
  // The files waiting, in the order they came; none wait afterwards.
  TFileNames TakeFiles();

 signals:
  // At most once per turn of the event loop, however many requests came in.
  void RaiseRequested();
  // Files of a request wait to be taken, before its raise.
  void FilesWaiting();

 private:
  class TConnection;

  bool Listen();
  void Serve();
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
  bool claimed_ = false;
  int not_handed_over_ = 0;
  TFileNames waiting_;
  std::unordered_set<std::string> waiting_names_;
  qsizetype waiting_bytes_ = 0;
};

// The later start's side on its own: sends `files` (each made absolute) and "raise" to the
// reader listening on `socket_path` and waits up to `timeout_ms` for its answer, trying
// again while the reader is not yet listening or turns the connection away. The files are
// named only, never opened.
THandOver HandOver(const QString& socket_path, const TFileNames& files, int timeout_ms);

// `name` made absolute against the current folder, byte for byte.
std::string AbsoluteFileName(const std::string& name);
// A file name as one line of the channel carries it, and back (nothing when malformed).
QByteArray EncodeChannelName(const std::string& name);
std::optional<std::string> DecodeChannelName(QByteArrayView line);

}  // namespace pestrel
