#include "render/copy.h"

#include "text/html_text.h"

namespace pestrel {

void CopyPageText(const TPageState& page, IClipboard& clipboard) {
  clipboard.SetText(HtmlToText(page.LastPage));
}

}  // namespace pestrel
