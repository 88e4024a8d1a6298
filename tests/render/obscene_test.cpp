#include "render/obscene.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/reference/obscene_reference.h"
#include "tests/reference/sample_bases.h"
#include "tests/support/rows.h"
#include "text/cp1251.h"
#include "text/fold.h"

namespace pestrel {
namespace {

using testing::PrintTo;  // found by argument lookup for the rows below

// The masking rule taken literally (the filter's first implementation, kept as
// reference::MaskObsceneWords, already skipped the rescans): after every masking the search starts
// again at the first character of the folded copy.
void NaiveMaskWordPair(std::u16string& text, std::u16string& folded, const TObsceneRow& row) {
  const std::u16string key = FoldForMatching(row.Raw);
  for (;;) {
    const size_t at = folded.find(key);
    if (at == std::u16string::npos) return;
    for (size_t i = 0; i < row.Raw.size(); ++i) {
      if (row.Masked[i] == u'*') {
        text[at + i] = u'*';
        folded[at + i] = u'*';
      }
    }
  }
}

std::u16string NaiveMask(std::u16string text) {
  std::u16string folded = FoldForMatching(text);
  for (const TObsceneRow& row : ObsceneWordTable) NaiveMaskWordPair(text, folded, row);
  return text;
}

std::u16string Masked(std::u16string text) {
  MaskObsceneWords(text);
  return text;
}

std::u16string ReferenceMasked(std::u16string text) {
  reference::MaskObsceneWords(text);
  return text;
}

// The properties the filter's single scan per row relies on: raw forms hold no "*", and each
// masked form covers exactly one letter inside the raw form's length and equals it elsewhere.
TEST(ObsceneWordTable, RowsMaskOneLetterOfTheirRawForm) {
  int leading_blank = 0, trailing_blank = 0;
  for (size_t n = 0; n < ObsceneWordTable.size(); ++n) {
    const TObsceneRow& row = ObsceneWordTable[n];
    SCOPED_TRACE(::testing::Message() << "row " << n + 1);
    ASSERT_GE(row.Raw.size(), 3u);
    ASSERT_LE(row.Raw.size(), 7u);
    ASSERT_GE(row.Masked.size(), row.Raw.size());
    int stars = 0;
    for (size_t i = 0; i < row.Raw.size(); ++i) {
      const char16_t raw = row.Raw[i];
      EXPECT_TRUE(raw == u' ' || (raw >= u'а' && raw <= u'я') || raw == u'ё');
      if (row.Masked[i] == u'*') {
        ++stars;
        EXPECT_NE(raw, u' ');
      } else {
        EXPECT_EQ(row.Masked[i], raw);
      }
    }
    EXPECT_EQ(stars, 1);
    leading_blank += row.Raw.front() == u' ';
    trailing_blank += row.Raw.back() == u' ';
  }
  EXPECT_EQ(leading_blank, 28);
  EXPECT_EQ(trailing_blank, 2);
  // Spot checks of order: the duplicates stay in place and row 51 keeps its extra letter.
  EXPECT_EQ(ObsceneWordTable[37].Raw, u"пидор");
  EXPECT_EQ(ObsceneWordTable[39].Raw, u"пидор");
  EXPECT_EQ(ObsceneWordTable[52].Raw, u" трах");
  EXPECT_EQ(ObsceneWordTable[56].Raw, u" трах");
  EXPECT_EQ(ObsceneWordTable[50].Masked, u"ох*рела");
  EXPECT_EQ(ObsceneWordTable[50].Raw, u"охерел");
}

using TFoldCase = testing::TTextRow;

const std::vector<TFoldCase> kFoldCases = {
    {"line_ends_to_blank", u"\n\r", u"  "},
    {"punctuation_and_digits_to_blank", u"!\"#&*09<=>?@", u"            "},
    {"brackets_to_blank", u"[\\]^_`", u"      "},
    {"braces_and_bar_to_blank", u"{|}~", u"    "},
    {"latin_to_capitals", u"azAZ", u"AZAZ"},
    {"cyrillic_to_capitals", u"аяАЯ", u"АЯАЯ"},
    {"small_yo_to_capital_yo", u"ёЁ", u"ЁЁ"},
    {"e_stays_apart_from_yo", u"е", u"Е"},
    {"other_characters_unchanged", u" \t«»—\x7f", u" \t«»—\x7f"},
};

class FoldTest : public ::testing::TestWithParam<TFoldCase> {};

TEST_P(FoldTest, MapsEachCharacter) {
  EXPECT_EQ(FoldForMatching(GetParam().Input), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FoldTest, ::testing::ValuesIn(kFoldCases), testing::TRowName());

using TMaskCase = testing::TTextRow;

const std::vector<TMaskCase> kMaskCases = {
    {"exclamation_folds_to_blank", u"Ах ты сука!", u"Ах ты с*ка!"},
    {"row_with_trailing_blank", u"Хули ты тут?", u"Х*ли ты тут?"},
    {"leading_blank_row_not_at_text_start", u"бляха", u"бляха"},
    {"leading_blank_row_after_blank", u"ну бляха", u"ну бл*ха"},
    {"after_line_end", u"ну\r\nбляха", u"ну\r\nбл*ха"},
    {"after_bar", u"ну|бляха", u"ну|бл*ха"},
    {"after_digit", u"1бляха", u"1бл*ха"},
    {"after_tag", u"<br>бляха", u"<br>бл*ха"},
    {"not_after_guillemet", u"«бляха»", u"«бляха»"},
    {"not_after_tab", u"\tбляха", u"\tбляха"},
    {"not_after_dash", u"—бляха", u"—бляха"},
    {"trailing_blank_row_not_at_text_end", u"ну хули", u"ну хули"},
    {"both_blanks_row_needs_room_at_end", u" манда", u" манда"},
    {"both_blanks_row_inside", u"ну манда ну", u"ну м*нда ну"},
    {"overlapping_at_shared_blank", u" манда манда ", u" м*нда м*нда "},
    {"yo_row", u"долбоёб", u"долбо*б"},
    {"e_row", u"долбоеб", u"долбо*б"},
    {"capital_yo", u"ДОЛБОЁБ", u"ДОЛБО*Б"},
    {"case_capitals", u"СУКА", u"С*КА"},
    {"case_mixed", u"сУкА", u"с*кА"},
    {"earlier_row_wins", u"ну ебал", u"ну *бал"},
    {"two_occurrences_both_masked", u"сука, сука", u"с*ка, с*ка"},
    {"duplicate_rows_find_nothing_left", u"пидор и пидор", u"пид*р и пид*р"},
    {"existing_asterisk_starts_a_word", u"*ебал", u"**бал"},
    {"row_51_extra_letter_ignored", u"охерел", u"ох*рел"},
    {"latin_untouched", u"Hello, world", u"Hello, world"},
    {"empty", u"", u""},
};

class MaskTest : public ::testing::TestWithParam<TMaskCase> {};

TEST_P(MaskTest, MasksOneLetterPerStem) {
  const TMaskCase& c = GetParam();
  EXPECT_EQ(Masked(c.Input), c.Expected);
  EXPECT_EQ(NaiveMask(c.Input), c.Expected);
  EXPECT_EQ(ReferenceMasked(c.Input), c.Expected);
}

// Each row's raw form on its own, and between blanks: masked as its masked form shows,
// whichever row gets there first (an earlier row may mask the same letter, as row 11 does
// for row 13's " ебал"), and as the first implementation masks it.
TEST(MaskObsceneWords, EveryRowMasksItsOwnRawForm) {
  for (size_t n = 0; n < ObsceneWordTable.size(); ++n) {
    const TObsceneRow& row = ObsceneWordTable[n];
    SCOPED_TRACE(::testing::Message() << "row " << n + 1);
    const std::u16string raw(row.Raw);
    const std::u16string masked(row.Masked.substr(0, row.Raw.size()));
    EXPECT_EQ(Masked(raw), masked);
    EXPECT_EQ(ReferenceMasked(raw), masked);
    EXPECT_EQ(Masked(u" " + raw + u" "), u" " + masked + u" ");
    // In capitals, glued to the next row's raw form.
    std::u16string capitals = raw;
    for (char16_t& c : capitals) {
      if (c >= u'а' && c <= u'я') c = static_cast<char16_t>(c - 32);
      if (c == u'ё') c = u'Ё';
    }
    const std::u16string glued =
        capitals + std::u16string(ObsceneWordTable[(n + 1) % ObsceneWordTable.size()].Raw);
    EXPECT_EQ(Masked(glued), ReferenceMasked(glued));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MaskTest, ::testing::ValuesIn(kMaskCases), testing::TRowName());

TEST(MaskObsceneWords, SecondPassMayMaskMore) {
  const std::u16string once = Masked(u"хуебу");
  EXPECT_EQ(once, u"х*ебу");
  EXPECT_EQ(Masked(once), u"х**бу");
}

TEST(MaskWordPair, ChangesTextAndFoldedCopyTogether) {
  std::u16string text = u"Ах ты Сука и СУКА";
  std::u16string folded = FoldForMatching(text);
  reference::MaskWordPair(text, folded, ObsceneWordTable[42]);  // "сука"
  EXPECT_EQ(text, u"Ах ты С*ка и С*КА");
  EXPECT_EQ(folded, u"АХ ТЫ С*КА И С*КА");
}

// Texts built from the stems themselves, in random case, glued by separators and by letters,
// so that occurrences touch, overlap and share blanks: whole raw forms, their masked forms,
// and pieces of raw forms that complete or run into their neighbours.
std::u16string RandomText(std::mt19937& random) {
  static const std::vector<std::u16string> kGlue = {u" ", u"  ", u"|",    u"!", u"*", u"\r\n",
                                                    u"«", u"\t", u"1",    u"а", u"е", u"ё",
                                                    u"у", u"б",  u"<br>", u"x", u"",  u"—"};
  std::u16string text;
  const int pieces = static_cast<int>(random() % 14);
  for (int p = 0; p < pieces; ++p) {
    const auto kind = random() % 8;
    if (kind < 4) {
      const TObsceneRow& row = ObsceneWordTable[random() % ObsceneWordTable.size()];
      std::u16string word(random() % 4 == 0 ? row.Masked.substr(0, row.Raw.size()) : row.Raw);
      if (kind == 3) {
        // A piece of a raw form: its start or its end, to overlap with what comes next.
        const size_t cut = random() % word.size();
        word = random() % 2 ? word.substr(0, cut + 1) : word.substr(cut);
      }
      for (char16_t& c : word) {
        if (random() % 3 == 0 && c >= u'а' && c <= u'я') c = static_cast<char16_t>(c - 32);
        if (random() % 5 == 0 && c == u'е') c = u'ё';
      }
      text += word;
    } else {
      text += kGlue[random() % kGlue.size()];
    }
  }
  return text;
}

TEST(MaskObsceneWords, AgreesWithTheRowByRowFilterOnRandomTexts) {
  std::mt19937 random(12022009);
  int changed = 0;
  constexpr int kRounds = 100000;
  for (int round = 0; round < kRounds; ++round) {
    const std::u16string text = RandomText(random);
    const std::u16string expected = ReferenceMasked(text);
    const std::u16string actual = Masked(text);
    ASSERT_EQ(actual, expected) << ::testing::PrintToString(text);
    ASSERT_EQ(actual.size(), text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (actual[i] != text[i]) {
        ASSERT_EQ(actual[i], u'*');
        ASSERT_NE(FoldForMatching(text.substr(i, 1)), u" ") << "a separator was changed";
      }
    }
    // The rule taken literally, on a share of them.
    if (round % 10 == 0) {
      ASSERT_EQ(NaiveMask(text), expected) << ::testing::PrintToString(text);
    }
    changed += actual != text;
  }
  EXPECT_GT(changed, kRounds / 10);  // the texts really exercise the masking
}

// Longer texts are read as two halves side by side: words across the middle, at its edges
// and everywhere else come out as from one reading.
TEST(MaskObsceneWords, LongRandomTextsAgreeWithTheRowByRowFilter) {
  std::mt19937 random(23021918);
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    const size_t size = 200 + random() % 1500;
    while (text.size() < size) text += RandomText(random);
    ASSERT_EQ(Masked(text), ReferenceMasked(text)) << ::testing::PrintToString(text);
  }
}

TEST(MaskObsceneWords, SampleBasesAsTheRowByRowFilterMasksThem) {
  const std::vector<std::string> items =
      reference::SampleBaseItems(PESTREL_BINARY_DIR "/data/bases");
  ASSERT_GT(items.size(), 100u) << "the sample bases are packed by the build";
  int changed = 0;
  for (const std::string& item : items) {
    const std::u16string text = DecodeCp1251(item);
    const std::u16string actual = Masked(text);
    ASSERT_EQ(actual, ReferenceMasked(text)) << Cp1251ToUtf8(item);
    changed += actual != text;
  }
  EXPECT_GT(changed, 0);  // the jokes base carries such words
}

TEST(MaskObsceneWords, LongTextMasksEveryOccurrence) {
  std::u16string text, expected;
  for (int i = 0; i < 20000; ++i) {
    text += u"ах ты сука, бляха! ";
    expected += u"ах ты с*ка, бл*ха! ";
  }
  MaskObsceneWords(text);
  EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace pestrel
