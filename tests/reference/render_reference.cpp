/*
 * Builds a plain page the slow way as a fixed reference. It masks the text, then escapes "<", ">"
 * and the double quote, then turns each "|" into "<br>". With a heading, text before the first
 * break is wrapped in h3: "A|B" gives "<h3 align=center>A</h3>B". Text with no "|" gets no
 * heading.
 */
#include "tests/reference/render_reference.h"

#include "render/render.h"
#include "tests/reference/obscene_reference.h"

namespace pestrel::reference {

std::u16string PlainPageContent(std::u16string_view text, bool mask, bool heading) {
  std::u16string content(text);
  if (mask) MaskObsceneWords(content);
  // "|" goes last so that the "<br>" it becomes stays markup.
  ReplaceAll(content, u"<", u"&lt;");
  ReplaceAll(content, u">", u"&gt;");
  ReplaceAll(content, u"\"", u"&quot;");
  ReplaceAll(content, u"|", u"<br>");
  if (heading) {
    const size_t first_break = content.find(u"<br>");
    if (first_break != std::u16string::npos) {
      // 4 is the length of "<br>", so only the first break becomes the heading's closing tag.
      content.replace(first_break, 4, u"</h3>");
      content.insert(0, u"<h3 align=center>");
    }
  }
  return content;
}

}  // namespace pestrel::reference
