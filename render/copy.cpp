#include "render/copy.h"

#include "text/html_text.h"

namespace pestrel {

bool PutClipboardText(IClipboard& clipboard, std::u16string_view text) {
  if (!clipboard.Open()) return false;
  clipboard.Empty();
  if (text.empty()) {
    clipboard.Close();
    return true;
  }
  const bool stored = clipboard.SetUnicodeText(text);
  clipboard.Close();
  return stored;
}

void CopyPageText(const TPageState& page, IClipboard& clipboard) {
  PutClipboardText(clipboard, HtmlToText(page.LastPage));
}

}  // namespace pestrel
