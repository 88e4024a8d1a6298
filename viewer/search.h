// Search over the stored item texts, with "*" and "?" wildcards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bases/items.h"

namespace pestrel {

std::string UpperCase8(std::string_view text);
bool MatchesMask(std::u16string_view text, std::u16string_view mask);

// The stored pattern for a typed word: cp1251, upper-cased, wrapped in "*" when it holds a
// wildcard. A typed character that cp1251 cannot hold becomes a zero byte, which no item
// holds (a zero byte ends item text), so such a word matches nothing.
std::string MakeSearchPattern(std::u16string_view word);

// Index of the first item from `start` on that matches `pattern` (plain comparison when the
// pattern holds no "*", wildcard comparison otherwise), or -1.
int32_t FindMatch(const TItemList& items, std::string_view pattern, int32_t start);

}  // namespace pestrel
