#include "platform/page_view.h"

#include <chrono>
#include <thread>

namespace pestrel {

// The view is given a moment between the steps of a page load, so that every view sees the
// same rhythm of the load.
void IPageView::Pause() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TBufferedPageView::Clear() {
  pending_.clear();
}

void TBufferedPageView::AddText(std::u16string_view text) {
  if (pending_.size() >= max_chars_) return;
  pending_.append(text.substr(0, max_chars_ - pending_.size()));
}

void TBufferedPageView::EndOfSource() {
  std::u16string page = std::move(pending_);
  pending_.clear();
  ShowSource(std::move(page));
}

void ShowPage(IPageView& view, std::u16string_view page) {
  view.Clear();
  view.Pause();
  view.AddText(page);
  view.Pause();
  view.EndOfSource();
  view.Pause();
}

void SetZoomLevel(IPageView& view, int32_t step) {
  view.SetTextSize(step);
}

}  // namespace pestrel
