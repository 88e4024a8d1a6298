#include "render/obscene.h"

#include <algorithm>

namespace pestrel {

// Applied in this order; the duplicate rows are kept, they simply find nothing left.
const std::array<TObsceneRow, 61> ObsceneWordTable = {{
    {u"х*й", u"хуй"},         {u"х*я", u"хуя"},         {u"х*е", u"хуе"},
    {u"х*и", u"хуи"},         {u"х*ли ", u"хули "},     {u"х*ле", u"хуле"},
    {u" х*ём", u" хуём"},     {u" бл*", u" бля"},       {u"бл*д", u"бляд"},
    {u"бл*ть", u"блять"},     {u" *ба", u" еба"},       {u"*бан", u"ебан"},
    {u" *бал", u" ебал"},     {u" *бу", u" ебу"},       {u" *бе", u" ебе"},
    {u" *бё", u" ебё"},       {u"вы*б", u"выеб"},       {u"по*б", u"поеб"},
    {u" до*б", u" доеб"},     {u" у*б", u" уеб"},       {u" на*б", u" наеб"},
    {u" за*б", u" заеб"},     {u" *бись", u" ебись"},   {u" зло*бу", u" злоебу"},
    {u" съ*быв", u" съебыв"}, {u" *б", u" ёб"},         {u" про*ба", u" проеба"},
    {u" *бош", u" ебош"},     {u"долбо*б", u"долбоеб"}, {u"долбо*б", u"долбоёб"},
    {u"мозго*б", u"мозгоеб"}, {u"мозго*б", u"мозгоёб"}, {u" *бн", u" ебн"},
    {u"*блан", u"еблан"},     {u" *бло", u" ебло"},     {u"ъ*бн", u"ъебн"},
    {u"ъ*ба", u"ъеба"},       {u"пид*р", u"пидор"},     {u"пид*р", u"пидар"},
    {u"пид*р", u"пидор"},     {u"муд*к", u"мудак"},     {u"м*дило", u"мудило"},
    {u"с*ка", u"сука"},       {u"с*ки", u"суки"},       {u" м*нда ", u" манда "},
    {u" м*нды", u" манды"},   {u" х*р", u" хер"},       {u"них*ра", u"нихера"},
    {u"нех*ра", u"нехера"},   {u" нах*р", u" нахер"},   {u"ох*рела", u"охерел"},
    {u"пи*д", u"пизд"},       {u" тр*х", u" трах"},     {u" отс*с", u" отсас"},
    {u" отс*с", u" отсос"},   {u"др*ч", u"дроч"},       {u" тр*х", u" трах"},
    {u"з*лупа", u"залупа"},   {u"г*ндон", u"гандон"},   {u"г*ндон", u"гондон"},
    {u" убл*до", u" ублюдо"},
}};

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
