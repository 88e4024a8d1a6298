#include "viewer/search.h"

#include "bases/cp1251.h"

namespace pestrel {

namespace {

std::u16string ToUnicode(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    out[i] = Cp1251ToUnicode(static_cast<unsigned char>(text[i]));
  }
  return out;
}

// Upper-cases into a buffer that the caller keeps across items, so a search over many
// items allocates once.
void UpperCase8Into(std::string_view text, std::string& out) {
  const unsigned char* upper = UpperByteTable();
  out.resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out[i] = static_cast<char>(upper[static_cast<unsigned char>(text[i])]);
  }
}

bool ItemMatches(std::string_view item, std::string_view pattern, bool wildcard,
                 std::string& upper) {
  UpperCase8Into(item, upper);
  if (wildcard) return MatchesMask(ToUnicode(upper), ToUnicode(pattern));
  return upper.find(pattern) != std::string::npos;
}

}  // namespace

std::string UpperCase8(std::string_view text) {
  // Every cp1251 byte decodes to a character whose capital cp1251 holds as well, so the
  // round trip through 16-bit text collapses to a byte table.
  std::string out;
  UpperCase8Into(text, out);
  return out;
}

bool MatchesMask(std::u16string_view text, std::u16string_view mask) {
  // Greedy walk that remembers only the last "*": when a later character fails, that star
  // takes one more text character and the rest of the mask is tried again. Earlier stars
  // never need revisiting, so this is O(text x mask) time in constant space, where the
  // obvious recursion is exponential on masks like "*a*a*a*b" and deep on long texts.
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

int32_t FindMatch(const TItemList& items, std::string_view pattern, int32_t start) {
  // An empty pattern finds nothing (rather than everything), and a pattern holding a zero
  // byte stands for a word with a character no item can hold.
  if (pattern.empty() || pattern.find('\0') != std::string_view::npos) return -1;
  const bool wildcard = pattern.find('*') != std::string_view::npos;
  const int32_t count = static_cast<int32_t>(items.size());
  std::string upper;
  for (int32_t i = start < 0 ? 0 : start; i < count; ++i) {
    if (ItemMatches(items[static_cast<size_t>(i)], pattern, wildcard, upper)) return i;
  }
  return -1;
}

}  // namespace pestrel
