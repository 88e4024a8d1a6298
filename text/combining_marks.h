// Characters that belong to the one before them in what the page area draws: a letter takes
// them into its cluster, so a line never breaks before one.
#pragma once

namespace pestrel {

// The marks (general categories Mn, Mc and Me), the joiners, the emoji modifiers, the tag
// characters and the Hangul vowel and final jamo, as of Unicode 14.0, the version of Qt 6.4.
bool IsCombiningMark(char32_t c);

}  // namespace pestrel
