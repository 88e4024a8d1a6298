// What the program asks of the HTML viewer control: a handful of synchronous messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pestrel {

// The control's message numbers, kept as the control knows them.
inline constexpr uint32_t DTM_ADDTEXTW = 1126;
inline constexpr uint32_t DTM_ENDOFSOURCE = 1128;
inline constexpr uint32_t DTM_ENABLECONTEXTMENU = 1134;
inline constexpr uint32_t DTM_CLEAR = 1137;
inline constexpr uint32_t DTM_ZOOMLEVEL = 1140;
inline constexpr uint32_t DTM_NAVIGATE = 1144;

// The navigation flag word the update window sends with DTM_NAVIGATE.
inline constexpr uint32_t kNavigateFlags = 0x3020;

class IHtmlViewer {
 public:
  virtual ~IHtmlViewer() = default;
  // One message, sent synchronously; no result is read. `value` carries a numeric lParam,
  // `text` a text lParam (the page of DTM_ADDTEXTW, the address of DTM_NAVIGATE).
  virtual void Send(uint32_t message, uint32_t wparam, int32_t value, std::u16string_view text) = 0;
  // The moment the control is given between the steps of a page load: 1 ms.
  virtual void Pause();
};

// Clear, pause, add the whole page, pause, end of source, pause (the control's Pause).
void ShowPage(IHtmlViewer& html, std::u16string_view page);
// One of the five text size steps; the control re-lays out the page it shows.
void SetZoomLevel(IHtmlViewer& html, int32_t step);
void EnableContextMenu(IHtmlViewer& html);
void Navigate(IHtmlViewer& html, std::u16string_view address);

// In-memory control for tests and tools: records every message and keeps the page whose
// source was completed last.
class TMemoryHtmlViewer : public IHtmlViewer {
 public:
  struct TMessage {
    uint32_t Message;
    uint32_t WParam;
    int32_t Value;
    std::u16string Text;
  };
  void Send(uint32_t message, uint32_t wparam, int32_t value, std::u16string_view text) override;

  std::vector<TMessage> Log;
  std::u16string Page;     // the page shown after the last DTM_ENDOFSOURCE
  int32_t ZoomLevel = -1;  // -1 until DTM_ZOOMLEVEL
  int PagesShown = 0;

 private:
  std::u16string pending_;
};

}  // namespace pestrel
