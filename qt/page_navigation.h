// Fetching a page for the page area: the address, the limits, the redirects it follows, the
// answers it takes and how they become text. No widget: the page area shows what arrives.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

#include "qt/page_fetch.h"

class QTimer;

namespace pestrel {

// Limits of a fetched page: the whole fetch, name lookup and redirects included, ends within
// the time; an answer that announces or brings more bytes than the cap is cut off at once.
// The read buffer keeps the network layer from reading far ahead of us.
inline constexpr int kNavigateTimeoutMs = 15000;
inline constexpr qint64 kNavigateMaxBytes = 1024 * 1024;
inline constexpr qint64 kNavigateReadBufferBytes = 64 * 1024;
inline constexpr int kNavigateMaxRedirects = 5;
// The answer's header fields together: a server's header is a few hundred bytes.
inline constexpr qint64 kNavigateMaxHeaderBytes = 64 * 1024;

class TPageNavigation : public QObject {
  Q_OBJECT

 public:
  // Why a fetch ended without a page.
  enum class TFailure {
    BadAddress,       // not an http or https address with a host
    HostNotFound,     // the name lookup failed
    Refused,          // nothing listens there
    TimedOut,         // no whole answer within the time
    TooLarge,         // the answer (inflated) or its header announced or brought more than the cap
    NotAPage,         // neither HTML nor plain text
    ErrorStatus,      // an HTTP status other than 2xx
    RedirectRefused,  // sent on to another server, or away from the web
    RedirectLoop,     // sent round in a circle, or on and on
    NetworkError,     // anything else on the way
  };
  Q_ENUM(TFailure)

  explicit TPageNavigation(QObject* parent = nullptr);
  ~TPageNavigation() override;

  // Starts fetching `address`, ending a fetch under way first. Ends with Arrived or Failed,
  // a bad address at once.
  void Start(const QString& address);
  // Ends a fetch under way without a word.
  void Cancel();
  // True while a fetch is under way.
  bool Running() const { return fetch_ != nullptr; }
  // The time a fetch may take, counted from its start; also applies to a fetch under way.
  void SetTimeout(int milliseconds);

  // A redirect of a fetch from `from` is followed only to the same server: http or https,
  // the same host and port (or from plain http on port 80 to https on port 443).
  static bool SameServer(const QUrl& from, const QUrl& to);
  // Turns a fetched answer into text: the charset of the header or of the page's meta tag,
  // otherwise UTF-8 when the bytes are valid UTF-8, otherwise cp1251.
  static QString DecodeAnswer(const QByteArray& body, const QByteArray& content_type);

 signals:
  // The page fetched, as HTML (a plain text answer made into a page).
  void Arrived(const QString& page);
  // The fetch ended without a page; `status` is the HTTP status for ErrorStatus, otherwise 0.
  void Failed(pestrel::TPageNavigation::TFailure reason, int status);

 private:
  void CheckAnswerHeader();
  void TakeAnswerBytes();
  void CheckRedirect(const QUrl& target);
  // Ends the fetch under way for `reason`; its end is reported as that failure.
  void Refuse(TFailure reason, int status = 0);
  void Finished();

  std::unique_ptr<IPageFetch> fetch_;
  QUrl origin_;
  // Every address asked for in this fetch, the first included.
  QList<QUrl> visited_;
  QByteArray answer_;
  QTimer* deadline_ = nullptr;
  QElapsedTimer started_;
  int timeout_ms_ = kNavigateTimeoutMs;
  bool refused_ = false;
  TFailure refusal_ = TFailure::NetworkError;
  int refusal_status_ = 0;
};

}  // namespace pestrel
