// The page view: where the core's pages are shown. Each front-end implements it: the reader's
// page widget, an in-memory view for tests and tools, a browser page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pestrel {

class IPageView {
 public:
  virtual ~IPageView() = default;

  // A new page begins: the source collected so far is dropped (and a fetch under way ends).
  virtual void Clear() = 0;
  // A piece of the page's HTML source.
  virtual void AddText(std::u16string_view text) = 0;
  // The source is complete: the view shows it in place of the page it showed.
  virtual void EndOfSource() = 0;
  // One of the five text size steps, 0 (smallest) to 4; any other number is sent as stored.
  // The view lays out the page it shows again, and later pages, at that size.
  virtual void SetTextSize(int32_t step) = 0;
  // The view's own context menu (copy, select all) is offered from now on.
  virtual void EnableContextMenu() = 0;
  // The view fetches the page at `address` itself and shows it when it arrives; the caller
  // neither waits for it nor learns how it went.
  virtual void Navigate(std::u16string_view address) = 0;
  // The moment the view is given between the steps of a page load: 1 ms, in which nothing
  // else runs. A view that needs no such moment (a browser page) makes it nothing.
  virtual void Pause();
};

// A page view that collects the source from Clear to EndOfSource and shows it whole, or
// its first `max_chars` units when the view shows no more than that anyway (a hostile page
// of 60 MB is then never copied whole).
class TBufferedPageView : public IPageView {
 public:
  explicit TBufferedPageView(size_t max_chars = std::u16string::npos) : max_chars_(max_chars) {}
  void Clear() override;
  void AddText(std::u16string_view text) override;
  void EndOfSource() override;

 protected:
  // The whole source of a page, at its end.
  virtual void ShowSource(std::u16string page) = 0;

 private:
  size_t max_chars_;
  std::u16string pending_;
};

// Clear, pause, add the whole page, pause, end of source, pause. A page always goes in one
// piece.
void ShowPage(IPageView& view, std::u16string_view page);
// The text size step the page is shown in.
void SetZoomLevel(IPageView& view, int32_t step);

}  // namespace pestrel
