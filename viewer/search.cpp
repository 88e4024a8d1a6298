#include "viewer/search.h"

#include "text/cp1251.h"

namespace pestrel {

bool MatchesMask(std::string_view text, std::string_view mask, const TByteFold& fold) {
  return TMask(mask, fold).Matches(text);
}

std::string MakeSearchPattern(std::u16string_view word) {
  std::string pattern;
  pattern.reserve(word.size() + 2);
  for (char16_t ch : word) {
    unsigned char byte = 0;
    // Not "?": a character the code page lacks must not widen the search into a wildcard.
    if (!UnicodeToCp1251(ch, byte)) byte = 0;
    pattern.push_back(static_cast<char>(byte));
  }
  pattern = UpperCase8(pattern);
  if (pattern.find_first_of("*?") != std::string::npos) pattern = "*" + pattern + "*";
  return pattern;
}

TSearchMatcher::TSearchMatcher(std::string_view pattern, const TByteFold& fold) {
  // An empty pattern finds nothing (rather than everything).
  if (pattern.empty() || pattern.find('\0') != std::string_view::npos) return;
  if (pattern.find('*') == std::string_view::npos) {
    // A plain pattern is looked for in the upper-cased item; a pattern byte that upper-casing
    // changes (a small letter) occurs in no upper-cased item, whatever the fold adds to the
    // comparison. "?" is a byte like any other here.
    const unsigned char* upper = UpperByteTable();
    for (char byte : pattern) {
      const auto b = static_cast<unsigned char>(byte);
      if (upper[b] != b) return;
    }
    how_.emplace<TMaskSegment>(pattern, fold, /*question_is_wildcard=*/false);
  } else {
    how_.emplace<TMask>(pattern, fold);
  }
}

bool TSearchMatcher::Matches(std::string_view item) const {
  if (const auto* word = std::get_if<TMaskSegment>(&how_)) {
    return word->Find(item, 0, item.size()) != TMaskSegment::npos;
  }
  if (const auto* mask = std::get_if<TMask>(&how_)) return mask->Matches(item);
  return false;
}

std::optional<TMatchSpan> TSearchMatcher::FirstMatch(std::string_view item) const {
  if (const auto* word = std::get_if<TMaskSegment>(&how_)) {
    const size_t found = word->Find(item, 0, item.size());
    if (found == TMaskSegment::npos) return std::nullopt;
    return TMatchSpan{found, word->Size()};
  }
  TMatchSpan span;
  if (const auto* mask = std::get_if<TMask>(&how_); mask && mask->Matches(item, &span)) {
    return span;
  }
  return std::nullopt;
}

int32_t FindMatch(const TItemList& items, std::string_view pattern, int32_t start,
                  const TByteFold& fold) {
  return FindMatch(items, TSearchMatcher(pattern, fold), start);
}

int32_t FindMatch(const TItemList& items, const TSearchMatcher& matcher, int32_t start) {
  const auto count = static_cast<int32_t>(items.size());
  for (int32_t i = start < 0 ? 0 : start; i < count; ++i) {
    if (matcher.Matches(items[static_cast<size_t>(i)])) return i;
  }
  return -1;
}

}  // namespace pestrel
