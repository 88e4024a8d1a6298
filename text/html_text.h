// HTML back to plain text, and the copy command.
#pragma once

#include <string>
#include <string_view>

#include "platform/services.h"
#include "render/page.h"

namespace pestrel {

std::u16string HtmlToText(std::u16string_view html);
bool PutClipboardText(IClipboard& clipboard, std::u16string_view text);
void CopyPageText(const TPageState& page, IClipboard& clipboard);

}  // namespace pestrel
