// The search as it was first written, kept as the reference that the byte matchers are
// checked against: items upper-cased, widened to 16-bit text, and every character compared
// through the platform's lower-case mapping.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pestrel::reference {

// The whole text against the whole mask, both 16-bit, case ignored.
bool MatchesMask(std::u16string_view text, std::u16string_view mask);

// The first item from `start` on that matches the stored pattern, or -1.
int32_t FindMatch(const std::vector<std::string>& items, std::string_view pattern, int32_t start);

}  // namespace pestrel::reference
