#include "viewer/search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bases/cp1251.h"
#include "tests/viewer/test_util.h"

namespace pestrel {
namespace {

using test_util::Cp;
using test_util::PrintTo;  // found by argument lookup for the rows below

// --- UpperCase8 ---------------------------------------------------------------------------

struct TUpperRow {
  const char* Name;
  std::string Text;
  std::string Expected;
};

class UpperCase8Test : public ::testing::TestWithParam<TUpperRow> {};

TEST_P(UpperCase8Test, MapsLikeThePlatformCaseMapping) {
  EXPECT_EQ(UpperCase8(GetParam().Text), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    ViewerRows, UpperCase8Test,
    ::testing::Values(
        TUpperRow{"Latin", "abc xyz ABC", "ABC XYZ ABC"},
        TUpperRow{"RussianWholeAlphabet", Cp(u"абвгдежзийклмнопрстуфхцчшщъыьэюя"),
                  Cp(u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")},
        TUpperRow{"YoStaysApartFromYe", Cp(u"ёлка елка"), Cp(u"ЁЛКА ЕЛКА")},
        TUpperRow{"OtherCyrillicOfTheCodePage", Cp(u"ў ї є ґ ђ"), Cp(u"Ў Ї Є Ґ Ђ")},
        TUpperRow{"PunctuationDigitsAndSeparatorUnchanged", Cp(u"1|2*?«»—№"), Cp(u"1|2*?«»—№")},
        TUpperRow{"ByteWithoutCharacterUnchanged", std::string("a\x98z"), std::string("A\x98Z")},
        TUpperRow{"Empty", "", ""}),
    test_util::TRowName());

// --- MatchesMask ----------------------------------------------------------------------------

// The matching rule written down as plainly as possible; exponential, fine for short input.
bool ReferenceMatch(std::u16string_view text, std::u16string_view mask) {
  if (mask.empty()) return text.empty();
  if (mask[0] == u'*') {
    return ReferenceMatch(text, mask.substr(1)) ||
           (!text.empty() && ReferenceMatch(text.substr(1), mask));
  }
  if (text.empty()) return false;
  if (mask[0] != u'?' && LowerChar(mask[0]) != LowerChar(text[0])) return false;
  return ReferenceMatch(text.substr(1), mask.substr(1));
}

struct TMaskRow {
  const char* Name;
  std::u16string Text;
  std::u16string Mask;
  bool Expected;
};

class MatchesMaskTest : public ::testing::TestWithParam<TMaskRow> {};

TEST_P(MatchesMaskTest, GivesTheRuleResult) {
  const TMaskRow& row = GetParam();
  EXPECT_EQ(MatchesMask(row.Text, row.Mask), row.Expected);
  // The table itself is checked against the plain rule, so a wrong row cannot hide a fault.
  EXPECT_EQ(ReferenceMatch(row.Text, row.Mask), row.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    ViewerRows, MatchesMaskTest,
    ::testing::Values(TMaskRow{"BothEmpty", u"", u"", true},
                      TMaskRow{"EmptyMaskNonEmptyText", u"a", u"", false},
                      TMaskRow{"StarMatchesEmptyText", u"", u"***", true},
                      TMaskRow{"QuestionNeedsOneCharacter", u"", u"?", false},
                      TMaskRow{"ExactLiteral", u"кот", u"кот", true},
                      TMaskRow{"WholeTextMustBeTaken", u"кота", u"кот", false},
                      TMaskRow{"WholeMaskMustBeTaken", u"кот", u"кота", false},
                      TMaskRow{"CaseIgnoredLatin", u"Hello", u"hELLO", true},
                      TMaskRow{"CaseIgnoredCyrillic", u"ПРИВЕТ", u"привет", true},
                      TMaskRow{"YoIsNotYe", u"ёлка", u"елка", false},
                      TMaskRow{"QuestionTakesExactlyOne", u"кот!", u"кот?", true},
                      TMaskRow{"QuestionAtTextEnd", u"кот", u"кот?", false},
                      TMaskRow{"TrailingStarTakesRest", u"кот и пёс", u"кот*", true},
                      TMaskRow{"StarInsideAnyDistance", u"a long way to b", u"a*b", true},
                      TMaskRow{"StarNeedsBacktracking", u"aab", u"*ab", true},
                      TMaskRow{"StarBacktrackAcrossPartialMatch", u"abcabd", u"*abd", true},
                      TMaskRow{"SecondStarRetriesLater", u"xaybzab", u"*a*b", true},
                      TMaskRow{"LiteralAfterStarsMissing", u"aaaa", u"*a*a*b", false},
                      TMaskRow{"WrappedWordInsideText", u"ВОТ КОТА НЕТ", u"*КОТ?*", true},
                      TMaskRow{"WrappedWordOnlyAtEnd", u"ВОТ КОТ", u"*КОТ?*", false},
                      TMaskRow{"StarQuestionMix", u"abc", u"*?*?*?*", true},
                      TMaskRow{"StarQuestionMixTooShort", u"ab", u"*?*?*?*", false},
                      TMaskRow{"MaskCharactersInTextAreLiteral", u"a*b", u"a?b", true},
                      TMaskRow{"ZeroInMaskMatchesNoLetter", u"a", std::u16string(1, u'\0'), false}),
    test_util::TRowName());

TEST(ViewerMatchesMaskRandomTest, AgreesWithThePlainRule) {
  std::mt19937 engine(20240611u);
  const std::u16string text_alphabet = u"abAB";
  const std::u16string mask_alphabet = u"aBb*?";
  auto pick = [&](const std::u16string& alphabet, size_t max_length) {
    std::uniform_int_distribution<size_t> length(0, max_length);
    std::uniform_int_distribution<size_t> index(0, alphabet.size() - 1);
    std::u16string out(length(engine), u' ');
    for (char16_t& ch : out) ch = alphabet[index(engine)];
    return out;
  };
  int matches = 0;
  for (int round = 0; round < 5000; ++round) {
    const std::u16string text = pick(text_alphabet, 8);
    const std::u16string mask = pick(mask_alphabet, 6);
    const bool expected = ReferenceMatch(text, mask);
    matches += expected ? 1 : 0;
    ASSERT_EQ(MatchesMask(text, mask), expected)
        << "text \"" << EncodeUtf8(text) << "\" mask \"" << EncodeUtf8(mask) << "\"";
  }
  // The draws must exercise both outcomes, or the comparison proves little.
  EXPECT_GT(matches, 250);
  EXPECT_LT(matches, 4750);
}

TEST(ViewerMatchesMaskLongInputTest, ManyStarsOverLongTextGiveTheRightAnswer) {
  const std::u16string many_a(10000, u'a');
  const std::u16string mask = u"*a*a*a*a*a*a*a*a*b";
  EXPECT_FALSE(MatchesMask(many_a, mask));
  EXPECT_TRUE(MatchesMask(many_a + u"b", mask));
  EXPECT_FALSE(MatchesMask(many_a + u"ba", mask));
  // A text far longer than any recursion could walk character by character.
  const std::u16string long_text(1000000, u'x');
  EXPECT_TRUE(MatchesMask(long_text + u"y", u"*x?"));
  EXPECT_FALSE(MatchesMask(long_text, u"*y*"));
}

// --- MakeSearchPattern ----------------------------------------------------------------------

struct TPatternRow {
  const char* Name;
  std::u16string Word;
  std::string Expected;
};

class MakeSearchPatternTest : public ::testing::TestWithParam<TPatternRow> {};

TEST_P(MakeSearchPatternTest, StoresTheUpperCasedWord) {
  EXPECT_EQ(MakeSearchPattern(GetParam().Word), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    ViewerRows, MakeSearchPatternTest,
    ::testing::Values(
        TPatternRow{"PlainWordUpperCased", u"Кот", Cp(u"КОТ")},
        TPatternRow{"BlanksKept", u"два слова", Cp(u"ДВА СЛОВА")},
        TPatternRow{"QuestionWrapped", u"кот?", Cp(u"*КОТ?*")},
        TPatternRow{"StarWrapped", u"к*т", Cp(u"*К*Т*")},
        TPatternRow{"LoneStarWrapped", u"*", "***"}, TPatternRow{"EmptyStaysEmpty", u"", ""},
        TPatternRow{"UnrepresentableBecomesZeroByte", u"caf\u00e9", std::string("CAF\0", 4)},
        TPatternRow{"UnrepresentableIsNotAWildcard", u"\u4e2d", std::string(1, '\0')}),
    test_util::TRowName());

// --- FindMatch ------------------------------------------------------------------------------

const TItemList& SearchItems() {
  static const TItemList items = TItemList::FromTexts({
      Cp(u"Первая строка|вторая строка"),  // 0
      Cp(u"Ёлка в лесу"),                  // 1
      Cp(u"елка и ель"),                   // 2
      Cp(u"два  пробела"),                 // 3
      Cp(u"Кота нет"),                     // 4
      Cp(u"<b>жирный</b> кот"),            // 5
      Cp(u"кот"),                          // 6
  });
  return items;
}

struct TFindRow {
  const char* Name;
  std::u16string Word;
  int32_t Start;
  int32_t Expected;
};

class FindMatchTest : public ::testing::TestWithParam<TFindRow> {};

TEST_P(FindMatchTest, FindsTheFirstStoredMatchFromStart) {
  const TFindRow& row = GetParam();
  EXPECT_EQ(FindMatch(SearchItems(), MakeSearchPattern(row.Word), row.Start), row.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    ViewerRows, FindMatchTest,
    ::testing::Values(
        TFindRow{"SmallLetters", u"кот", 0, 4}, TFindRow{"Capitals", u"КОТ", 0, 4},
        TFindRow{"MixedCase", u"кОт", 0, 4}, TFindRow{"FromStartSkipsEarlier", u"кот", 5, 5},
        TFindRow{"LastItem", u"кот", 6, 6}, TFindRow{"PastLastItem", u"кот", 7, -1},
        TFindRow{"FarPastLastItem", u"кот", 1000, -1},
        TFindRow{"NegativeStartCountsFromFirst", u"строка", -3, 0},
        TFindRow{"YoFindsOnlyYo", u"ёлка", 0, 1}, TFindRow{"YeFindsOnlyYe", u"елка", 0, 2},
        TFindRow{"OneBlankDoesNotMatchTwo", u"два пробела", 0, -1},
        TFindRow{"TwoBlanksMatchTwo", u"два  пробела", 0, 3},
        TFindRow{"WordAcrossLineSeparatorNotFound", u"строка вторая", 0, -1},
        TFindRow{"SeparatorIsPartOfStoredText", u"строка|вторая", 0, 0},
        TFindRow{"MarkupIsSearched", u"<b>", 0, 5},
        TFindRow{"QuestionNeedsAFollowingCharacter", u"кот?", 0, 4},
        TFindRow{"QuestionSkipsWordAtItemEnd", u"кот?", 5, -1},
        TFindRow{"StarSpansAnyDistance", u"ё*у", 0, 1},
        TFindRow{"StarSpansLineSeparator", u"первая*вторая", 0, 0},
        TFindRow{"EmptyWordFindsNothing", u"", 0, -1},
        TFindRow{"UnrepresentableCharacterFindsNothing", u"кот\u00e9", 0, -1},
        TFindRow{"UnrepresentableCharacterWithWildcardFindsNothing", u"\u00e9*", 0, -1}),
    test_util::TRowName());

TEST(ViewerFindMatchZeroByteTest, ZeroBytePatternNeverMatchesEvenAnItemHoldingZero) {
  // Items loaded from a body never hold a zero byte; one built by hand must not make a word
  // with an unrepresentable character match all the same.
  const TItemList items = {std::string_view("CAF\0", 4), "CAFE"};
  EXPECT_EQ(FindMatch(items, MakeSearchPattern(u"caf\u00e9"), 0), -1);
  EXPECT_EQ(FindMatch(items, MakeSearchPattern(u"caf?"), 0), 0);
}

}  // namespace
}  // namespace pestrel
