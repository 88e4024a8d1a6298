#include "qt/html_view.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextObjectInterface>
#include <algorithm>
#include <memory>
#include <vector>

#include "qt/strings.h"
#include "text/html_sanitize.h"

namespace pestrel {

namespace {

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

// The sanitizer reads no further than its cap, so the view keeps no more of a page.
THtmlView::THtmlView(QWidget* parent)
    : QTextBrowser(parent), TBufferedPageView(kSanitizeMaxChars), navigation_(this) {
  setReadOnly(true);
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setFrameShape(QFrame::NoFrame);
  setUndoRedoEnabled(false);
  setDocument(new TSealedDocument(this));
  no_images_ = new TNoImages(this);
  ApplyZoom(2);
  connect(&navigation_, &TPageNavigation::Arrived, this, [this](const QString& page) {
    Display(page);
    emit NavigationShown();
  });
  connect(&navigation_, &TPageNavigation::Failed, this, &THtmlView::NavigationFailed);
}

THtmlView::~THtmlView() {
  navigation_.Cancel();
}

THtmlView* CreateHtmlViewer(QWidget* parent) {
  return new THtmlView(parent);
}

void THtmlView::Clear() {
  navigation_.Cancel();
  TBufferedPageView::Clear();
}

void THtmlView::ShowSource(std::u16string page) {
  shown_begin_ = shown_end_ = 0;
  Display(ToQString(page));
}

bool THtmlView::SelectShown(const QString& text) {
  shown_begin_ = shown_end_ = 0;
  if (text.isEmpty()) return false;
  // The page's plain text has one character for each document position.
  const QString page = document()->toPlainText();
  QString flat;
  std::vector<int> positions;
  flat.reserve(page.size());
  positions.reserve(static_cast<size_t>(page.size()));
  for (int i = 0; i < page.size(); ++i) {
    QChar c = page[i];
    if (c == QChar(kSanitizeRunBreak)) continue;
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = QChar(u'\n');
    flat.append(c);
    positions.push_back(i);
  }
  const qsizetype found = flat.indexOf(text);
  if (found < 0) return false;
  QTextCursor cursor(document());
  cursor.setPosition(positions[static_cast<size_t>(found)]);
  cursor.setPosition(positions[static_cast<size_t>(found + text.size() - 1)] + 1,
                     QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  ensureCursorVisible();
  shown_begin_ = cursor.selectionStart();
  shown_end_ = cursor.selectionEnd();
  return true;
}

bool THtmlView::SelectionIsShown() const {
  const QTextCursor cursor = textCursor();
  return cursor.hasSelection() && shown_end_ > shown_begin_ &&
         cursor.selectionStart() == shown_begin_ && cursor.selectionEnd() == shown_end_;
}

void THtmlView::SetTextSize(int32_t step) {
  ApplyZoom(step);
}

void THtmlView::EnableContextMenu() {
  context_menu_ = true;
}

void THtmlView::Navigate(std::u16string_view address) {
  navigation_.Start(ToQString(address));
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
  // A scroll bar that appears once the page is laid out narrows it, and the whole page is
  // laid out twice more (measured): a long page gets its bar first.
  const Qt::ScrollBarPolicy bar = verticalScrollBarPolicy();
  const bool bar_first = page.size() > kLongPageChars && bar == Qt::ScrollBarAsNeeded;
  if (bar_first) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHtml(page);
  if (bar_first) setVerticalScrollBarPolicy(bar);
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

QMimeData* THtmlView::createMimeDataFromSelection() const {
  const std::unique_ptr<QMimeData> laid_out(QTextBrowser::createMimeDataFromSelection());
  const QChar added(kSanitizeRunBreak);
  auto* copied = new QMimeData;
  if (laid_out->hasHtml()) copied->setHtml(laid_out->html().remove(added));
  copied->setText(laid_out->text().remove(added));
  return copied;
}

void THtmlView::SetCaretBrowsing(bool on) {
  caret_browsing_ = on;
  Qt::TextInteractionFlags flags = Qt::TextBrowserInteraction;
  if (on) flags |= Qt::TextSelectableByKeyboard;
  setTextInteractionFlags(flags);
  if (on) setTextCursor(cursorForPosition(QPoint(0, 0)));
}

void THtmlView::SetFocusFrame(bool shown) {
  focus_frame_ = shown;
  viewport()->update();
}

void THtmlView::paintEvent(QPaintEvent* event) {
  QTextBrowser::paintEvent(event);
  if (!focus_frame_ || !hasFocus()) return;
  // In the page's own text colour, which its background is chosen to carry; inside the
  // document's margin, so it covers no letter.
  constexpr int kFrameWidth = 2;
  QPainter painter(viewport());
  const QColor ink = body_text_.isValid() ? body_text_ : palette().color(QPalette::Text);
  painter.setPen(QPen(ink, kFrameWidth));
  painter.setBrush(Qt::NoBrush);
  const int half = kFrameWidth / 2;
  painter.drawRect(viewport()->rect().adjusted(half, half, -half, -half));
}

void THtmlView::focusInEvent(QFocusEvent* event) {
  QTextBrowser::focusInEvent(event);
  viewport()->update();
}

void THtmlView::focusOutEvent(QFocusEvent* event) {
  QTextBrowser::focusOutEvent(event);
  viewport()->update();
}

void THtmlView::scrollContentsBy(int dx, int dy) {
  QTextBrowser::scrollContentsBy(dx, dy);
  // Scrolling moves the pixels drawn, the frame with them: drawn again in its place.
  if (focus_frame_ && hasFocus()) viewport()->update();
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

}  // namespace pestrel

#include "html_view.moc"
