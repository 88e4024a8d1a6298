#include "text/html_text.h"
#include "tests/support/rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pestrel {
namespace {

using testing::PrintTo;  // found by argument lookup for the rows below

using THtmlTextCase = testing::TTextRow;

const std::vector<THtmlTextCase> kHtmlTextCases = {
    // The documented behaviour, row by row.
    {"page_with_break", u"<html><body>Раз<br>Два</html></body>", u"Раз\r\nДва"},
    {"heading", u"<h3 align=center>Заголовок</h3>Текст", u"Заголовок\r\nТекст"},
    {"tag_case_ignored_closing_p_nothing", u"<P>a</p>", u"\r\na"},
    {"reference_case_ignored", u"&AMP;", u"&"},
    {"reference_without_semicolon", u"&amp x", u"&amp x"},
    {"numeric_reference_copied", u"&#169;", u"&#169;"},
    {"stopping_lt_is_consumed", u"a &<br>b", u"a &<br>b"},
    {"white_space_run", u"a \t\r\n b", u"a b"},
    {"leading_white_space", u"  a", u"a"},
    {"blank_after_nbsp_dropped", u"a&nbsp; b", u"a b"},
    {"nbsp_never_shrunk", u"a&nbsp;&nbsp;b", u"a  b"},
    {"empty", u"", u""},
    // Every line-break tag, and tags that give nothing.
    {"all_line_break_tags",
     u"<br>1<p>2</h1>3</h2>4</h3>5</h4>6</h5>7</h6>8<li>9</tr>10<hr>11</div>12</ul>13"
     u"</center>14</table>",
     u"\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n14\r\n"},
    {"tags_without_break", u"<h1>a</p>b</li>c<div>d<b>e</b><ul><tr>f", u"abcdef"},
    {"upper_case_closing_tag", u"a</TABLE>b", u"a\r\nb"},
    {"white_space_after_tag_break", u"a<br> b", u"a\r\n b"},
    // Tags with more than a name.
    {"attributes_no_break", u"a<p align=center>b<li class=x>c", u"abc"},
    {"self_closing_br_no_break", u"a<br/>b", u"ab"},
    {"closing_heading_with_extra", u"a</h1 x>b", u"a\r\nb"},
    {"trailing_blank_after_closing_heading", u"a</h2 >b", u"a\r\nb"},
    // Unfinished markup.
    {"unclosed_tag_swallows_rest", u"a<b c d", u"a"},
    {"unclosed_break_tag_still_breaks", u"a<br", u"a\r\n"},
    {"ampersand_at_end", u"a&", u"a&"},
    {"letters_run_to_end", u"a&amp", u"a&amp"},
    {"stopping_white_space_copied_unchanged", u"a&x\tb", u"a&x\tb"},
    {"stopping_cyrillic_letter", u"&ampы", u"&ampы"},
    // The named references.
    {"all_references", u"&quot;&amp;&lt;&gt;&nbsp;&copy;&laquo;&raquo;", u"\"&<> ©«»"},
    {"reference_mixed_case", u"&Quot;&LaQuo;", u"\"«"},
    {"no_double_decoding", u"&amp;lt;", u"&lt;"},
    {"unknown_reference_kept_as_written", u"&Euro;x", u"&Euro;x"},
    {"decoded_lt_does_not_start_tag", u"&lt;br&gt;", u"<br>"},
    {"other_characters_unchanged", u"a>b;c", u"a>b;c"},
};

class HtmlToTextTest : public ::testing::TestWithParam<THtmlTextCase> {};

TEST_P(HtmlToTextTest, Converts) {
  EXPECT_EQ(HtmlToText(GetParam().Input), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, HtmlToTextTest, ::testing::ValuesIn(kHtmlTextCases),
                         testing::TRowName());

}  // namespace
}  // namespace pestrel
