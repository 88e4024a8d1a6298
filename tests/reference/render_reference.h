// The content of a plain item's page as it was first made, step by step, kept as the
// reference that the one-pass escaping is checked against.
#pragma once

#include <string>
#include <string_view>

namespace pestrel::reference {

// What RenderText stores in LastPage for a non-empty text: masked (when `mask`), then
// "<", ">", the double quote and "|" each replaced in its own ReplaceAll, then the heading.
std::u16string PlainPageContent(std::u16string_view text, bool mask, bool heading);

}  // namespace pestrel::reference
