// MatchesMask on the cp1251 bytes of text and mask from the input, against a
// dynamic-programming reference of the rule on their 16-bit forms ("*" any run, "?" one
// character, others themselves, ignoring case, the whole text against the whole mask) and
// against the first, 16-bit matcher; then FindMatch over the input's lines against the same
// two. Input: one byte giving the mask's length (up to 255, so that a piece between stars can
// run over several 64-bit words), the mask, the text. Every line that the pattern finds also
// tells where its first match lies: a span inside the line that the pattern's pieces match
// on their own, and a snippet whose mark lies inside it.
#include <string>
#include <string_view>
#include <vector>

#include "bases/record.h"
#include "fuzz_util.h"
#include "tests/reference/search_reference.h"
#include "text/cp1251.h"
#include "viewer/matches.h"
#include "viewer/search.h"

namespace pestrel::fuzz {
namespace {

bool ReferenceMatch(std::u16string_view text, std::u16string_view mask) {
  // can[j]: the first i text characters match the first j mask characters.
  std::vector<char> can(mask.size() + 1, 0), next(mask.size() + 1, 0);
  can[0] = 1;
  for (size_t j = 1; j <= mask.size(); ++j) can[j] = can[j - 1] && mask[j - 1] == u'*';
  for (size_t i = 1; i <= text.size(); ++i) {
    next[0] = 0;
    for (size_t j = 1; j <= mask.size(); ++j) {
      const char16_t m = mask[j - 1];
      if (m == u'*') {
        next[j] = next[j - 1] || can[j];
      } else {
        next[j] = can[j - 1] && (m == u'?' || LowerChar(m) == LowerChar(text[i - 1]));
      }
    }
    can.swap(next);
  }
  return can[mask.size()] != 0;
}

int32_t ReferenceFind(const std::vector<std::string>& items, const std::string& pattern) {
  if (pattern.empty() || pattern.find('\0') != std::string::npos) return -1;
  const bool wildcard = pattern.find('*') != std::string::npos;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string upper = UpperCase8(items[i]);
    const bool match = wildcard ? ReferenceMatch(DecodeCp1251(upper), DecodeCp1251(pattern))
                                : upper.find(pattern) != std::string::npos;
    if (match) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace
}  // namespace pestrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pestrel;
  using namespace pestrel::fuzz;
  if (size < 1 || size > 4097) return 0;
  const size_t mask_size = std::min<size_t>(data[0], size - 1);
  const std::string_view mask8(reinterpret_cast<const char*>(data + 1), mask_size);
  const std::string_view text8(reinterpret_cast<const char*>(data + 1 + mask_size),
                               size - 1 - mask_size);
  const std::u16string mask = DecodeCp1251(mask8);
  const std::u16string text = DecodeCp1251(text8);
  const bool expected = ReferenceMatch(text, mask);
  Check(MatchesMask(text8, mask8) == expected, "MatchesMask differs from the wildcard rule");
  Check(reference::MatchesMask(text, mask) == expected,
        "the first matcher differs from the wildcard rule");

  // The typed word is the mask; the items are the text's lines.
  const std::vector<std::string> items = SplitLines(text8);
  const std::string pattern = MakeSearchPattern(mask);
  const TItemList item_list = TItemList::FromTexts(items);
  const int32_t found = FindMatch(item_list, pattern, 0);
  Check(found == ReferenceFind(items, pattern), "FindMatch differs from the rule");
  Check(found == reference::FindMatch(items, pattern, 0),
        "FindMatch differs from the first search");

  const TSearchMatcher matcher(pattern);
  // The pattern without the stars around it: what the span itself must match.
  const size_t inner_begin = std::min(pattern.find_first_not_of('*'), pattern.size());
  const size_t inner_end = pattern.find_last_not_of('*') + 1;
  const std::string inner =
      inner_begin < inner_end ? pattern.substr(inner_begin, inner_end - inner_begin) : "";
  const bool wildcard = pattern.find('*') != std::string::npos;
  for (const std::string& item : items) {
    const std::optional<TMatchSpan> span = matcher.FirstMatch(item);
    Check(span.has_value() == matcher.Matches(item), "FirstMatch and Matches disagree");
    if (!span) continue;
    Check(span->Begin <= item.size() && span->Length <= item.size() - span->Begin,
          "the span runs outside the item");
    const std::string matched = UpperCase8(item.substr(span->Begin, span->Length));
    if (wildcard) {
      Check(ReferenceMatch(DecodeCp1251(matched), DecodeCp1251(inner)),
            "the span does not match the pattern's pieces");
    } else {
      Check(matched == pattern, "the span is not the plain word");
    }
    for (const TItemMode mode : {TItemMode{false, false}, TItemMode{true, false}}) {
      const TListedMatch listed = MakeSnippet(item, *span, mode, 1);
      Check(listed.MarkBegin + listed.MarkLength <= listed.Snippet.size(),
            "the snippet's mark runs outside it");
    }
  }
  return 0;
}
