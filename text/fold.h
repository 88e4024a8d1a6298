// The folds that text is compared through: the obscenity filter's folding of 16-bit text, and
// the search's tables over cp1251 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace pestrel {

// The filter's folding: line ends and punctuation become blanks, Latin and Russian letters
// their capitals ("ё" becomes "Ё"); every character from kFoldedBelow on, and every other one,
// stays as it is.
inline constexpr size_t kFoldedBelow = 0x0460;
char16_t FoldChar(char16_t c);
std::u16string FoldForMatching(std::u16string_view text);

// A comparison of cp1251 bytes: a text byte and a pattern byte are equal when the table maps
// them to the same byte.
using TByteFold = std::array<unsigned char, 256>;

// The search's own comparison: letters without regard to case ("ё" and "е" stay apart).
const TByteFold& SearchCaseFold();
// The same, and "ё"/"Ё" equal to "е"/"Е" as well, for readers who do not write the dots.
const TByteFold& SearchYoAsYeFold();
// The comparison the search uses with the "ё = е" option on or off.
const TByteFold& SearchFold(bool yo_as_ye);

std::string UpperCase8(std::string_view text);

}  // namespace pestrel
