// The obscenity filter as it was first written, kept as the reference that the one-pass
// filter is checked against: one scan of the folded copy per row of the table, in order.
#pragma once

#include <string>

#include "render/obscene.h"

namespace pestrel::reference {

// One row over the text and its folded copy (changed together).
void MaskWordPair(std::u16string& text, std::u16string& folded, const TObsceneRow& row);
void MaskObsceneWords(std::u16string& text);

}  // namespace pestrel::reference
