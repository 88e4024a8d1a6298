/*
 * Copies the last shown page, turned from HTML into plain text, onto the clipboard.
 */
#include "render/copy.h"

#include "text/html_text.h"

namespace pestrel {

bool CopyPageText(const TPageState& page, IClipboard& clipboard) {
  // LastPage is stored without the html/body frame, so the frame's tags never reach the copied
  // text.
  return clipboard.SetText(HtmlToText(page.LastPage));
}

}  // namespace pestrel
