// HTML back to plain text.
#pragma once

#include <string>
#include <string_view>

namespace pestrel {

std::u16string HtmlToText(std::u16string_view html);

}  // namespace pestrel
