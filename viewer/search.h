// Search over the stored item texts, with "*" and "?" wildcards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bases/items.h"
#include "text/fold.h"
#include "text/mask.h"

namespace pestrel {

// The longest word the search takes, in characters: the search field's limit and psl
// search's. No one types a word this long; it keeps a pasted page out of the search.
constexpr size_t kMaxSearchWordLength = 256;

// Whether the whole cp1251 text matches the whole mask ("*" any run, "?" any one byte),
// bytes compared through `fold`.
bool MatchesMask(std::string_view text, std::string_view mask,
                 const TByteFold& fold = SearchCaseFold());

// The stored pattern for a typed word: cp1251, upper-cased, wrapped in "*" when it holds a
// wildcard. A typed character that cp1251 cannot hold becomes a zero byte, which no item
// holds (a zero byte ends item text), so such a word matches nothing.
std::string MakeSearchPattern(std::u16string_view word);

// A stored pattern prepared once for many items: plain comparison (the pattern occurs in the
// item) when it holds no "*", the whole item against the mask otherwise.
class TSearchMatcher {
 public:
  explicit TSearchMatcher(std::string_view pattern, const TByteFold& fold = SearchCaseFold());
  bool Matches(std::string_view item) const;
  // Where the item matches first, or nothing when it does not match: a plain pattern's
  // leftmost occurrence; for a mask, its pieces each at the leftmost place after the one
  // before, from the first byte of the first piece to the last byte of the last (TMask).
  std::optional<TMatchSpan> FirstMatch(std::string_view item) const;

 private:
  // Nothing: an empty pattern, or one holding a zero byte (a word with a character no item
  // can hold).
  std::variant<std::monostate, TMaskSegment, TMask> how_;
};

// Index of the first item from `start` on that matches `pattern`, or -1.
int32_t FindMatch(const TItemList& items, std::string_view pattern, int32_t start,
                  const TByteFold& fold = SearchCaseFold());
// The same with a matcher prepared once: a walk over every match builds it only once, which
// for a mask of many pieces costs far more than matching an item.
int32_t FindMatch(const TItemList& items, const TSearchMatcher& matcher, int32_t start);

}  // namespace pestrel
