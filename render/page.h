// What the renderers read and keep: the viewer's settings as they shape a page, and the
// page last shown.
#pragma once

#include <cstdint>
#include <string>

namespace pestrel {

// The settings kept in the settings store.
struct TViewerSettings {
  bool NightMode = false;
  int32_t FontSize = 2;  // 0..4
  int32_t AntiMat = 0;   // 0 off, 1 asterisks, 2 exclude
  // Options of the reader's own, off until the user turns them on.
  bool YoAsYe = false;         // the search takes "ё" and "е" as one letter
  bool ResumeReading = false;  // a base reopens in the order and at the place it was left
};

struct TPageState {
  bool HtmlMode = false;
  bool HeaderMode = false;
  std::u16string LastPage;  // the content shown last, without its frame
};

}  // namespace pestrel
