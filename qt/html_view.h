// The page area of the windows.
#pragma once

#include <QColor>
#include <QTextBrowser>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/page_view.h"
#include "qt/page_navigation.h"

namespace pestrel {

// Pixel sizes of the five text size steps, smallest to largest.
inline constexpr int kZoomPixelSizes[5] = {11, 13, 15, 18, 22};
// The widest column of text, in average characters of the current size: longer lines are
// hard to follow, so a wider page area keeps the text in a centred column of this width.
inline constexpr int kColumnCharacters = 70;
// A page of more characters than this (as it reaches the layout) is longer than any screen
// shows: it gets its scroll bar before it is laid out.
inline constexpr qsizetype kLongPageChars = 32768;

// The page view of the windows over a QTextBrowser. Every page passes the HTML sanitizer on
// its way in; pages fetched by Navigate come through TPageNavigation.
class THtmlView : public QTextBrowser, public TBufferedPageView {
  Q_OBJECT

 public:
  using TFailure = TPageNavigation::TFailure;

  explicit THtmlView(QWidget* parent = nullptr);
  ~THtmlView() override;

  // A page given by the program wins over one still being fetched.
  void Clear() override;
  void SetTextSize(int32_t step) override;
  void EnableContextMenu() override;
  void Navigate(std::u16string_view address) override;

  // The step last applied (clamped to 0..4).
  int ZoomStep() const { return zoom_step_; }
  // A text size of its own, outside the steps (the show on a large screen); the next
  // SetTextSize replaces it.
  void SetPixelSize(int pixels);
  // The text colour taken from the body tag of the page shown, invalid when it has none.
  QColor BodyTextColor() const { return body_text_; }
  // The width the text may take at the current size: kColumnCharacters average characters.
  qreal ColumnWidth() const;
  // The fetch behind Navigate (its time limit, whether it runs).
  TPageNavigation& Navigation() { return navigation_; }

  // Caret browsing: a caret in the page that the arrow keys move, Shift with them selecting,
  // for reading line by line or letter by letter. Off by default; switched on, the caret
  // starts at the top of what the page area shows.
  void SetCaretBrowsing(bool on);
  bool CaretBrowsing() const { return caret_browsing_; }
  // A frame in the page's text colour round the page area while it has the focus; on by
  // default.
  void SetFocusFrame(bool shown);

  // Finds the `text` attribute of the page's first body tag; empty when there is none.
  static QString BodyTextAttribute(const QString& page);

  // Selects the first appearance of `text` in the page shown, read as plain text past the
  // break opportunities the sanitizer added, and scrolls it into view. The page stays as it
  // is. False, and nothing selected, when the page does not show it.
  bool SelectShown(const QString& text);
  // Whether the selection is still the one SelectShown made.
  bool SelectionIsShown() const;

 signals:
  // A page fetched by Navigate replaced the one shown.
  void NavigationShown();
  // A Navigate ended without changing the page; `status` is the HTTP status for
  // ErrorStatus, otherwise 0.
  void NavigationFailed(pestrel::TPageNavigation::TFailure reason, int status);

 protected:
  void ShowSource(std::u16string page) override;
  // Pages never pull anything in: no images, style sheets or other files, local or remote.
  QVariant loadResource(int type, const QUrl& name) override;
  // The selection as it is copied, dragged or offered as the X11 selection, without the
  // break opportunities the sanitizer added (nor the page's own zero-width spaces, which
  // cannot be told from them).
  QMimeData* createMimeDataFromSelection() const override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void Display(const QString& page);
  void ApplyZoom(int32_t step);
  // Narrows the text to a centred column when the page area is wider than the column.
  void FitColumn();

  QColor body_text_;
  int zoom_step_ = 2;
  bool context_menu_ = false;
  bool caret_browsing_ = false;
  bool focus_frame_ = true;
  QObject* no_images_ = nullptr;
  TPageNavigation navigation_;
  // The document positions SelectShown selected.
  int shown_begin_ = 0;
  int shown_end_ = 0;
};

// Creates the page area as a child of `parent`; the caller lays it out and focuses it.
THtmlView* CreateHtmlViewer(QWidget* parent);

}  // namespace pestrel
