// The copy command: the page shown, as plain text, onto the clipboard.
#pragma once

#include "platform/services.h"
#include "render/page.h"

namespace pestrel {

// The content of the page last shown (LastPage) as plain text on the clipboard; an empty
// page leaves the clipboard empty. A clipboard that cannot be changed changes nothing, and
// nothing is reported; the result says whether the clipboard took the text, for a window that
// shows that it did.
bool CopyPageText(const TPageState& page, IClipboard& clipboard);

}  // namespace pestrel
