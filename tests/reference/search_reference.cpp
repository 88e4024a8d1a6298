#include "tests/reference/search_reference.h"

#include "text/cp1251.h"
#include "viewer/search.h"

namespace pestrel::reference {

namespace {

// The platform's code page conversion, byte by byte.
std::u16string ToUnicode(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    out[i] = Cp1251ToUnicode(static_cast<unsigned char>(text[i]));
  }
  return out;
}

}  // namespace

bool MatchesMask(std::u16string_view text, std::u16string_view mask) {
  // Greedy walk that remembers only the last "*": when a later character fails, that star
  // takes one more text character and the rest of the mask is tried again. Earlier stars
  // never need revisiting. O(text x mask) time.
  constexpr size_t kNoStar = std::u16string_view::npos;
  size_t t = 0;
  size_t m = 0;
  size_t star = kNoStar;
  size_t star_text = 0;
  while (t < text.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      star = m++;
      star_text = t;
    } else if (m < mask.size() && (mask[m] == u'?' || LowerChar(mask[m]) == LowerChar(text[t]))) {
      ++m;
      ++t;
    } else if (star != kNoStar) {
      m = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

int32_t FindMatch(const std::vector<std::string>& items, std::string_view pattern, int32_t start) {
  if (pattern.empty() || pattern.find('\0') != std::string_view::npos) return -1;
  const bool wildcard = pattern.find('*') != std::string_view::npos;
  const std::u16string wide_pattern = ToUnicode(pattern);
  const auto count = static_cast<int32_t>(items.size());
  for (int32_t i = start < 0 ? 0 : start; i < count; ++i) {
    const std::string upper = UpperCase8(items[static_cast<size_t>(i)]);
    const bool match = wildcard ? MatchesMask(ToUnicode(upper), wide_pattern)
                                : upper.find(pattern) != std::string::npos;
    if (match) return i;
  }
  return -1;
}

}  // namespace pestrel::reference
