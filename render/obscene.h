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

// Every row in table order over the text, in one scan of it.
void MaskObsceneWords(std::u16string& text);

}  // namespace pestrel
