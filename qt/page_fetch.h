// One page fetched over HTTP or HTTPS for the page area. The network layer behind it lives in
// a module of its own (libpestrel_fetch.so), loaded the first time a page is fetched: the
// program starts without loading Qt's network library and the libraries it needs, whose
// symbols would all be bound at start.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace pestrel {

struct TPageFetchRequest {
  QUrl Url;
  QString UserAgent;
  int MaxRedirects = 0;
  // How far the network layer may read ahead of the bytes taken with Read.
  qint64 ReadBufferBytes = 0;
};

class IPageFetch {
 public:
  enum class TError { None, HostNotFound, Refused, TimedOut, BadRedirect, TooManyRedirects, Other };
  // Called from the event loop while the fetch runs; never once it is destroyed.
  struct TEvents {
    std::function<void()> HeaderChanged;
    std::function<void()> BytesArrived;
    // Sent on to `target` (relative to the address asked for); FollowRedirect goes on.
    std::function<void(const QUrl& target)> Redirected;
    std::function<void()> Finished;
  };

  // Ends a fetch still running; its Finished is not called.
  virtual ~IPageFetch() = default;
  // 0 until the answer's header has come.
  virtual int HttpStatus() const = 0;
  virtual std::optional<qint64> AnnouncedLength() const = 0;
  // The Content-Type header as sent.
  virtual QByteArray ContentType() const = 0;
  // The size of the answer's header fields, names and values with their separators.
  virtual qint64 HeaderBytes() const = 0;
  virtual QByteArray Read(qint64 max_bytes) = 0;
  virtual void FollowRedirect() = 0;
  // Ends the transfer from the event loop, not inside the network layer's own calls;
  // Finished follows.
  virtual void AbortLater() = 0;
  // Why the fetch ended, once Finished has been called.
  virtual TError Error() const = 0;
};

// Starts a GET; null when the module cannot be loaded.
std::unique_ptr<IPageFetch> StartPageFetch(const TPageFetchRequest& request,
                                           IPageFetch::TEvents events);

// The module's entry point, looked up by name.
using TStartPageFetchEntry = IPageFetch* (*)(const TPageFetchRequest& request,
                                             IPageFetch::TEvents& events);
inline constexpr char kStartPageFetchEntry[] = "PestrelStartPageFetch";

}  // namespace pestrel
