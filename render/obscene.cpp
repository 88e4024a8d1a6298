#include "render/obscene.h"

#include <algorithm>

namespace pestrel {

// Applied in this order; the duplicate rows are kept, they simply find nothing left.
// clang-format off
const std::array<TObsceneRow, 61> ObsceneWordTable = {{
    {u"х*й", u"хуй"},  // 1
    {u"х*я", u"хуя"},  // 2
    {u"х*е", u"хуе"},  // 3
    {u"х*и", u"хуи"},  // 4
    {u"х*ли ", u"хули "},  // 5
    {u"х*ле", u"хуле"},  // 6
    {u" х*ём", u" хуём"},  // 7
    {u" бл*", u" бля"},  // 8
    {u"бл*д", u"бляд"},  // 9
    {u"бл*ть", u"блять"},  // 10
    {u" *ба", u" еба"},  // 11
    {u"*бан", u"ебан"},  // 12
    {u" *бал", u" ебал"},  // 13
    {u" *бу", u" ебу"},  // 14
    {u" *бе", u" ебе"},  // 15
    {u" *бё", u" ебё"},  // 16
    {u"вы*б", u"выеб"},  // 17
    {u"по*б", u"поеб"},  // 18
    {u" до*б", u" доеб"},  // 19
    {u" у*б", u" уеб"},  // 20
    {u" на*б", u" наеб"},  // 21
    {u" за*б", u" заеб"},  // 22
    {u" *бись", u" ебись"},  // 23
    {u" зло*бу", u" злоебу"},  // 24
    {u" съ*быв", u" съебыв"},  // 25
    {u" *б", u" ёб"},  // 26
    {u" про*ба", u" проеба"},  // 27
    {u" *бош", u" ебош"},  // 28
    {u"долбо*б", u"долбоеб"},  // 29
    {u"долбо*б", u"долбоёб"},  // 30
    {u"мозго*б", u"мозгоеб"},  // 31
    {u"мозго*б", u"мозгоёб"},  // 32
    {u" *бн", u" ебн"},  // 33
    {u"*блан", u"еблан"},  // 34
    {u" *бло", u" ебло"},  // 35
    {u"ъ*бн", u"ъебн"},  // 36
    {u"ъ*ба", u"ъеба"},  // 37
    {u"пид*р", u"пидор"},  // 38
    {u"пид*р", u"пидар"},  // 39
    {u"пид*р", u"пидор"},  // 40
    {u"муд*к", u"мудак"},  // 41
    {u"м*дило", u"мудило"},  // 42
    {u"с*ка", u"сука"},  // 43
    {u"с*ки", u"суки"},  // 44
    {u" м*нда ", u" манда "},  // 45
    {u" м*нды", u" манды"},  // 46
    {u" х*р", u" хер"},  // 47
    {u"них*ра", u"нихера"},  // 48
    {u"нех*ра", u"нехера"},  // 49
    {u" нах*р", u" нахер"},  // 50
    {u"ох*рела", u"охерел"},  // 51
    {u"пи*д", u"пизд"},  // 52
    {u" тр*х", u" трах"},  // 53
    {u" отс*с", u" отсас"},  // 54
    {u" отс*с", u" отсос"},  // 55
    {u"др*ч", u"дроч"},  // 56
    {u" тр*х", u" трах"},  // 57
    {u"з*лупа", u"залупа"},  // 58
    {u"г*ндон", u"гандон"},  // 59
    {u"г*ндон", u"гондон"},  // 60
    {u" убл*до", u" ублюдо"},  // 61
}};
// clang-format on

std::u16string FoldForMatching(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& c : folded) {
    if (c == 10 || c == 13 || (c >= 33 && c <= 64) || (c >= 91 && c <= 96) ||
        (c >= 123 && c <= 126)) {
      c = u' ';
    } else if ((c >= u'a' && c <= u'z') || (c >= 0x0430 && c <= 0x044F)) {
      c = static_cast<char16_t>(c - 32);
    } else if (c == 0x0451) {
      c = 0x0401;
    }
  }
  return folded;
}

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
// Each find is therefore the next occurrence to the right, and one row costs a single
// left-to-right scan instead of a scan per masked word.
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

}  // namespace pestrel
