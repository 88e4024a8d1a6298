// RenderText and RenderHtml into an in-memory page view, and ReplaceAll against the rule's
// rescanning. Input: one mode byte, then text decoded from cp1251.
//   bit 0: night mode; bits 1-2: filter mode 0, 1, 2 (3 counts as 0); bit 3: header mode;
//   bit 4: RenderHtml instead of RenderText; bit 5: a previous page is kept in LastPage;
//   bit 6: instead of rendering, ReplaceAll with the text's first line as the pattern, its
//          second line as the replacement and the rest as the text.
#include <ctime>
#include <string>
#include <string_view>

#include "fuzz_util.h"
#include "platform/memory.h"
#include "render/obscene.h"
#include "render/render.h"
#include "tests/reference/render_reference.h"
#include "text/cp1251.h"
#include "viewer/state.h"

// Every page load gives the view three 1 ms pauses, which would hold this target to a few
// hundred inputs a second. Nothing here waits for a view, so the pauses return at once:
// this program's own nanosleep is found before the C library's.
extern "C" int nanosleep(const struct timespec*, struct timespec*) {
  return 0;
}

namespace pestrel::fuzz {
namespace {

constexpr std::u16string_view kDayOpen = u"<html><body>";
constexpr std::u16string_view kNightOpen = u"<html><body bgcolor=\"black\" text=#00FF00>";
constexpr std::u16string_view kClose = u"</html></body>";

// The rule as written. Its guard (nothing happens when the replacement holds the pattern)
// does not make every pair end: with "я&" by "&&gt;яяя", each replacement completes a new
// occurrence further left, for ever. The renderers only replace single characters, which
// always ends; for other pairs the rule is followed for a bounded number of steps, and false
// means it had not ended by then.
bool ReferenceReplaceAll(std::u16string& text, std::u16string_view pattern,
                         std::u16string_view replacement) {
  if (replacement.find(pattern) != std::u16string_view::npos) return true;
  for (int steps = 0; steps < 20000 && text.size() < 8192; ++steps) {
    const size_t p = text.find(pattern);
    if (p == std::u16string::npos) return true;
    text.replace(p, pattern.size(), replacement);
  }
  return false;
}

void RemoveAll(std::u16string& text, std::u16string_view what) {
  for (size_t p; (p = text.find(what)) != std::u16string::npos;) text.erase(p, what.size());
}

void CheckReplaceAll(std::u16string_view input) {
  const size_t first = input.find(u'\n');
  if (first == std::u16string_view::npos) return;
  const size_t second = input.find(u'\n', first + 1);
  if (second == std::u16string_view::npos) return;
  const std::u16string_view pattern = input.substr(0, first);
  const std::u16string_view replacement = input.substr(first + 1, second - first - 1);
  // The reference rescans from the start after each step: keep its work small.
  if (pattern.size() > 8 || replacement.size() > 8 || input.size() > 512) return;
  std::u16string text(input.substr(second + 1));
  std::u16string expected = text;
  // Where the rule does not end, ReplaceAll, which follows it exactly, does not end either.
  if (!ReferenceReplaceAll(expected, pattern, replacement)) return;
  ReplaceAll(text, pattern, replacement);
  Check(text == expected,
        "ReplaceAll differs from replacing the leftmost occurrence again "
        "and again");
}

void CheckRender(uint8_t mode, const std::u16string& text) {
  TViewerSettings settings;
  settings.NightMode = (mode & 1) != 0;
  settings.AntiMat = ((mode >> 1) & 3) == 3 ? 0 : (mode >> 1) & 3;
  TPageState page;
  page.HeaderMode = (mode & 8) != 0;
  const bool html_renderer = (mode & 16) != 0;
  if (mode & 32) page.LastPage = u"<p>Предыдущая страница</p>";
  const std::u16string previous = page.LastPage;
  TMemoryPageView html;
  if (html_renderer) {
    RenderHtml(settings, page, html, text);
  } else {
    RenderText(settings, page, html, text);
  }

  Check(html.PagesShown == 1, "a render did not show exactly one page");
  const std::u16string open(settings.NightMode ? kNightOpen : kDayOpen);
  const std::u16string crlf = html_renderer ? u"\r\n" : u"";
  Check(html.Page == open + crlf + page.LastPage + crlf + std::u16string(kClose),
        "the page is not LastPage in the frame of its mode");
  if (text.empty()) {
    Check(page.LastPage == previous, "an empty text did not show the previous page again");
    return;
  }
  std::u16string expected_text = text;
  if (settings.AntiMat == 1) MaskObsceneWords(expected_text);
  if (html_renderer) {
    Check(page.LastPage == expected_text, "RenderHtml changed the markup");
    return;
  }
  Check(page.LastPage == reference::PlainPageContent(text, settings.AntiMat == 1, page.HeaderMode),
        "RenderText's content differs from the step-by-step escaping");
  // Whatever the text held, only the renderer's own markup is left in a plain page.
  std::u16string content = page.LastPage;
  if (page.HeaderMode && content.starts_with(u"<h3 align=center>")) {
    Check(content.find(u"</h3>") != std::u16string::npos, "a heading was opened, not closed");
  }
  RemoveAll(content, u"<br>");
  RemoveAll(content, u"<h3 align=center>");
  RemoveAll(content, u"</h3>");
  Check(content.find_first_of(u"<>\"|") == std::u16string::npos,
        "a plain item's \"<\", \">\", quote or \"|\" reached the page unescaped");
}

}  // namespace
}  // namespace pestrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pestrel;
  using namespace pestrel::fuzz;
  if (size < 1) return 0;
  const std::u16string text =
      DecodeCp1251(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (data[0] & 64) {
    CheckReplaceAll(text);
  } else {
    CheckRender(data[0], text);
  }
  return 0;
}
