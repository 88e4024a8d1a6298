#include "qt/page_navigation.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

#include "pestrel_version.h"
#include "qt/strings.h"
#include "text/cp1251.h"

namespace pestrel {

namespace {

bool IsWebScheme(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QByteArray MimeType(const IPageFetch& fetch) {
  return fetch.ContentType().split(';').first().trimmed().toLower();
}

bool Readable(const QByteArray& mime) {
  return mime.isEmpty() || mime == "text/html" || mime == "text/plain" ||
         mime == "application/xhtml+xml";
}

// Qt 6.4 drops every field of a header past its own limits (about 100 fields or 256 KiB:
// measured, a header of 200 KB came with none, and one of 14 MB after 3.9 s of the network
// thread) and hands over the answer all the same. A web server sends at least a length or a
// type, so an answer without a single field had a header too large to keep.
bool HeaderTooLarge(const IPageFetch& fetch) {
  const qint64 bytes = fetch.HeaderBytes();
  return bytes == 0 || bytes > kNavigateMaxHeaderBytes;
}

bool IsRedirect(int status) {
  return status >= 300 && status <= 399;
}

QByteArray CharsetOf(const QByteArray& body, const QByteArray& content_type) {
  static const QRegularExpression header_charset(
      QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:\\-]+)"),
      QRegularExpression::CaseInsensitiveOption);
  auto match = header_charset.match(QString::fromLatin1(content_type));
  if (match.hasMatch()) return match.captured(1).toLatin1().toLower();
  // Old pages name their code page in a meta tag near the top.
  static const QRegularExpression meta_charset(
      QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?([A-Za-z0-9_.:\\-]+)"),
      QRegularExpression::CaseInsensitiveOption);
  match = meta_charset.match(QString::fromLatin1(body.left(2048)));
  if (match.hasMatch()) return match.captured(1).toLatin1().toLower();
  return {};
}

}  // namespace

TPageNavigation::TPageNavigation(QObject* parent) : QObject(parent) {}

TPageNavigation::~TPageNavigation() {
  Cancel();
}

QString TPageNavigation::DecodeAnswer(const QByteArray& body, const QByteArray& content_type) {
  const QByteArray charset = CharsetOf(body, content_type);
  const std::string_view bytes(body.constData(), static_cast<size_t>(body.size()));
  if (charset == "windows-1251" || charset == "cp1251" || charset == "x-cp1251" ||
      charset == "win-1251") {
    return ToQString(DecodeCp1251(bytes));
  }
  if (!charset.isEmpty()) {
    QStringDecoder decoder(charset.constData());
    if (decoder.isValid()) {
      QString text = decoder.decode(body);
      if (!decoder.hasError()) return text;
    }
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(body);
  if (!utf8.hasError()) return text;
  return ToQString(DecodeCp1251(bytes));
}

void TPageNavigation::SetTimeout(int milliseconds) {
  timeout_ms_ = std::max(0, milliseconds);
  if (Running()) {
    deadline_->start(static_cast<int>(std::max<qint64>(0, timeout_ms_ - started_.elapsed())));
  }
}

bool TPageNavigation::SameServer(const QUrl& from, const QUrl& to) {
  if (!IsWebScheme(from) || !IsWebScheme(to)) return false;
  if (from.host().isEmpty() || from.host().compare(to.host(), Qt::CaseInsensitive) != 0) {
    return false;
  }
  const bool from_https = from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  const bool to_https = to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  const int from_port = from.port(from_https ? 443 : 80);
  const int to_port = to.port(to_https ? 443 : 80);
  if (from_port == to_port) return true;
  return !from_https && to_https && from_port == 80 && to_port == 443;
}

void TPageNavigation::Start(const QString& address) {
  Cancel();
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || !IsWebScheme(url) || url.host().isEmpty()) {
    emit Failed(TFailure::BadAddress, 0);
    return;
  }
  if (!deadline_) {
    deadline_ = new QTimer(this);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] { Refuse(TFailure::TimedOut); });
  }
  origin_ = url;
  visited_ = {url.adjusted(QUrl::NormalizePathSegments)};
  answer_.clear();
  refused_ = false;
  IPageFetch::TEvents events;
  events.HeaderChanged = [this] { CheckAnswerHeader(); };
  events.BytesArrived = [this] { TakeAnswerBytes(); };
  events.Redirected = [this](const QUrl& target) { CheckRedirect(target); };
  events.Finished = [this] { Finished(); };
  fetch_ = StartPageFetch({url, QStringLiteral("Pestrel/" PESTREL_VERSION), kNavigateMaxRedirects,
                           kNavigateReadBufferBytes},
                          std::move(events));
  if (!fetch_) {
    // The network module is not installed.
    emit Failed(TFailure::NetworkError, 0);
    return;
  }
  started_.start();
  deadline_->start(timeout_ms_);
}

void TPageNavigation::Cancel() {
  if (deadline_) deadline_->stop();
  fetch_.reset();
}

void TPageNavigation::Refuse(TFailure reason, int status) {
  if (!fetch_ || refused_) return;
  refused_ = true;
  refusal_ = reason;
  refusal_status_ = status;
  // Nothing more is read meanwhile, so the read buffer holds the transfer.
  fetch_->AbortLater();
}

// Refuses an answer as soon as its header shows it will not be shown: an error status, a
// type that is not a page, or an announced length above the cap.
void TPageNavigation::CheckAnswerHeader() {
  if (!fetch_ || refused_) return;
  const int status = fetch_->HttpStatus();
  if (status == 0) return;
  if (HeaderTooLarge(*fetch_)) {
    Refuse(TFailure::TooLarge);
    return;
  }
  if (IsRedirect(status)) return;
  if (status < 200 || status > 299) {
    Refuse(TFailure::ErrorStatus, status);
    return;
  }
  const std::optional<qint64> length = fetch_->AnnouncedLength();
  if (length && *length > kNavigateMaxBytes) {
    Refuse(TFailure::TooLarge);
    return;
  }
  if (!Readable(MimeType(*fetch_))) Refuse(TFailure::NotAPage);
}

void TPageNavigation::TakeAnswerBytes() {
  if (!fetch_ || refused_) return;
  answer_ += fetch_->Read(kNavigateMaxBytes + 1 - answer_.size());
  if (answer_.size() > kNavigateMaxBytes) Refuse(TFailure::TooLarge);
}

void TPageNavigation::CheckRedirect(const QUrl& target) {
  if (!fetch_ || refused_) return;
  const QUrl next = visited_.last().resolved(target);
  if (!SameServer(origin_, next)) {
    Refuse(TFailure::RedirectRefused);
    return;
  }
  if (visited_.contains(next.adjusted(QUrl::NormalizePathSegments)) ||
      visited_.size() > kNavigateMaxRedirects) {
    Refuse(TFailure::RedirectLoop);
    return;
  }
  visited_.append(next.adjusted(QUrl::NormalizePathSegments));
  answer_.clear();
  fetch_->FollowRedirect();
}

void TPageNavigation::Finished() {
  // Ended here; the fetch is gone when this returns.
  const std::unique_ptr<IPageFetch> fetch = std::move(fetch_);
  if (!fetch) return;
  deadline_->stop();
  const int status = fetch->HttpStatus();
  if (refused_) {
    emit Failed(refusal_, refusal_status_);
    return;
  }
  switch (fetch->Error()) {
    case IPageFetch::TError::None:
      break;
    case IPageFetch::TError::HostNotFound:
      emit Failed(TFailure::HostNotFound, 0);
      return;
    case IPageFetch::TError::Refused:
      emit Failed(TFailure::Refused, 0);
      return;
    case IPageFetch::TError::TimedOut:
      emit Failed(TFailure::TimedOut, 0);
      return;
    case IPageFetch::TError::BadRedirect:
      emit Failed(TFailure::RedirectRefused, 0);
      return;
    case IPageFetch::TError::TooManyRedirects:
      emit Failed(TFailure::RedirectLoop, 0);
      return;
    case IPageFetch::TError::Other:
      if (IsRedirect(status)) {
        // Sent on to an address the network layer does not fetch at all.
        emit Failed(TFailure::RedirectRefused, 0);
      } else if (status != 0 && (status < 200 || status > 299)) {
        emit Failed(TFailure::ErrorStatus, status);
      } else {
        emit Failed(TFailure::NetworkError, 0);
      }
      return;
  }
  // The header's size is known only now when the whole answer came at once.
  if (HeaderTooLarge(*fetch)) {
    emit Failed(TFailure::TooLarge, 0);
    return;
  }
  if (status < 200 || status > 299) {
    emit Failed(TFailure::ErrorStatus, status);
    return;
  }
  const QByteArray mime = MimeType(*fetch);
  if (!Readable(mime)) {
    emit Failed(TFailure::NotAPage, 0);
    return;
  }
  answer_ += fetch->Read(kNavigateMaxBytes + 1 - answer_.size());
  if (answer_.size() > kNavigateMaxBytes) {
    emit Failed(TFailure::TooLarge, 0);
    return;
  }
  QString text = DecodeAnswer(answer_, fetch->ContentType());
  answer_.clear();
  if (mime == "text/plain") text = Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
  emit Arrived(text);
}

}  // namespace pestrel
