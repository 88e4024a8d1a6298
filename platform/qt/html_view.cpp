#include "platform/qt/html_view.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <algorithm>

#include "bases/cp1251.h"
#include "pestrel_version.h"

namespace pestrel {

namespace {

QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

bool IsWebScheme(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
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

void THtmlView::Display(const QString& page) {
  // The text browser honours the body's bgcolor but not its text colour; the default style
  // sheet carries it, and must be reset for a page that names none.
  const QString attribute = BodyTextAttribute(page);
  body_text_ = attribute.isEmpty() ? QColor() : QColor::fromString(attribute);
  document()->setDefaultStyleSheet(
      body_text_.isValid() ? QStringLiteral("body{color:%1}").arg(body_text_.name()) : QString());
  document()->documentLayout()->registerHandler(QTextFormat::ImageObject, no_images_);
  setHtml(page);
}

void THtmlView::ApplyZoom(int32_t step) {
  zoom_step_ = std::clamp<int32_t>(step, 0, 4);
  QFont view_font = font();
  view_font.setPixelSize(kZoomPixelSizes[zoom_step_]);
  setFont(view_font);
}

QVariant THtmlView::loadResource(int /*type*/, const QUrl& /*name*/) {
  return {};
}

void THtmlView::contextMenuEvent(QContextMenuEvent* event) {
  if (!context_menu_) {
    event->ignore();
    return;
  }
  QTextBrowser::contextMenuEvent(event);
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

void THtmlView::StartNavigation(const QString& address) {
  CancelNavigation();
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || !IsWebScheme(url) || url.host().isEmpty()) {
    emit NavigationFailed();
    return;
  }
  if (!network_) network_ = new QNetworkAccessManager(this);
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  request.setTransferTimeout(kNavigateTimeoutMs);
  request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Pestrel/" PESTREL_VERSION));
  QNetworkReply* reply = network_->get(request);
  reply_ = reply;
  // Oversized answers and redirects away from the web are cut off as soon as they show.
  auto too_big = [reply](qint64 received, qint64 total) {
    if (received > kNavigateMaxBytes || total > kNavigateMaxBytes) {
      reply->setProperty("pestrelRefused", true);
      reply->abort();
    }
  };
  connect(reply, &QNetworkReply::downloadProgress, this, too_big);
  connect(reply, &QNetworkReply::redirected, this, [reply](const QUrl& target) {
    if (!IsWebScheme(target)) {
      reply->setProperty("pestrelRefused", true);
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, this, &THtmlView::NavigationFinished);
}

void THtmlView::CancelNavigation() {
  if (reply_.isNull()) return;
  QNetworkReply* reply = reply_;
  reply_.clear();
  reply->disconnect(this);
  reply->abort();
  reply->deleteLater();
}

void THtmlView::NavigationFinished() {
  QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
  if (!reply || reply != reply_) return;
  reply_.clear();
  reply->deleteLater();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray content_type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
  const QByteArray mime = content_type.split(';').first().trimmed().toLower();
  const bool readable = mime.isEmpty() || mime == "text/html" || mime == "text/plain" ||
                        mime == "application/xhtml+xml";
  if (reply->error() != QNetworkReply::NoError || reply->property("pestrelRefused").toBool() ||
      status < 200 || status > 299 || !readable) {
    emit NavigationFailed();
    return;
  }
  const QByteArray body = reply->read(kNavigateMaxBytes + 1);
  if (body.size() > kNavigateMaxBytes) {
    emit NavigationFailed();
    return;
  }
  QString text = DecodeAnswer(body, content_type);
  if (mime == "text/plain") text = Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
  Display(text);
  emit NavigationShown();
}

}  // namespace pestrel

#include "html_view.moc"
