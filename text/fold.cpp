#include "text/fold.h"

#include "text/cp1251.h"

namespace pestrel {

namespace {

// Folding, as a table of every character below U+0460 (ASCII and the Cyrillic letters);
// every character above folds to itself.
constexpr std::array<char16_t, kFoldedBelow> kFoldTable = [] {
  std::array<char16_t, kFoldedBelow> table{};
  for (size_t i = 0; i < table.size(); ++i) {
    const auto c = static_cast<char16_t>(i);
    if (c == 10 || c == 13 || (c >= 33 && c <= 64) || (c >= 91 && c <= 96) ||
        (c >= 123 && c <= 126)) {
      table[i] = u' ';
    } else if ((c >= u'a' && c <= u'z') || (c >= 0x0430 && c <= 0x044F)) {
      table[i] = static_cast<char16_t>(c - 32);
    } else if (c == 0x0451) {
      table[i] = 0x0401;
    } else {
      table[i] = c;
    }
  }
  return table;
}();

}  // namespace

char16_t FoldChar(char16_t c) {
  return c < kFoldedBelow ? kFoldTable[c] : c;
}

std::u16string FoldForMatching(std::u16string_view text) {
  std::u16string folded(text.size(), u'\0');
  for (size_t i = 0; i < text.size(); ++i) folded[i] = FoldChar(text[i]);
  return folded;
}

const TByteFold& SearchCaseFold() {
  // The pattern is upper-cased and the rule compares the lower-cased forms of both upper-cased
  // texts; lower-casing never merges two capitals, so two bytes match exactly when their
  // capitals are the same byte.
  static const TByteFold fold = [] {
    TByteFold table{};
    const unsigned char* upper = UpperByteTable();
    for (size_t b = 0; b < table.size(); ++b) table[b] = upper[b];
    return table;
  }();
  return fold;
}

const TByteFold& SearchYoAsYeFold() {
  // Both sides are compared through their capitals, so "ё", "Ё" and "е" go to "Е".
  static const TByteFold fold = [] {
    TByteFold table = SearchCaseFold();
    unsigned char ye = 0;
    unsigned char yo = 0;
    UnicodeToCp1251(u'Е', ye);
    UnicodeToCp1251(u'Ё', yo);
    for (size_t b = 0; b < table.size(); ++b) {
      if (table[b] == yo) table[b] = ye;
    }
    return table;
  }();
  return fold;
}

const TByteFold& SearchFold(bool yo_as_ye) {
  return yo_as_ye ? SearchYoAsYeFold() : SearchCaseFold();
}

std::string UpperCase8(std::string_view text) {
  // Every cp1251 byte decodes to a character whose capital cp1251 holds as well, so the
  // round trip through 16-bit text collapses to a byte table.
  const unsigned char* upper = UpperByteTable();
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    out[i] = static_cast<char>(upper[static_cast<unsigned char>(text[i])]);
  }
  return out;
}

}  // namespace pestrel
