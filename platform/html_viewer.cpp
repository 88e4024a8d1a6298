#include "platform/html_viewer.h"

#include <chrono>
#include <thread>

namespace pestrel {

// The control was given a moment between the steps of a page load; kept so that the
// platform control sees the same rhythm.
void IHtmlViewer::Pause() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ShowPage(IHtmlViewer& html, std::u16string_view page) {
  html.Send(DTM_CLEAR, 0, 0, {});
  html.Pause();
  html.Send(DTM_ADDTEXTW, 0, 0, page);
  html.Pause();
  html.Send(DTM_ENDOFSOURCE, 0, 0, {});
  html.Pause();
}

void SetZoomLevel(IHtmlViewer& html, int32_t step) {
  html.Send(DTM_ZOOMLEVEL, 0, step, {});
}

void EnableContextMenu(IHtmlViewer& html) {
  html.Send(DTM_ENABLECONTEXTMENU, 0, 1, {});
}

void Navigate(IHtmlViewer& html, std::u16string_view address) {
  html.Send(DTM_NAVIGATE, kNavigateFlags, 0, address);
}

void TMemoryHtmlViewer::Send(uint32_t message, uint32_t wparam, int32_t value,
                             std::u16string_view text) {
  Log.push_back({message, wparam, value, std::u16string(text)});
  switch (message) {
    case DTM_CLEAR:
      pending_.clear();
      break;
    case DTM_ADDTEXTW:
      pending_.append(text);
      break;
    case DTM_ENDOFSOURCE:
      Page = pending_;
      ++PagesShown;
      break;
    case DTM_ZOOMLEVEL:
      ZoomLevel = value;
      break;
    default:
      break;
  }
}

}  // namespace pestrel
