// The module behind IPageFetch: Qt's network access manager.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "qt/page_fetch.h"

namespace pestrel {
namespace {

QNetworkAccessManager& Manager() {
  // One for the whole run, never torn down. Destroyed with the application object, it
  // stopped its network thread while the application was half gone, and now and then left
  // that thread's objects behind (LeakSanitizer saw it in about one run of a fetch in 150).
  static QNetworkAccessManager* manager = new QNetworkAccessManager;
  return *manager;
}

class TQtPageFetch final : public IPageFetch {
 public:
  TQtPageFetch(QNetworkReply* reply, TEvents events)
      : reply_(reply), events_(std::move(events)), guard_(new QObject) {
    QObject::connect(reply, &QNetworkReply::metaDataChanged, guard_,
                     [this] { events_.HeaderChanged(); });
    QObject::connect(reply, &QNetworkReply::readyRead, guard_, [this] { events_.BytesArrived(); });
    QObject::connect(reply, &QNetworkReply::redirected, guard_,
                     [this](const QUrl& target) { events_.Redirected(target); });
    QObject::connect(reply, &QNetworkReply::finished, guard_, [this] {
      // The page area lets go of the fetch in there: the call must not run from inside this.
      const std::function<void()> finished = events_.Finished;
      finished();
    });
  }

  ~TQtPageFetch() override {
    // The network layer's own connections to the reply stay; ours end here, so the abort
    // below reports nothing.
    if (reply_) {
      QObject::disconnect(reply_.data(), nullptr, guard_, nullptr);
      reply_->abort();
      reply_->deleteLater();
    }
    guard_->deleteLater();
  }

  int HttpStatus() const override {
    return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  }

  std::optional<qint64> AnnouncedLength() const override {
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid()) return std::nullopt;
    return length.toLongLong();
  }

  QByteArray ContentType() const override {
    return reply_->header(QNetworkRequest::ContentTypeHeader).toByteArray();
  }

  qint64 HeaderBytes() const override {
    qint64 bytes = 0;
    for (const QNetworkReply::RawHeaderPair& field : reply_->rawHeaderPairs()) {
      bytes += field.first.size() + field.second.size() + 4;  // ": " and CR LF
    }
    return bytes;
  }

  QByteArray Read(qint64 max_bytes) override { return reply_->read(max_bytes); }

  void FollowRedirect() override { emit reply_->redirectAllowed(); }

  void AbortLater() override {
    QMetaObject::invokeMethod(reply_.data(), &QNetworkReply::abort, Qt::QueuedConnection);
  }

  TError Error() const override {
    switch (reply_->error()) {
      case QNetworkReply::NoError:
        return TError::None;
      case QNetworkReply::HostNotFoundError:
        return TError::HostNotFound;
      case QNetworkReply::ConnectionRefusedError:
        return TError::Refused;
      case QNetworkReply::TimeoutError:
        return TError::TimedOut;
      case QNetworkReply::TooManyRedirectsError:
        return TError::TooManyRedirects;
      case QNetworkReply::InsecureRedirectError:
        return TError::BadRedirect;
      default:
        return TError::Other;
    }
  }

 private:
  QPointer<QNetworkReply> reply_;
  TEvents events_;
  QObject* guard_;
};

}  // namespace
}  // namespace pestrel

extern "C" Q_DECL_EXPORT pestrel::IPageFetch* PestrelStartPageFetch(
    const pestrel::TPageFetchRequest& request, pestrel::IPageFetch::TEvents& events) {
  QNetworkRequest asked(request.Url);
  asked.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::UserVerifiedRedirectPolicy);
  asked.setMaximumRedirectsAllowed(request.MaxRedirects);
  // The network layer inflates a compressed answer by itself, and its own check of a bomb
  // ended as an error of its own or a fetch that never finished. Off: the reader of the
  // answer counts what it inflates to against the page's cap, and ends it there.
  asked.setDecompressedSafetyCheckThreshold(-1);
  asked.setHeader(QNetworkRequest::UserAgentHeader, request.UserAgent);
  QNetworkReply* reply = pestrel::Manager().get(asked);
  reply->setReadBufferSize(request.ReadBufferBytes);
  return new pestrel::TQtPageFetch(reply, std::move(events));
}
