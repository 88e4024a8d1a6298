#include "render/render.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "render/obscene.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pestrel {

namespace {

constexpr std::u16string_view kDayOpen = u"<html><body>";
constexpr std::u16string_view kNightOpen = u"<html><body bgcolor=\"black\" text=#00FF00>";
// The html element is closed before the body element; the pages have always been sent
// this way and every page view accepts it.
constexpr std::u16string_view kClose = u"</html></body>";
constexpr std::u16string_view kCrLf = u"\r\n";

constexpr std::u16string_view kBreak = u"<br>";
constexpr std::u16string_view kHeadingOpen = u"<h3 align=center>";
constexpr std::u16string_view kHeadingClose = u"</h3>";

bool EndsWith(const std::u16string& text, std::u16string_view tail) {
  return text.size() >= tail.size() &&
         std::u16string_view(text).substr(text.size() - tail.size()) == tail;
}

// The general case: an exact simulation of "replace the leftmost occurrence, rescan from the
// start" that never goes back to the start.
//
// The text is kept as `done` (already read) followed by `pending` (still to read; stored
// reversed, so its next character is at the back). Invariant: `done` holds no occurrence of
// the pattern. Characters move one at a time from `pending` to `done`; the first time `done`
// ends with the pattern, that occurrence has the smallest end position of all occurrences in
// the whole text done + pending (any occurrence that ended earlier would lie inside `done`
// before the last move), and since every occurrence has the same length it is also the
// leftmost one, which is the one the rescan would pick. Replacing it turns the text into
// done[0, end - |pattern|) + replacement + pending: exactly the text after the rescan's step.
// The shortened `done` is a prefix of a text without occurrences, so the invariant holds
// again with the replacement pushed in front of `pending`. When `pending` runs out, `done`
// has no occurrence: the rescan would stop there too.
void ReplaceAllRescanning(std::u16string& text, std::u16string_view pattern,
                          std::u16string_view replacement) {
  std::u16string pending(text.rbegin(), text.rend());
  const std::u16string reversed_replacement(replacement.rbegin(), replacement.rend());
  std::u16string done;
  done.reserve(text.size());
  const char16_t last = pattern.back();
  while (!pending.empty()) {
    done.push_back(pending.back());
    pending.pop_back();
    if (done.back() == last && EndsWith(done, pattern)) {
      done.resize(done.size() - pattern.size());
      pending.append(reversed_replacement);
    }
  }
  text = std::move(done);
}

// One left-to-right pass; valid when ReplaceAllIsSinglePass holds.
void ReplaceAllOnePass(std::u16string& text, std::u16string_view pattern,
                       std::u16string_view replacement) {
  size_t found = text.find(pattern);
  if (found == std::u16string::npos) return;
  std::u16string out;
  out.reserve(text.size() + replacement.size());
  size_t from = 0;
  while (found != std::u16string::npos) {
    out.append(text, from, found - from);
    out.append(replacement);
    from = found + pattern.size();
    found = text.find(pattern, from);
  }
  out.append(text, from, std::u16string::npos);
  text = std::move(out);
}

void Show(const TViewerSettings& settings, TPageState& page, IPageView& view,
          std::u16string content, bool html_frame) {
  if (content.empty()) content = page.LastPage;

  std::u16string framed;
  framed.reserve(content.size() + kNightOpen.size() + kClose.size() + 2 * kCrLf.size());
  framed.append(settings.NightMode ? kNightOpen : kDayOpen);
  if (html_frame) framed.append(kCrLf);
  framed.append(content);
  if (html_frame) framed.append(kCrLf);
  framed.append(kClose);
  page.LastPage = std::move(content);
  ShowPage(view, framed);
}

// The characters that the escaping of a plain item replaces, and how many characters each
// adds. Long items are scanned eight characters at a time.
bool IsEscaped(char16_t c) {
  return c == u'<' || c == u'>' || c == u'"' || c == u'|';
}

size_t Growth(char16_t c) {
  return c == u'"' ? 5 : (IsEscaped(c) ? 3 : 0);
}

#if defined(__SSE2__)
struct TEscapedBlock {
  uint32_t ThreeMore;  // bit pairs of "<", ">" and "|", as _mm_movemask_epi8 gives them
  uint32_t FiveMore;   // bit pairs of the double quote
};

TEscapedBlock FindEscaped(const char16_t* at) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i three = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, _mm_set1_epi16('<')),
                                                  _mm_cmpeq_epi16(block, _mm_set1_epi16('>'))),
                                     _mm_cmpeq_epi16(block, _mm_set1_epi16('|')));
  const __m128i five = _mm_cmpeq_epi16(block, _mm_set1_epi16('"'));
  return {static_cast<uint32_t>(_mm_movemask_epi8(three)),
          static_cast<uint32_t>(_mm_movemask_epi8(five))};
}
#endif

// The first escaped character at or after `from`, or the end of the text.
size_t NextEscaped(std::u16string_view text, size_t from) {
#if defined(__SSE2__)
  for (; from + 8 <= text.size(); from += 8) {
    const TEscapedBlock found = FindEscaped(text.data() + from);
    const uint32_t bits = found.ThreeMore | found.FiveMore;
    if (bits != 0) return from + static_cast<size_t>(__builtin_ctz(bits)) / 2;
  }
#endif
  for (; from < text.size(); ++from) {
    if (IsEscaped(text[from])) return from;
  }
  return text.size();
}

// How many characters the escaping adds to the text.
size_t EscapeGrowth(std::u16string_view text) {
  size_t growth = 0;
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= text.size(); i += 8) {
    const TEscapedBlock found = FindEscaped(text.data() + i);
    growth += 3 * static_cast<size_t>(__builtin_popcount(found.ThreeMore)) / 2 +
              5 * static_cast<size_t>(__builtin_popcount(found.FiveMore)) / 2;
  }
#endif
  for (; i < text.size(); ++i) growth += Growth(text[i]);
  return growth;
}

// The escaping of a plain item: "<" by "&lt;", then ">" by "&gt;", then the double quote by
// "&quot;", then "|" by "<br>", each a ReplaceAll of its own in that order, and the heading.
// Done in one pass, character by character, with the same result: no replacement holds a
// character that a later replacement looks for (the "<" and ">" of "<br>" come after their
// own passes), and none holds the character it replaces. With the heading, the first "<br>"
// becomes "</h3>" and "<h3 align=center>" goes in front; that "<br>" is the one made from the
// first "|", since every "<" of the text itself has become "&lt;".
std::u16string EscapePlainText(std::u16string_view text, bool heading) {
  size_t size = text.size() + EscapeGrowth(text);
  const size_t first_bar = text.find(u'|');
  heading = heading && first_bar != std::u16string_view::npos;
  if (heading) size += kHeadingOpen.size() + kHeadingClose.size() - kBreak.size();

  std::u16string out;
  out.reserve(size);
  const auto put = [&out](std::u16string_view piece) { out.append(piece); };
  if (heading) put(kHeadingOpen);
  for (size_t i = 0; i < text.size();) {
    // The run of characters kept as they are, then the escaped character after it.
    const size_t end = NextEscaped(text, i);
    put(text.substr(i, end - i));
    if (end == text.size()) break;
    switch (text[end]) {
      case u'<':
        put(u"&lt;");
        break;
      case u'>':
        put(u"&gt;");
        break;
      case u'"':
        put(u"&quot;");
        break;
      default:  // "|"
        put(heading && end == first_bar ? kHeadingClose : kBreak);
    }
    i = end + 1;
  }
  return out;
}

}  // namespace

// Why one pass is enough when this holds. Say the leftmost occurrence sits at p, so the text
// is A + P + B with no occurrence starting inside A (an occurrence lying wholly inside A would
// have been further left). After the step the text is A + R + B. If no occurrence of P starts
// before the end of R, the rescan's next find is the leftmost occurrence inside B, which is
// exactly where a single pass over the untouched rest of the original text looks next; and
// the new prefix A + R + (B before that find) again holds no occurrence, so the argument
// repeats step by step until both stop together.
//
// An occurrence starting before the end of R either lies inside A (impossible, see above),
// inside R (excluded: R does not contain P), or crosses one of R's two edges:
// - the left edge: P = x + y with x a non-empty tail of A and y non-empty; y runs on into R,
//   so y and R agree on their common length (y is a prefix of R, or R a prefix of y);
// - the right edge: it starts inside R and runs on into B, so a non-empty tail of R is a
//   proper prefix of P.
// Ruling both out for every split of P makes the single pass exact whatever A and B hold.
// A one-character pattern has no split and no proper non-empty prefix, so it always
// qualifies: the renderer's "<", ">", "\"" and "|" take the single pass.
bool ReplaceAllIsSinglePass(std::u16string_view pattern, std::u16string_view replacement) {
  if (pattern.empty() || replacement.find(pattern) != std::u16string_view::npos) return false;
  for (size_t k = 1; k < pattern.size(); ++k) {
    const std::u16string_view tail = pattern.substr(k);
    const size_t common = std::min(tail.size(), replacement.size());
    if (tail.substr(0, common) == replacement.substr(0, common)) return false;
  }
  for (size_t i = 0; i < replacement.size(); ++i) {
    const std::u16string_view tail = replacement.substr(i);
    if (tail.size() < pattern.size() && pattern.substr(0, tail.size()) == tail) return false;
  }
  return true;
}

void ReplaceAll(std::u16string& text, std::u16string_view pattern,
                std::u16string_view replacement) {
  // Also covers the empty pattern, which every replacement contains.
  if (replacement.find(pattern) != std::u16string_view::npos) return;
  if (ReplaceAllIsSinglePass(pattern, replacement)) {
    ReplaceAllOnePass(text, pattern, replacement);
  } else {
    ReplaceAllRescanning(text, pattern, replacement);
  }
}

std::u16string PlainItemContent(std::u16string_view text, int32_t antimat, bool heading) {
  if (antimat != 1) return EscapePlainText(text, heading);
  std::u16string masked(text);
  MaskObsceneWords(masked);
  return EscapePlainText(masked, heading);
}

std::u16string ItemPageContent(std::u16string_view text, bool html, bool heading, int32_t antimat) {
  if (!html) return PlainItemContent(text, antimat, heading);
  std::u16string content(text);
  if (antimat == 1) MaskObsceneWords(content);
  return content;
}

void RenderText(const TViewerSettings& settings, TPageState& page, IPageView& view,
                std::u16string_view text) {
  Show(settings, page, view, PlainItemContent(text, settings.AntiMat, page.HeaderMode),
       /*html_frame=*/false);
}

void RenderHtml(const TViewerSettings& settings, TPageState& page, IPageView& view,
                std::u16string_view text) {
  Show(settings, page, view,
       ItemPageContent(text, /*html=*/true, /*heading=*/false, settings.AntiMat),
       /*html_frame=*/true);
}

}  // namespace pestrel
