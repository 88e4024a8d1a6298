#include "tests/reference/obscene_reference.h"

#include <algorithm>

#include "text/fold.h"

namespace pestrel::reference {

// The rule is "mask the leftmost occurrence, then search again from the first character".
// Searching on from one past the start of the occurrence just masked gives the same
// sequence of finds, because nothing at or before that start can match afterwards:
// - Masking writes "*" into the folded copy, and no folded raw form contains "*" (raw forms
//   are small Cyrillic letters and blanks; they fold to capitals and blanks). So an
//   occurrence in the changed copy covers no changed position and was there unchanged
//   before the masking.
// - Before the masking no occurrence started left of the one just found (it was the
//   leftmost from where the search began, and by the same argument none started before
//   that point either), so none starts there afterwards.
// - The occurrence just found now holds a "*" inside its span (every row masks one letter
//   within the raw form's length), so it cannot match again at the same start.
void MaskWordPair(std::u16string& text, std::u16string& folded, const TObsceneRow& row) {
  const std::u16string key = FoldForMatching(row.Raw);
  if (key.empty() || folded.size() != text.size()) return;
  // Characters of the masked form beyond the raw form's length are never consulted.
  const size_t span = std::min(row.Raw.size(), row.Masked.size());
  const std::u16string_view haystack(folded);
  size_t found = haystack.find(key);
  while (found != std::u16string_view::npos) {
    for (size_t i = 0; i < span; ++i) {
      if (row.Masked[i] == u'*') {
        text[found + i] = u'*';
        folded[found + i] = u'*';
      }
    }
    found = haystack.find(key, found + 1);
  }
}

void MaskObsceneWords(std::u16string& text) {
  std::u16string folded = FoldForMatching(text);
  for (const TObsceneRow& row : ObsceneWordTable) MaskWordPair(text, folded, row);
}

}  // namespace pestrel::reference
