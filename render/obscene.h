// The obscenity filter: masks one letter of each listed stem with "*".
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pestrel {

struct TObsceneRow {
  std::u16string_view Masked;
  std::u16string_view Raw;
};

extern const std::array<TObsceneRow, 61> ObsceneWordTable;

std::u16string FoldForMatching(std::u16string_view text);
// One row over the text and its folded copy (changed together).
void MaskWordPair(std::u16string& text, std::u16string& folded, const TObsceneRow& row);
void MaskObsceneWords(std::u16string& text);

}  // namespace pestrel
