#include "qt/html_view.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextObjectInterface>
#include <QTimer>
#include <algorithm>

#include "pestrel_version.h"
#include "text/cp1251.h"
#include "text/html_sanitize.h"

namespace pestrel {

namespace {

QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string_view ToU16View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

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

// Stands in for the document's image handler, which would read a picture file named by a
// page straight from the disk. Pictures take the room their page gives them and stay empty.
class TNoImages : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  using QObject::QObject;
  QSizeF intrinsicSize(QTextDocument* /*doc*/, int /*position*/,
                       const QTextFormat& format) override {
    const QTextImageFormat image = format.toImageFormat();
    return QSizeF(std::max(0.0, image.width()), std::max(0.0, image.height()));
  }
  void drawObject(QPainter* /*painter*/, const QRectF& /*rect*/, QTextDocument* /*doc*/,
                  int /*position*/, const QTextFormat& /*format*/) override {}
};

// A document that fetches nothing: without this the document reads any local file a page
// names, whatever the view answers.
class TSealedDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int /*type*/, const QUrl& /*name*/) override { return {}; }
};

}  // namespace

THtmlView::THtmlView(QWidget* parent) : QTextBrowser(parent) {
  setReadOnly(true);
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setFrameShape(QFrame::NoFrame);
  setUndoRedoEnabled(false);
  setDocument(new TSealedDocument(this));
  no_images_ = new TNoImages(this);
  ApplyZoom(2);
}

THtmlView::~THtmlView() {
  CancelNavigation();
}

THtmlView* CreateHtmlViewer(QWidget* parent) {
  return new THtmlView(parent);
}

void THtmlView::Send(uint32_t message, uint32_t /*wparam*/, int32_t value,
                     std::u16string_view text) {
  switch (message) {
    case DTM_CLEAR:
      // A page given by the program wins over one still being fetched.
      CancelNavigation();
      pending_.clear();
      break;
    case DTM_ADDTEXTW:
      pending_.append(text);
      break;
    case DTM_ENDOFSOURCE:
      Display(ToQString(pending_));
      pending_.clear();
      break;
    case DTM_ZOOMLEVEL:
      ApplyZoom(value);
      break;
    case DTM_ENABLECONTEXTMENU:
      context_menu_ = value != 0;
      break;
    case DTM_NAVIGATE:
      StartNavigation(ToQString(text));
      break;
    default:
      break;
  }
}

QString THtmlView::BodyTextAttribute(const QString& page) {
  static const QRegularExpression body_tag(QStringLiteral("<body(\\s[^>]*)?>"),
                                           QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression text_attribute(
      QStringLiteral("(?:^|\\s)text\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
      QRegularExpression::CaseInsensitiveOption);
  const auto body = body_tag.match(page);
  if (!body.hasMatch()) return {};
  const auto text = text_attribute.match(body.captured(1));
  if (!text.hasMatch()) return {};
  for (int group = 1; group <= 3; ++group) {
    if (text.capturedStart(group) >= 0) return text.captured(group).trimmed();
  }
  return {};
}

void THtmlView::Display(const QString& source) {
  // Whatever the page, only known markup within the limits reaches the layout.
  const QString page = ToQString(SanitizeHtml(ToU16View(source)));
  // The text browser honours the body's bgcolor but not its text colour; the default style
  // sheet carries it, and must be reset for a page that names none.
  const QString attribute = BodyTextAttribute(page);
  body_text_ = attribute.isEmpty() ? QColor() : QColor::fromString(attribute);
  // List bullets are drawn in the palette's text colour, rules in their own: both follow the
  // page's text (black bullets on a night page's black would not be seen).
  QPalette own;
  if (body_text_.isValid()) own.setColor(QPalette::Text, body_text_);
  setPalette(own);
  const QColor ink = body_text_.isValid() ? body_text_ : palette().color(QPalette::Text);
  QString sheet = QStringLiteral("hr{background-color:%1}").arg(ink.name());
  if (body_text_.isValid()) sheet += QStringLiteral("body{color:%1}").arg(body_text_.name());
  document()->setDefaultStyleSheet(sheet);
  document()->documentLayout()->registerHandler(QTextFormat::ImageObject, no_images_);
  setHtml(page);
  FitColumn();
}

qreal THtmlView::ColumnWidth() const {
  return kColumnCharacters * QFontMetricsF(font()).averageCharWidth();
}

void THtmlView::FitColumn() {
  QTextFrame* root = document()->rootFrame();
  QTextFrameFormat format = root->frameFormat();
  const qreal edge = document()->documentMargin();
  const qreal spare = viewport()->width() - 2 * edge - ColumnWidth();
  const qreal side = spare > 0 ? edge + spare / 2 : edge;
  if (format.leftMargin() == side && format.rightMargin() == side) return;
  format.setLeftMargin(side);
  format.setRightMargin(side);
  root->setFrameFormat(format);
}

void THtmlView::resizeEvent(QResizeEvent* event) {
  QTextBrowser::resizeEvent(event);
  FitColumn();
}

void THtmlView::ApplyZoom(int32_t step) {
  zoom_step_ = std::clamp<int32_t>(step, 0, 4);
  SetPixelSize(kZoomPixelSizes[zoom_step_]);
}

void THtmlView::SetPixelSize(int pixels) {
  QFont view_font = font();
  view_font.setPixelSize(std::max(1, pixels));
  setFont(view_font);
  FitColumn();
}

QVariant THtmlView::loadResource(int /*type*/, const QUrl& /*name*/) {
  return {};
}

void THtmlView::contextMenuEvent(QContextMenuEvent* event) {
  if (!context_menu_) {
    event->ignore();
    return;
  }
  QMenu* menu = createStandardContextMenu(event->pos());
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // A popup takes no palette from its window: at night it would stay glaring white.
  menu->setPalette(window()->palette());
  menu->popup(event->globalPos());
}

QString THtmlView::DecodeAnswer(const QByteArray& body, const QByteArray& content_type) {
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

void THtmlView::SetNavigateTimeout(int milliseconds) {
  timeout_ms_ = std::max(0, milliseconds);
  if (Navigating()) {
    deadline_->start(static_cast<int>(std::max<qint64>(0, timeout_ms_ - started_.elapsed())));
  }
}

bool THtmlView::SameServer(const QUrl& from, const QUrl& to) {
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

void THtmlView::StartNavigation(const QString& address) {
  CancelNavigation();
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || !IsWebScheme(url) || url.host().isEmpty()) {
    emit NavigationFailed(TFailure::BadAddress, 0);
    return;
  }
  if (!deadline_) {
    deadline_ = new QTimer(this);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] { Refuse(TFailure::TimedOut); });
  }
  origin_ = url;
  answer_.clear();
  refused_ = false;
  IPageFetch::TEvents events;
  events.HeaderChanged = [this] { CheckAnswerHeader(); };
  events.BytesArrived = [this] { TakeAnswerBytes(); };
  events.Redirected = [this](const QUrl& target) { CheckRedirect(target); };
  events.Finished = [this] { NavigationFinished(); };
  fetch_ = StartPageFetch({url, QStringLiteral("Pestrel/" PESTREL_VERSION), kNavigateMaxRedirects,
                           kNavigateReadBufferBytes},
                          std::move(events));
  if (!fetch_) {
    // The network module is not installed.
    emit NavigationFailed(TFailure::NetworkError, 0);
    return;
  }
  started_.start();
  deadline_->start(timeout_ms_);
}

void THtmlView::CancelNavigation() {
  if (deadline_) deadline_->stop();
  fetch_.reset();
}

void THtmlView::Refuse(TFailure reason, int status) {
  if (!fetch_ || refused_) return;
  refused_ = true;
  refusal_ = reason;
  refusal_status_ = status;
  // Nothing more is read meanwhile, so the read buffer holds the transfer.
  fetch_->AbortLater();
}

// Refuses an answer as soon as its header shows it will not be shown: an error status, a
// type that is not a page, or an announced length above the cap.
void THtmlView::CheckAnswerHeader() {
  if (!fetch_ || refused_) return;
  const int status = fetch_->HttpStatus();
  if (status == 0 || IsRedirect(status)) return;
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

void THtmlView::TakeAnswerBytes() {
  if (!fetch_ || refused_) return;
  answer_ += fetch_->Read(kNavigateMaxBytes + 1 - answer_.size());
  if (answer_.size() > kNavigateMaxBytes) Refuse(TFailure::TooLarge);
}

void THtmlView::CheckRedirect(const QUrl& target) {
  if (!fetch_ || refused_) return;
  if (!SameServer(origin_, origin_.resolved(target))) {
    Refuse(TFailure::RedirectRefused);
    return;
  }
  answer_.clear();
  fetch_->FollowRedirect();
}

void THtmlView::NavigationFinished() {
  // Ended here; the fetch is gone when this returns.
  const std::unique_ptr<IPageFetch> fetch = std::move(fetch_);
  if (!fetch) return;
  deadline_->stop();
  const int status = fetch->HttpStatus();
  if (refused_) {
    emit NavigationFailed(refusal_, refusal_status_);
    return;
  }
  switch (fetch->Error()) {
    case IPageFetch::TError::None:
      break;
    case IPageFetch::TError::HostNotFound:
      emit NavigationFailed(TFailure::HostNotFound, 0);
      return;
    case IPageFetch::TError::Refused:
      emit NavigationFailed(TFailure::Refused, 0);
      return;
    case IPageFetch::TError::TimedOut:
      emit NavigationFailed(TFailure::TimedOut, 0);
      return;
    case IPageFetch::TError::BadRedirect:
      emit NavigationFailed(TFailure::RedirectRefused, 0);
      return;
    case IPageFetch::TError::Other:
      if (IsRedirect(status)) {
        // Sent on to an address the network layer does not fetch at all.
        emit NavigationFailed(TFailure::RedirectRefused, 0);
      } else if (status != 0 && (status < 200 || status > 299)) {
        emit NavigationFailed(TFailure::ErrorStatus, status);
      } else {
        emit NavigationFailed(TFailure::NetworkError, 0);
      }
      return;
  }
  if (status < 200 || status > 299) {
    emit NavigationFailed(TFailure::ErrorStatus, status);
    return;
  }
  const QByteArray mime = MimeType(*fetch);
  if (!Readable(mime)) {
    emit NavigationFailed(TFailure::NotAPage, 0);
    return;
  }
  answer_ += fetch->Read(kNavigateMaxBytes + 1 - answer_.size());
  if (answer_.size() > kNavigateMaxBytes) {
    emit NavigationFailed(TFailure::TooLarge, 0);
    return;
  }
  QString text = DecodeAnswer(answer_, fetch->ContentType());
  answer_.clear();
  if (mime == "text/plain") text = Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
  Display(text);
  emit NavigationShown();
}

}  // namespace pestrel

#include "html_view.moc"
