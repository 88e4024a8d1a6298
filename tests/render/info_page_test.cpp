/*
 * Checks the info page helpers through tables of rows: ParseCount on raw header values,
 * FormatGroupedNumber on whole int32 range, and BuildInfoPage on headers encoded to cp1251. Each
 * table feeds a parameterized test whose rows are named by their Name field through
 * testing::TRowName. BuildInfoPage rows describe only the second base of a two-base catalogue, so
 * a page taken from the wrong base shows up as a mismatch.
 */
#include "render/info_page.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/support/rows.h"
#include "text/cp1251.h"

namespace pestrel {
namespace {

using testing::PrintTo;  // found by argument lookup for the rows below

// Ends of the int32 range, where ParseCount saturates and FormatGroupedNumber must still group,
// including the minimum that has no positive counterpart.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct TParseCase {
  const char* Name;
  std::string Value;
  int32_t Expected;
};

// ParseCount takes an optional sign and then digits up to the first non-digit; nothing read gives
// 0, so a leading blank gives 0 and "1 500" gives 1. Values past the range clamp to kMax or kMin,
// even for 400 digits.
const std::vector<TParseCase> kParseCases = {
    {"plain", "61", 61},
    {"empty", "", 0},
    {"not_a_number", "abc", 0},
    {"plus_sign", "+17", 17},
    {"minus_sign", "-5", -5},
    {"sign_alone", "-", 0},
    {"digits_up_to_other_character", "12abc", 12},
    {"blank_stops_digits", "1 500", 1},
    {"leading_blank_is_not_a_digit", " 5", 0},
    {"leading_zeros", "0001500", 1500},
    {"largest", "2147483647", kMax},
    {"smallest", "-2147483648", kMin},
    {"just_too_large_saturates", "2147483648", kMax},
    {"just_too_small_saturates", "-2147483649", kMin},
    {"huge_digit_string_saturates", std::string(400, '9'), kMax},
    {"huge_negative_saturates", "-" + std::string(400, '9'), kMin},
};

class ParseCountTest : public ::testing::TestWithParam<TParseCase> {};

TEST_P(ParseCountTest, Reads) {
  EXPECT_EQ(ParseCount(GetParam().Value), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseCountTest, ::testing::ValuesIn(kParseCases),
                         testing::TRowName());

struct TGroupCase {
  const char* Name;
  int32_t Number;
  std::u16string Expected;
};

// Digits are grouped by threes from the right with a blank between groups, and the minus sign
// stays outside the groups: -1234 gives "-1 234", while -999 has no blank.
const std::vector<TGroupCase> kGroupCases = {
    {"zero", 0, u"0"},
    {"two_digits", 61, u"61"},
    {"three_digits", 999, u"999"},
    {"thousand", 1000, u"1 000"},
    {"one_five_hundred", 1500, u"1 500"},
    {"negative_grouped", -1234, u"-1 234"},
    {"negative_short", -5, u"-5"},
    {"negative_three_digits", -999, u"-999"},
    {"six_digits", 100000, u"100 000"},
    {"seven_digits", 1234567, u"1 234 567"},
    {"largest", kMax, u"2 147 483 647"},
    {"smallest", kMin, u"-2 147 483 648"},
};

class FormatGroupedNumberTest : public ::testing::TestWithParam<TGroupCase> {};

TEST_P(FormatGroupedNumberTest, Groups) {
  EXPECT_EQ(FormatGroupedNumber(GetParam().Number), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatGroupedNumberTest, ::testing::ValuesIn(kGroupCases),
                         testing::TRowName());

// Headers are stored as cp1251 bytes, so each row's text is encoded first, and a text that cannot
// be encoded fails the test here.
std::string Cp1251(std::u16string_view text) {
  std::string out;
  EXPECT_TRUE(EncodeCp1251(text, out));
  return out;
}

// Added after the list when the options value contains "obscene" in any case, even inside a longer
// word such as "notobscenely".
constexpr std::u16string_view kWarning =
    u"<p><b>Внимание!</b> Текст может содержать ненормативную лексику! Используйте меню "
    u"&laquo;Антимат&raquo; для ее исключения.</p>\r\n";

struct TInfoCase {
  const char* Name;
  std::u16string Header;  // written to the catalogue in cp1251, lines ended by CR LF
  std::u16string Expected;
};

// The expected page: heading from name, paragraph from descr, count with its noun, the date, then
// the optional tail. Each line ends in CR LF.
std::u16string Page(std::u16string_view name, std::u16string_view descr,
                    std::u16string_view number_and_noun, std::u16string_view date,
                    std::u16string_view tail = u"") {
  std::u16string page = u"<h3 align=center>";
  page += name;
  page += u"</h3>\r\n<p>";
  page += descr;
  page += u"</p>\r\n<ul>\r\n<li>В базе ";
  page += number_and_noun;
  page += u".</li>\r\n<li>База обновлена ";
  page += date;
  page += u"</li>\r\n</ul>\r\n";
  page += tail;
  return page;
}

// The noun follows the count: 61 gives "стих", 22 gives "тоста", 1500 gives "тостов". A negative
// count, an empty header or a missing items key leaves "0 " or "-1 234 " with a trailing blank and
// no noun. Values are inserted without escaping.
const std::vector<TInfoCase> kInfoCases = {
    {"worked_example",
     u"id=23_verses\r\nname=Стихи\r\ndescr=Поздравления в стихах.\r\n"
     u"items=стих,стиха,стихов\r\noptions=\r\nCount=61\r\ndate=12.02.2009\r\n",
     Page(u"Стихи", u"Поздравления в стихах.", u"61 стих", u"12.02.2009")},
    {"count_key_in_capitals", u"Count=17\r\nitems=стих,стиха,стихов\r\n",
     Page(u"", u"", u"17 стихов", u"")},
    {"grouped_count_with_its_noun", u"count=1500\r\nitems=тост,тоста,тостов\r\n",
     Page(u"", u"", u"1 500 тостов", u"")},
    {"count_of_22", u"count=22\r\nitems=тост,тоста,тостов\r\n", Page(u"", u"", u"22 тоста", u"")},
    {"negative_count_has_no_noun", u"count=-1234\r\nitems=тост,тоста,тостов\r\n",
     Page(u"", u"", u"-1 234 ", u"")},
    {"huge_count_saturates", u"count=99999999999\r\nitems=тост,тоста,тостов\r\n",
     Page(u"", u"", u"2 147 483 647 тостов", u"")},
    {"empty_header", u"", Page(u"", u"", u"0 ", u"")},
    {"missing_count_reads_zero", u"items=игра,игры,игр\r\n", Page(u"", u"", u"0 игр", u"")},
    {"obscene_warning", u"options=obscene\r\n", Page(u"", u"", u"0 ", u"", kWarning)},
    {"obscene_in_capitals", u"options=noshuffle,OBSCENE\r\n", Page(u"", u"", u"0 ", u"", kWarning)},
    {"obscene_inside_longer_word", u"options=notobscenely\r\n",
     Page(u"", u"", u"0 ", u"", kWarning)},
    {"other_options_no_warning", u"options=html header noshuffle\r\n", Page(u"", u"", u"0 ", u"")},
    {"values_go_in_unescaped", u"name=A & B\r\ndescr=Очень <b>смешные</b> анекдоты\r\n",
     Page(u"A & B", u"Очень <b>смешные</b> анекдоты", u"0 ", u"")},
    {"yo_and_other_cyrillic", u"name=Ёлка ёжика\r\ndate=1.1.2010\r\n",
     Page(u"Ёлка ёжика", u"", u"0 ", u"1.1.2010")},
};

class BuildInfoPageTest : public ::testing::TestWithParam<TInfoCase> {};

TEST_P(BuildInfoPageTest, Composes) {
  // The page is built for the base asked for, not the first one.
  TCatalogue catalogue;
  // The first base has a count of 5 and the obscene option, so reading it instead of base 1 would
  // change the count and add the warning.
  catalogue.Bases.resize(2);
  catalogue.Bases[0].Header = "name=Other\r\ncount=5\r\noptions=obscene\r\n";
  catalogue.Bases[1].Header = Cp1251(GetParam().Header);
  EXPECT_EQ(BuildInfoPage(catalogue, 1), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, BuildInfoPageTest, ::testing::ValuesIn(kInfoCases),
                         testing::TRowName());

}  // namespace
}  // namespace pestrel
