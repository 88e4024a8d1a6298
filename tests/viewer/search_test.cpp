#include "viewer/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/reference/sample_bases.h"
#include "tests/reference/search_reference.h"
#include "tests/support/cp1251.h"
#include "tests/support/rows.h"
#include "text/cp1251.h"
#include "text/mask.h"

namespace pestrel {
namespace {

using testing::Cp;
using testing::PrintTo;  // found by argument lookup for the rows below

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
    testing::TRowName());

// --- The fold table ------------------------------------------------------------------------

TEST(SearchCaseFoldTest, TwoBytesMatchExactlyWhenTheLowerCasedCharactersAgree) {
  // The matchers compare bytes through the table; the rule compares the platform's lower-case
  // forms of the 16-bit characters. Both ways must agree on every pair of bytes, as typed and
  // as upper-cased.
  const TByteFold& fold = SearchCaseFold();
  const unsigned char* upper = UpperByteTable();
  for (int x = 0; x < 256; ++x) {
    for (int y = 0; y < 256; ++y) {
      const auto bx = static_cast<unsigned char>(x);
      const auto by = static_cast<unsigned char>(y);
      const bool by_rule = LowerChar(Cp1251ToUnicode(bx)) == LowerChar(Cp1251ToUnicode(by));
      ASSERT_EQ(fold[bx] == fold[by], by_rule) << x << " " << y;
      const bool upper_by_rule =
          LowerChar(Cp1251ToUnicode(upper[bx])) == LowerChar(Cp1251ToUnicode(upper[by]));
      ASSERT_EQ(fold[upper[bx]] == fold[upper[by]], upper_by_rule) << x << " " << y;
    }
  }
}

// --- MatchesMask ----------------------------------------------------------------------------

// The matching rule written down as plainly as possible; exponential, fine for short input.
bool RuleMatch(std::u16string_view text, std::u16string_view mask) {
  if (mask.empty()) return text.empty();
  if (mask[0] == u'*') {
    return RuleMatch(text, mask.substr(1)) || (!text.empty() && RuleMatch(text.substr(1), mask));
  }
  if (text.empty()) return false;
  if (mask[0] != u'?' && LowerChar(mask[0]) != LowerChar(text[0])) return false;
  return RuleMatch(text.substr(1), mask.substr(1));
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
  EXPECT_EQ(MatchesMask(Cp(row.Text), Cp(row.Mask)), row.Expected);
  // The table itself is checked against the plain rule and the first matcher, so a wrong
  // row cannot hide a fault.
  EXPECT_EQ(RuleMatch(row.Text, row.Mask), row.Expected);
  EXPECT_EQ(reference::MatchesMask(row.Text, row.Mask), row.Expected);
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
                      TMaskRow{"CaseIgnoredOtherCyrillic", u"ЎЇЄҐЂ", u"ўїєґђ", true},
                      TMaskRow{"YoIsNotYe", u"ёлка", u"елка", false},
                      TMaskRow{"QuestionTakesExactlyOne", u"кот!", u"кот?", true},
                      TMaskRow{"QuestionAtTextEnd", u"кот", u"кот?", false},
                      TMaskRow{"TrailingStarTakesRest", u"кот и пёс", u"кот*", true},
                      TMaskRow{"StarInsideAnyDistance", u"a long way to b", u"a*b", true},
                      TMaskRow{"StarNeedsBacktracking", u"aab", u"*ab", true},
                      TMaskRow{"StarBacktrackAcrossPartialMatch", u"abcabd", u"*abd", true},
                      TMaskRow{"SecondStarRetriesLater", u"xaybzab", u"*a*b", true},
                      TMaskRow{"LiteralAfterStarsMissing", u"aaaa", u"*a*a*b", false},
                      TMaskRow{"HeadAndTailMayNotOverlap", u"aba", u"ab*ba", false},
                      TMaskRow{"HeadAndTailMeet", u"abba", u"ab*ba", true},
                      TMaskRow{"MiddleMustFitBeforeTail", u"xaby", u"x*ab*by", false},
                      TMaskRow{"WrappedWordInsideText", u"ВОТ КОТА НЕТ", u"*КОТ?*", true},
                      TMaskRow{"WrappedWordOnlyAtEnd", u"ВОТ КОТ", u"*КОТ?*", false},
                      TMaskRow{"StarQuestionMix", u"abc", u"*?*?*?*", true},
                      TMaskRow{"StarQuestionMixTooShort", u"ab", u"*?*?*?*", false},
                      TMaskRow{"MaskCharactersInTextAreLiteral", u"a*b", u"a?b", true},
                      TMaskRow{"ZeroInMaskMatchesNoLetter", u"a", std::u16string(1, u'\0'), false}),
    testing::TRowName());

// Random cp1251 texts and masks for the matchers, with enough structure that masks often
// match: small alphabets with both cases, "ё"/"Ё", punctuation of the code page, masks cut
// from the text itself with their case changed and "?" and "*" runs put in.
class TRandomTexts {
 public:
  explicit TRandomTexts(uint32_t seed) : engine_(seed) {}

  size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(engine_); }

  std::string Text() {
    switch (Below(8)) {
      case 0:
        return "";
      case 1:  // one letter, repeated
        return std::string(1 + Below(300), Letters()[Below(Letters().size())]);
      default: {
        const std::string& alphabet = Below(2) ? Letters() : Everything();
        std::string text(Below(60), ' ');
        for (char& c : text) c = alphabet[Below(alphabet.size())];
        return text;
      }
    }
  }

  // A mask for `text`: random, or cut from it and loosened.
  std::string Mask(const std::string& text) {
    std::string mask;
    if (text.empty() || Below(4) == 0) {
      mask.resize(Below(12), ' ');
      for (char& c : mask) {
        c = Below(3) ? Letters()[Below(Letters().size())] : (Below(2) ? '*' : '?');
      }
      return mask;
    }
    const size_t from = Below(text.size());
    const size_t size = Below(text.size() - from + 1);
    const unsigned char* upper = UpperByteTable();
    for (char c : text.substr(from, size)) {
      switch (Below(10)) {
        case 0:
          mask += '?';
          break;
        case 1:
          mask += std::string(1 + Below(3), '*');
          break;
        case 2:
          mask += static_cast<char>(upper[static_cast<unsigned char>(c)]);
          break;
        case 3:
          break;  // dropped: the mask may not match any more
        default:
          mask += c;
      }
    }
    if (Below(3)) mask = "*" + mask;
    if (Below(3)) mask += "*";
    return mask;
  }

 private:
  static const std::string& Letters() {
    static const std::string letters = Cp(u"аАбБкКоОеЕёЁaAbB");
    return letters;
  }
  static const std::string& Everything() {
    static const std::string all = Cp(u"аАбБкКоОеЕёЁaAbBzZ ,.!|*?«»—№ўЎ") + "\x98\x01";
    return all;
  }

  std::mt19937 engine_;
};

std::u16string Wide(std::string_view bytes) {
  std::u16string out;
  for (char c : bytes) out.push_back(Cp1251ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

// Every item from the first on that the pattern finds through `fold`.
std::vector<int32_t> AllMatchesOf(const std::vector<std::string>& texts, const std::string& pattern,
                                  const TByteFold& fold) {
  const TItemList items = TItemList::FromTexts(texts);
  std::vector<int32_t> found;
  for (int32_t at = FindMatch(items, pattern, 0, fold); at >= 0;
       at = FindMatch(items, pattern, at + 1, fold)) {
    found.push_back(at);
  }
  return found;
}

TEST(ViewerMatchesMaskRandomTest, AgreesWithTheFirstMatcher) {
  TRandomTexts random(20240611u);
  int matches = 0;
  constexpr int kRounds = 50000;
  for (int round = 0; round < kRounds; ++round) {
    const std::string text = random.Text();
    const std::string mask = random.Mask(text);
    const bool expected = reference::MatchesMask(Wide(text), Wide(mask));
    matches += expected ? 1 : 0;
    ASSERT_EQ(MatchesMask(text, mask), expected)
        << "text \"" << Cp1251ToUtf8(text) << "\" mask \"" << Cp1251ToUtf8(mask) << "\"";
  }
  // The draws must exercise both outcomes, or the comparison proves little.
  EXPECT_GT(matches, kRounds / 10);
  EXPECT_LT(matches, kRounds * 9 / 10);
}

// Long pieces between stars, over texts full of their letters: the scan for a piece's rarest
// byte keeps hitting, so bit-parallel matching takes over, with several 64-bit words once a
// piece is longer than 64 bytes.
TEST(ViewerMatchesMaskRandomTest, LongPiecesOverRepetitiveTextsAgreeWithTheRule) {
  TRandomTexts random(7);
  int matches = 0;
  constexpr int kRounds = 3000;
  for (int round = 0; round < kRounds; ++round) {
    std::string text;
    if (round % 2) {
      text.assign(random.Below(400), 'a');
      for (char& c : text) {
        if (random.Below(8) == 0) c = 'b';
      }
    } else {
      // Runs of "a" of nearly one length: a piece of "a"s is found at almost every byte and
      // fails only near its end.
      const size_t run = 4 + random.Below(60);
      while (text.size() < 400) text += std::string(run + random.Below(3), 'a') + "b";
    }
    // A piece cut from the text, with some "?" and perhaps a letter changed.
    std::string piece;
    if (!text.empty()) {
      const size_t from = random.Below(text.size());
      piece = text.substr(from, random.Below(std::min<size_t>(200, text.size() - from) + 1));
    }
    for (char& c : piece) {
      const size_t roll = random.Below(10);
      if (roll < 3) c = '?';
      if (roll == 3) c = 'A';
      if (roll == 4 && random.Below(8) == 0) c = c == 'a' ? 'b' : 'a';
    }
    const std::string mask = random.Below(3) ? "*" + piece + "*" : "*" + piece + "*b?a*";
    const bool expected = reference::MatchesMask(Wide(text), Wide(mask));
    matches += expected ? 1 : 0;
    ASSERT_EQ(MatchesMask(text, mask), expected) << "text " << text << " mask " << mask;
  }
  EXPECT_GT(matches, kRounds / 10);
  EXPECT_LT(matches, kRounds * 9 / 10);
}

// The leftmost place in [from, to - piece size] where the piece fits, by trying each.
size_t PlainFind(std::string_view text, std::string_view piece, size_t from, size_t to,
                 bool question_is_wildcard) {
  for (size_t at = from; at + piece.size() <= to; ++at) {
    size_t i = 0;
    while (i < piece.size() && ((question_is_wildcard && piece[i] == '?') ||
                                UpperByte(static_cast<unsigned char>(text[at + i])) ==
                                    UpperByte(static_cast<unsigned char>(piece[i])))) {
      ++i;
    }
    if (i == piece.size()) return at;
  }
  return TMaskSegment::npos;
}

TEST(ViewerMaskSegmentTest, FindsTheLeftmostPlaceInsideTheRange) {
  // Find(text, from, to) against a plain scan, for every range of short texts.
  TRandomTexts random(99);
  for (int round = 0; round < 400; ++round) {
    std::string text(random.Below(40), 'a');
    for (char& c : text) c = "aAb?"[random.Below(4)];
    std::string piece(1 + random.Below(6), 'a');
    for (char& c : piece) c = "aab?"[random.Below(4)];
    for (const bool question_is_wildcard : {true, false}) {
      const TMaskSegment segment(piece, SearchCaseFold(), question_is_wildcard);
      for (size_t from = 0; from <= text.size(); ++from) {
        for (size_t to = from; to <= text.size(); ++to) {
          const size_t expected = PlainFind(text, piece, from, to, question_is_wildcard);
          ASSERT_EQ(segment.Find(text, from, to), expected)
              << text << " " << piece << " " << from << " " << to;
        }
      }
    }
  }
}

// A run of one letter, then another letter, and pieces made of a run of the first and the
// second: the scan for the piece's anchor (a letter of the run: "b" is the rarer one) hits at
// every byte of the run and each check fails only at the piece's last byte. The work grows
// until the search hands over to bit-parallel matching; over all run lengths, the place
// where it hands over is also, for some, the place right before the match.
TEST(ViewerMaskSegmentTest, HandsOverToBitParallelMatchingWithoutSkippingAPlace) {
  for (size_t length = 1; length <= 40; ++length) {
    for (size_t run = length; run <= length + 120; ++run) {
      const std::string text = std::string(run, 'b') + "abbab";
      for (const std::string& piece :
           {std::string(length, 'b') + "a", "?" + std::string(length, 'b') + "a",
            std::string(length, 'b') + "?a"}) {
        const TMaskSegment segment(piece, SearchCaseFold(), true);
        for (const size_t from : {size_t{0}, run / 2}) {
          const size_t expected = PlainFind(text, piece, from, text.size(), true);
          ASSERT_EQ(segment.Find(text, from, text.size()), expected)
              << "run " << run << " piece " << piece << " from " << from;
        }
      }
    }
  }
}

// The matchers compare through whatever fold table they are given: a table that also makes
// "ё" and "е" equal (four bytes to one), or one that makes ten Latin letters equal (more bytes
// than the scan compares at once), changes which bytes match and nothing else.
TEST(ViewerSearchFoldTest, AnotherTableChangesOnlyWhichBytesAreEqual) {
  TByteFold yo_as_ye = SearchYoAsYeFold();
  TByteFold latin_ab = SearchCaseFold();
  for (const char c : std::string("aAbBcCdDeE")) latin_ab[static_cast<unsigned char>(c)] = 'A';

  // The whole text against the whole mask by dynamic programming, through the table.
  const auto rule = [](std::string_view text, std::string_view mask, const TByteFold& fold) {
    std::vector<char> can(mask.size() + 1, 0), next(mask.size() + 1, 0);
    can[0] = 1;
    for (size_t j = 1; j <= mask.size(); ++j) can[j] = can[j - 1] && mask[j - 1] == '*';
    for (const char t : text) {
      next[0] = 0;
      for (size_t j = 1; j <= mask.size(); ++j) {
        const char m = mask[j - 1];
        next[j] = m == '*' ? (next[j - 1] || can[j])
                           : can[j - 1] && (m == '?' || fold[static_cast<unsigned char>(m)] ==
                                                            fold[static_cast<unsigned char>(t)]);
      }
      can.swap(next);
    }
    return can[mask.size()] != 0;
  };

  EXPECT_TRUE(MatchesMask(Cp(u"ёлка"), Cp(u"*ЕЛК?"), yo_as_ye));
  EXPECT_FALSE(MatchesMask(Cp(u"ёлка"), Cp(u"*ЕЛК?")));
  EXPECT_TRUE(TSearchMatcher(MakeSearchPattern(u"ёлка"), yo_as_ye).Matches(Cp(u"елка в лесу")));
  EXPECT_FALSE(TSearchMatcher(MakeSearchPattern(u"ёлка")).Matches(Cp(u"елка в лесу")));

  TRandomTexts random(2024);
  for (const TByteFold* fold : {&yo_as_ye, &latin_ab}) {
    int matches = 0;
    for (int round = 0; round < 5000; ++round) {
      const std::string text = random.Text();
      const std::string mask = random.Mask(text);
      const bool expected = rule(text, mask, *fold);
      matches += expected ? 1 : 0;
      ASSERT_EQ(MatchesMask(text, mask, *fold), expected)
          << "text \"" << Cp1251ToUtf8(text) << "\" mask \"" << Cp1251ToUtf8(mask) << "\"";
      // As a typed plain word: found where its folded bytes stand in the folded text.
      const std::string word = UpperCase8(mask);
      if (word.empty() || word.find_first_of("*?") != std::string::npos) continue;
      ASSERT_EQ(TSearchMatcher(word, *fold).Matches(text), rule(text, "*" + word + "*", *fold))
          << "text \"" << Cp1251ToUtf8(text) << "\" word \"" << Cp1251ToUtf8(word) << "\"";
    }
    EXPECT_GT(matches, 500);
  }
}

// "ё = е": the search with the option on finds what the search with it off finds once every
// "ё" of the items and the word is written "е".
TEST(ViewerSearchYoAsYeTest, FindsWhatTheSearchFindsWithYoWrittenAsYe) {
  EXPECT_EQ(&SearchFold(false), &SearchCaseFold());
  EXPECT_EQ(&SearchFold(true), &SearchYoAsYeFold());
  const TItemList items = {Cp(u"Зелёная ёлка"), Cp(u"ЁЛКА в лесу"), Cp(u"Ель")};
  EXPECT_EQ(FindMatch(items, MakeSearchPattern(u"елка"), 0), -1);
  EXPECT_EQ(FindMatch(items, MakeSearchPattern(u"елка"), 0, SearchYoAsYeFold()), 0);
  EXPECT_EQ(FindMatch(items, MakeSearchPattern(u"елка"), 1, SearchYoAsYeFold()), 1);
  EXPECT_EQ(FindMatch(items, MakeSearchPattern(u"зелен?я"), 0, SearchYoAsYeFold()), 0);
  EXPECT_EQ(FindMatch(items, MakeSearchPattern(u"ёль"), 0, SearchYoAsYeFold()), 2);
  EXPECT_EQ(FindMatch(items, MakeSearchPattern(u"ёль"), 0), -1);

  const auto yo_to_ye = [](std::string text) {
    const std::string yo = Cp(u"ёЁ");
    const std::string ye = Cp(u"еЕ");
    for (char& c : text) {
      if (const size_t k = yo.find(c); k != std::string::npos) c = ye[k];
    }
    return text;
  };
  const std::string yo_and_ye = Cp(u"ёЁеЕ");
  TRandomTexts random(4711);
  int found_some = 0;
  int without_yo_or_ye = 0;
  for (int round = 0; round < 5000; ++round) {
    std::vector<std::string> items_text(1 + random.Below(12));
    for (std::string& item : items_text) item = random.Text();
    const std::string typed = random.Mask(items_text[random.Below(items_text.size())]);
    const std::string pattern = MakeSearchPattern(Wide(typed));
    std::vector<std::string> plain_items;
    for (const std::string& item : items_text) plain_items.push_back(yo_to_ye(item));
    const std::vector<int32_t> expected =
        AllMatchesOf(plain_items, yo_to_ye(pattern), SearchCaseFold());
    found_some += expected.empty() ? 0 : 1;
    ASSERT_EQ(AllMatchesOf(items_text, pattern, SearchYoAsYeFold()), expected)
        << "word \"" << Cp1251ToUtf8(typed) << "\"";
    // Where neither side holds "ё" or "е", the option changes nothing.
    bool touched = typed.find_first_of(yo_and_ye) != std::string::npos;
    for (const std::string& item : items_text) {
      touched = touched || item.find_first_of(yo_and_ye) != std::string::npos;
    }
    if (!touched) {
      ++without_yo_or_ye;
      ASSERT_EQ(expected, AllMatchesOf(items_text, pattern, SearchCaseFold()));
    }
  }
  EXPECT_GT(found_some, 500);
  EXPECT_GT(without_yo_or_ye, 100);
}

TEST(ViewerMatchesMaskLongInputTest, LongTextsAndLongMasksGiveTheRightAnswer) {
  const std::string many_a(10000, 'a');
  const std::string mask = "*a*a*a*a*a*a*a*a*b";
  EXPECT_FALSE(MatchesMask(many_a, mask));
  EXPECT_TRUE(MatchesMask(many_a + "b", mask));
  EXPECT_FALSE(MatchesMask(many_a + "ba", mask));
  // A text far longer than any recursion could walk character by character.
  const std::string long_text(1000000, 'x');
  EXPECT_TRUE(MatchesMask(long_text + "y", "*x?"));
  EXPECT_FALSE(MatchesMask(long_text, "*y*"));
  // A piece of 10 001 bytes that matches all but its last byte at every place.
  std::string pairs;
  for (int i = 0; i < 5000; ++i) pairs += "a?";
  const std::string a_text(100000, 'a');
  EXPECT_FALSE(MatchesMask(a_text, "*" + pairs + "b*"));
  EXPECT_TRUE(MatchesMask(a_text + "b", "*" + pairs + "b*"));
  // "b" at every hundredth odd place of the first half, and last: only the last "b" has
  // 5 000 "a" at the places of the same parity before it.
  std::string bs = a_text;
  for (size_t at = 99; at < bs.size() / 2; at += 100) bs[at] = 'b';
  EXPECT_FALSE(MatchesMask(bs, "*" + pairs + "b*"));
  bs.back() = 'b';
  EXPECT_TRUE(MatchesMask(bs, "*" + pairs + "b*"));
  EXPECT_FALSE(MatchesMask(bs, "*" + pairs + "bb*"));
}

// --- Where the first match lies -------------------------------------------------------------

}  // namespace

void PrintTo(const TMatchSpan& span, std::ostream* out) {
  *out << "{" << span.Begin << ", " << span.Length << "}";
}

namespace {

// The plain statement of the span: a plain pattern's leftmost occurrence (its bytes must be
// capitals, as the search stores them); for a mask, the head at the start, the tail at the
// end, every piece between at the leftmost place after the one before, each compared byte by
// byte; the span runs from the first byte of the first piece to the last of the last.
std::optional<TMatchSpan> ReferenceFirstMatch(std::string_view item, std::string_view pattern,
                                              const TByteFold& fold) {
  if (pattern.empty() || pattern.find('\0') != std::string_view::npos) return std::nullopt;
  const auto same = [&fold](char a, char b) {
    return fold[static_cast<unsigned char>(a)] == fold[static_cast<unsigned char>(b)];
  };
  const auto piece_at = [&](std::string_view piece, size_t at, bool wildcard) {
    if (at + piece.size() > item.size()) return false;
    for (size_t k = 0; k < piece.size(); ++k) {
      if (!(wildcard && piece[k] == '?') && !same(piece[k], item[at + k])) return false;
    }
    return true;
  };
  if (pattern.find('*') == std::string_view::npos) {
    if (UpperCase8(pattern) != pattern) return std::nullopt;
    for (size_t at = 0; at + pattern.size() <= item.size(); ++at) {
      if (piece_at(pattern, at, false)) return TMatchSpan{at, pattern.size()};
    }
    return std::nullopt;
  }
  std::vector<std::string_view> pieces;
  for (size_t from = 0;;) {
    const size_t star = pattern.find('*', from);
    pieces.push_back(pattern.substr(from, star == std::string_view::npos ? star : star - from));
    if (star == std::string_view::npos) break;
    from = star + 1;
  }
  const std::string_view head = pieces.front();
  const std::string_view tail = pieces.back();
  if (head.size() + tail.size() > item.size() || !piece_at(head, 0, true) ||
      !piece_at(tail, item.size() - tail.size(), true)) {
    return std::nullopt;
  }
  const size_t end = item.size() - tail.size();
  size_t first = head.empty() ? SIZE_MAX : 0;
  size_t last_end = head.size();
  size_t at = head.size();
  for (size_t k = 1; k + 1 < pieces.size(); ++k) {
    if (pieces[k].empty()) continue;
    while (at + pieces[k].size() <= end && !piece_at(pieces[k], at, true)) ++at;
    if (at + pieces[k].size() > end) return std::nullopt;
    if (first == SIZE_MAX) first = at;
    at += pieces[k].size();
    last_end = at;
  }
  if (!tail.empty()) {
    if (first == SIZE_MAX) first = end;
    last_end = item.size();
  }
  if (first == SIZE_MAX) return TMatchSpan{};
  return TMatchSpan{first, last_end - first};
}

struct TSpanRow {
  const char* Name;
  std::u16string Item;
  std::u16string Word;  // typed, as MakeSearchPattern takes it
  bool YoAsYe;
  std::optional<TMatchSpan> Expected;
};

class FirstMatchTest : public ::testing::TestWithParam<TSpanRow> {};

TEST_P(FirstMatchTest, TellsWhereTheFirstMatchLies) {
  const TSpanRow& row = GetParam();
  const std::string item = Cp(row.Item);
  const std::string pattern = MakeSearchPattern(row.Word);
  const TByteFold& fold = SearchFold(row.YoAsYe);
  const std::optional<TMatchSpan> span = TSearchMatcher(pattern, fold).FirstMatch(item);
  EXPECT_EQ(span, row.Expected);
  EXPECT_EQ(span.has_value(), TSearchMatcher(pattern, fold).Matches(item));
  EXPECT_EQ(span, ReferenceFirstMatch(item, pattern, fold));
}

INSTANTIATE_TEST_SUITE_P(
    ViewerRows, FirstMatchTest,
    ::testing::Values(
        TSpanRow{"PlainLeftmostOccurrence", u"вот кот и кот", u"кот", false, TMatchSpan{4, 3}},
        TSpanRow{"PlainAtItemStart", u"Кот спит", u"КОТ", false, TMatchSpan{0, 3}},
        TSpanRow{"PlainAtItemEnd", u"спит кот", u"кот", false, TMatchSpan{5, 3}},
        TSpanRow{"PlainAcrossNothing", u"кит", u"кот", false, std::nullopt},
        TSpanRow{"QuestionTakesItsCharacter", u"вот кота нет", u"кот?", false, TMatchSpan{4, 4}},
        TSpanRow{"StarSpansFromFirstToLastPiece", u"кошка и кит", u"к*т", false, TMatchSpan{0, 11}},
        TSpanRow{"PiecesTakeTheirLeftmostPlaces", u"ток: кот, кит", u"к*т", false,
                 TMatchSpan{2, 6}},
        TSpanRow{"StarsOnlyGiveAnEmptySpan", u"что угодно", u"**", false, TMatchSpan{0, 0}},
        TSpanRow{"LineSeparatorInsideSpan", u"первая|вторая", u"вая*вто", false, TMatchSpan{3, 7}},
        TSpanRow{"YoAsYeFindsYo", u"Зелёная ёлка", u"елка", true, TMatchSpan{8, 4}},
        TSpanRow{"YoStaysApartWithoutTheOption", u"Зелёная ёлка", u"елка", false, std::nullopt},
        TSpanRow{"YoAsYeInAMask", u"Зелёная ёлка", u"зелен*елк?", true, TMatchSpan{0, 12}}),
    testing::TRowName());

// Masks that are not wrapped in stars have a head and a tail of their own.
TEST(ViewerMaskSpanTest, HeadAndTailBelongToTheSpan) {
  struct TRow {
    std::u16string Text;
    std::u16string Mask;
    TMatchSpan Expected;
  };
  for (const TRow& row :
       {TRow{u"кит", u"к*т", {0, 3}}, TRow{u"вота", u"*та", {2, 2}},
        TRow{u"xaxxta", u"*a*ta", {1, 5}}, TRow{u"кот", u"к?т", {0, 3}}, TRow{u"", u"*", {0, 0}}}) {
    TMatchSpan span{99, 99};
    ASSERT_TRUE(TMask(Cp(row.Mask), SearchCaseFold()).Matches(Cp(row.Text), &span))
        << EncodeUtf8(row.Mask);
    EXPECT_EQ(span, row.Expected) << EncodeUtf8(row.Mask);
    // A mask without a star is a plain word to the search; the reference takes it so.
    if (row.Mask.find(u'*') == std::u16string::npos) continue;
    EXPECT_EQ(span, ReferenceFirstMatch(Cp(row.Text), Cp(row.Mask), SearchCaseFold()));
  }
}

TEST(ViewerFirstMatchRandomTest, AgreesWithThePlainStatement) {
  TRandomTexts random(777);
  int found_some = 0;
  for (const TByteFold* fold : {&SearchCaseFold(), &SearchYoAsYeFold()}) {
    for (int round = 0; round < 5000; ++round) {
      const std::string text = random.Text();
      const std::string typed = random.Mask(random.Below(4) ? text : random.Text());
      const std::string pattern = MakeSearchPattern(Wide(typed));
      const std::optional<TMatchSpan> expected = ReferenceFirstMatch(text, pattern, *fold);
      found_some += expected ? 1 : 0;
      ASSERT_EQ(TSearchMatcher(pattern, *fold).FirstMatch(text), expected)
          << "text \"" << Cp1251ToUtf8(text) << "\" word \"" << Cp1251ToUtf8(typed) << "\"";
    }
  }
  EXPECT_GT(found_some, 2000);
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
    testing::TRowName());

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
    testing::TRowName());

TEST(ViewerFindMatchZeroByteTest, ZeroBytePatternNeverMatchesEvenAnItemHoldingZero) {
  // Items loaded from a body never hold a zero byte; one built by hand must not make a word
  // with an unrepresentable character match all the same.
  const TItemList items = {std::string_view("CAF\0", 4), "CAFE"};
  EXPECT_EQ(FindMatch(items, MakeSearchPattern(u"caf\u00e9"), 0), -1);
  EXPECT_EQ(FindMatch(items, MakeSearchPattern(u"caf?"), 0), 0);
}

// The search over items given as texts, as the first search took them.
int32_t FindInTexts(const std::vector<std::string>& items, std::string_view pattern,
                    int32_t start) {
  return FindMatch(TItemList::FromTexts(items), pattern, start);
}

TEST(ViewerFindMatchPlainTest, PatternIsComparedWithTheUpperCasedItemByteForByte) {
  // The stored pattern is upper-cased; one that is not finds nothing in upper-cased items,
  // while as a mask its case does not matter.
  const std::vector<std::string> items = {Cp(u"кот"), Cp(u"КОТ?")};
  for (std::u16string_view pattern : {u"кот", u"Кот", u"КОТ", u"кот?", u"КОТ?", u"*кот*"}) {
    EXPECT_EQ(FindInTexts(items, Cp(pattern), 0), reference::FindMatch(items, Cp(pattern), 0))
        << EncodeUtf8(pattern);
  }
  EXPECT_EQ(FindInTexts(items, Cp(u"кот"), 0), -1);
  EXPECT_EQ(FindInTexts(items, Cp(u"КОТ?"), 0), 1);  // "?" without "*": a plain byte
  EXPECT_EQ(FindInTexts(items, Cp(u"*кот*"), 0), 0);
}

// Every match from the first item on, as "Найти далее" walks them.
template <class TFind>
std::vector<int32_t> AllMatches(TFind find, const std::vector<std::string>& items,
                                const std::string& pattern) {
  std::vector<int32_t> found;
  for (int32_t at = find(items, pattern, 0); at >= 0; at = find(items, pattern, at + 1)) {
    found.push_back(at);
  }
  return found;
}

std::vector<int32_t> FastMatches(const std::vector<std::string>& items,
                                 const std::string& pattern) {
  return AllMatches(FindInTexts, items, pattern);
}

std::vector<int32_t> ReferenceMatches(const std::vector<std::string>& items,
                                      const std::string& pattern) {
  return AllMatches(reference::FindMatch, items, pattern);
}

TEST(ViewerFindMatchRandomTest, AgreesWithTheFirstSearch) {
  TRandomTexts random(1234);
  int found_some = 0;
  constexpr int kRounds = 5000;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::string> items(1 + random.Below(20));
    for (std::string& item : items) item = random.Text();
    // A typed word, cut from an item (with "?" and "*" put in) or made up.
    const std::string typed = random.Mask(items[random.Below(items.size())]);
    const std::string pattern = MakeSearchPattern(Wide(typed));
    const std::vector<int32_t> expected = ReferenceMatches(items, pattern);
    found_some += expected.empty() ? 0 : 1;
    ASSERT_EQ(FastMatches(items, pattern), expected) << "word \"" << Cp1251ToUtf8(typed) << "\"";
  }
  EXPECT_GT(found_some, kRounds / 10);
  EXPECT_LT(found_some, kRounds * 9 / 10);
}

// Words cut from the sample bases' own items, typed in another case, with wildcards put in:
// the same items found as by the first search.
TEST(ViewerFindMatchRealTextTest, SampleBasesGiveTheSameMatchesAsTheFirstSearch) {
  const std::vector<std::string> items =
      reference::SampleBaseItems(PESTREL_BINARY_DIR "/data/bases");
  ASSERT_GT(items.size(), 100u) << "the sample bases are packed by the build";
  std::mt19937 engine(2302);
  const auto below = [&](size_t n) {
    return std::uniform_int_distribution<size_t>(0, n - 1)(engine);
  };
  const unsigned char* upper = UpperByteTable();
  size_t wildcard_words = 0;
  for (int round = 0; round < 600; ++round) {
    const std::string& item = items[below(items.size())];
    if (item.size() < 2) continue;
    const size_t from = below(item.size() - 1);
    std::string typed = item.substr(from, 2 + below(std::min<size_t>(10, item.size() - from - 1)));
    for (char& c : typed) {
      const size_t roll = below(12);
      if (roll == 0) c = '?';
      if (roll == 1) c = '*';
      if (roll == 2 || roll == 3) c = static_cast<char>(upper[static_cast<unsigned char>(c)]);
    }
    wildcard_words += typed.find_first_of("*?") != std::string::npos;
    const std::string pattern = MakeSearchPattern(Wide(typed));
    const std::vector<int32_t> expected = ReferenceMatches(items, pattern);
    ASSERT_FALSE(expected.empty() && typed.find('?') == std::string::npos &&
                 typed.find('*') == std::string::npos)
        << "a word cut from an item must find it";
    ASSERT_EQ(FastMatches(items, pattern), expected) << "word \"" << Cp1251ToUtf8(typed) << "\"";
  }
  EXPECT_GT(wildcard_words, 100u);
}

}  // namespace
}  // namespace pestrel
