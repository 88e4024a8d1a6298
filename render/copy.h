// The copy command: the page shown, as plain text, onto the clipboard.
#pragma once

#include <string_view>

#include "platform/services.h"
#include "render/page.h"

namespace pestrel {

bool PutClipboardText(IClipboard& clipboard, std::u16string_view text);
void CopyPageText(const TPageState& page, IClipboard& clipboard);

}  // namespace pestrel
