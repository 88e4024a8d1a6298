// The page area of the windows: the HTML viewer control's messages over a QTextBrowser.
#pragma once

#include <QPointer>
#include <QTextBrowser>
#include <cstdint>
#include <string>

#include "platform/html_viewer.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace pestrel {

// Pixel sizes of the five text size steps, smallest to largest.
inline constexpr int kZoomPixelSizes[5] = {11, 13, 15, 18, 22};
// Limits of a page fetched by DTM_NAVIGATE.
inline constexpr int kNavigateTimeoutMs = 15000;
inline constexpr qint64 kNavigateMaxBytes = 1024 * 1024;

class THtmlView : public QTextBrowser, public IHtmlViewer {
  Q_OBJECT

 public:
  explicit THtmlView(QWidget* parent = nullptr);
  ~THtmlView() override;

  void Send(uint32_t message, uint32_t wparam, int32_t value, std::u16string_view text) override;

  // The step last applied (clamped to 0..4).
  int ZoomStep() const { return zoom_step_; }
  // The text colour taken from the body tag of the page shown, invalid when it has none.
  QColor BodyTextColor() const { return body_text_; }
  // True while a DTM_NAVIGATE fetch is under way.
  bool Navigating() const { return !reply_.isNull(); }

  // Finds the `text` attribute of the page's first body tag; empty when there is none.
  static QString BodyTextAttribute(const QString& page);
  // Turns a fetched answer into text: the charset of the header or of the page's meta tag,
  // otherwise UTF-8 when the bytes are valid UTF-8, otherwise cp1251.
  static QString DecodeAnswer(const QByteArray& body, const QByteArray& content_type);

 signals:
  // A page fetched by DTM_NAVIGATE replaced the one shown.
  void NavigationShown();
  // A DTM_NAVIGATE ended without changing the page.
  void NavigationFailed();

 protected:
  // Pages never pull anything in: no images, style sheets or other files, local or remote.
  QVariant loadResource(int type, const QUrl& name) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Display(const QString& page);
  void ApplyZoom(int32_t step);
  void StartNavigation(const QString& address);
  void CancelNavigation();
  void NavigationFinished();

  std::u16string pending_;
  QColor body_text_;
  int zoom_step_ = 2;
  bool context_menu_ = false;
  QObject* no_images_ = nullptr;
  QNetworkAccessManager* network_ = nullptr;
  QPointer<QNetworkReply> reply_;
};

// Creates the page area as a child of `parent`; the caller lays it out and focuses it.
THtmlView* CreateHtmlViewer(QWidget* parent);

}  // namespace pestrel
