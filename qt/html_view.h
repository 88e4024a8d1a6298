// The page area of the windows: the HTML viewer control's messages over a QTextBrowser.
#pragma once

#include <QElapsedTimer>
#include <QTextBrowser>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/html_viewer.h"
#include "qt/page_fetch.h"

class QTimer;

namespace pestrel {

// Pixel sizes of the five text size steps, smallest to largest.
inline constexpr int kZoomPixelSizes[5] = {11, 13, 15, 18, 22};
// Limits of a page fetched by DTM_NAVIGATE: the whole fetch, name lookup and redirects
// included, ends within the time; an answer that announces or brings more bytes than the cap
// is cut off at once. The read buffer keeps the network layer from reading far ahead of us.
inline constexpr int kNavigateTimeoutMs = 15000;
inline constexpr qint64 kNavigateMaxBytes = 1024 * 1024;
inline constexpr qint64 kNavigateReadBufferBytes = 64 * 1024;
inline constexpr int kNavigateMaxRedirects = 5;
// The widest column of text, in average characters of the current size: longer lines are
// hard to follow, so a wider page area keeps the text in a centred column of this width.
inline constexpr int kColumnCharacters = 70;

class THtmlView : public QTextBrowser, public IHtmlViewer {
  Q_OBJECT

 public:
  // Why a DTM_NAVIGATE ended without a page.
  enum class TFailure {
    BadAddress,       // not an http or https address with a host
    HostNotFound,     // the name lookup failed
    Refused,          // nothing listens there
    TimedOut,         // no whole answer within the time
    TooLarge,         // the answer announced or brought more than the cap
    NotAPage,         // neither HTML nor plain text
    ErrorStatus,      // an HTTP status other than 2xx
    RedirectRefused,  // sent on to another server, or away from the web
    NetworkError,     // anything else on the way
  };
  Q_ENUM(TFailure)

  explicit THtmlView(QWidget* parent = nullptr);
  ~THtmlView() override;

  void Send(uint32_t message, uint32_t wparam, int32_t value, std::u16string_view text) override;

  // The step last applied (clamped to 0..4).
  int ZoomStep() const { return zoom_step_; }
  // A text size of its own, outside the steps (the show on a large screen); the next
  // DTM_ZOOMLEVEL replaces it.
  void SetPixelSize(int pixels);
  // The text colour taken from the body tag of the page shown, invalid when it has none.
  QColor BodyTextColor() const { return body_text_; }
  // The width the text may take at the current size: kColumnCharacters average characters.
  qreal ColumnWidth() const;
  // True while a DTM_NAVIGATE fetch is under way.
  bool Navigating() const { return fetch_ != nullptr; }
  // The time a fetch may take, counted from its start; also applies to a fetch under way.
  void SetNavigateTimeout(int milliseconds);
  // A redirect of a fetch from `from` is followed only to the same server: http or https,
  // the same host and port (or from plain http on port 80 to https on port 443).
  static bool SameServer(const QUrl& from, const QUrl& to);

  // Finds the `text` attribute of the page's first body tag; empty when there is none.
  static QString BodyTextAttribute(const QString& page);
  // Turns a fetched answer into text: the charset of the header or of the page's meta tag,
  // otherwise UTF-8 when the bytes are valid UTF-8, otherwise cp1251.
  static QString DecodeAnswer(const QByteArray& body, const QByteArray& content_type);

 signals:
  // A page fetched by DTM_NAVIGATE replaced the one shown.
  void NavigationShown();
  // A DTM_NAVIGATE ended without changing the page; `status` is the HTTP status for
  // ErrorStatus, otherwise 0.
  void NavigationFailed(pestrel::THtmlView::TFailure reason, int status);

 protected:
  // Pages never pull anything in: no images, style sheets or other files, local or remote.
  QVariant loadResource(int type, const QUrl& name) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Display(const QString& page);
  void ApplyZoom(int32_t step);
  // Narrows the text to a centred column when the page area is wider than the column.
  void FitColumn();
  void StartNavigation(const QString& address);
  void CancelNavigation();
  void CheckAnswerHeader();
  void TakeAnswerBytes();
  void CheckRedirect(const QUrl& target);
  // Ends the fetch under way for `reason`; its end is reported as that failure.
  void Refuse(TFailure reason, int status = 0);
  void NavigationFinished();

  std::u16string pending_;
  QColor body_text_;
  int zoom_step_ = 2;
  bool context_menu_ = false;
  QObject* no_images_ = nullptr;
  std::unique_ptr<IPageFetch> fetch_;
  QUrl origin_;
  QByteArray answer_;
  QTimer* deadline_ = nullptr;
  QElapsedTimer started_;
  int timeout_ms_ = kNavigateTimeoutMs;
  bool refused_ = false;
  TFailure refusal_ = TFailure::NetworkError;
  int refusal_status_ = 0;
};

// Creates the page area as a child of `parent`; the caller lays it out and focuses it.
THtmlView* CreateHtmlViewer(QWidget* parent);

}  // namespace pestrel
