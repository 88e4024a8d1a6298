// HtmlToText on any text. The first byte picks how the rest becomes 16-bit text: decoded
// from cp1251 (readable seeds), or taken as UTF-16 code units.
#include <string>
#include <string_view>

#include "fuzz_util.h"
#include "text/html_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pestrel;
  using namespace pestrel::fuzz;
  if (size < 1) return 0;
  const std::u16string html = TextAfterModeByte(data, size);
  const std::u16string text = HtmlToText(html);
  // Every rule turns a stretch of input into at most as many characters: a tag of at least
  // two characters into CR LF or nothing, a reference into one character or itself, a run
  // of white space into one blank.
  Check(text.size() <= html.size(), "the plain text is longer than the page");
  // Blanks come only from white space, shrunk to one and never leading, unless a reference
  // (a "&nbsp;", or the character that ends an unknown one) adds its own.
  if (html.find(u'&') == std::u16string::npos) {
    Check(text.empty() || text[0] != u' ', "the plain text starts with white space");
    Check(text.find(u"  ") == std::u16string::npos, "a run of white space was not shrunk");
  }
  return 0;
}
