#include "text/html_sanitize.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/rows.h"

namespace pestrel {
namespace {

// UTF-8 for messages and for the plain reader of the output below.
std::string Utf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Ascii(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// Table rows are named by their Name, in test names and in failures.
using testing::PrintTo;
using TSanitizeRow = testing::TTextRow;

const std::vector<TSanitizeRow> kRows = {
    // The markup of a base's pages goes through as it stands, tags and quotes normalised.
    {"paragraphs_and_breaks", u"<p>Раз<br>два</p>\r\n<P>три</P>",
     u"<p>Раз<br>два</p>\r\n<p>три</p>"},
    {"heading_centred", u"<h3 align=center>Тост</h3>", u"<h3 align=\"center\">Тост</h3>"},
    {"inline_styles", u"<b>ж</b><i>к</i><u>п</u><strong>с</strong><em>э</em><sub>1</sub>",
     u"<b>ж</b><i>к</i><u>п</u><strong>с</strong><em>э</em><sub>1</sub>"},
    {"font", u"<font color=#FF0000 size=+1 face='Times New Roman'>к</font>",
     u"<font color=\"#FF0000\" size=\"+1\" face=\"Times New Roman\">к</font>"},
    {"list", u"<ul>\r\n<li>а</li>\r\n<li>б</li>\r\n</ul>",
     u"<ul>\r\n<li>а</li>\r\n<li>б</li>\r\n</ul>"},
    {"simple_table",
     u"<table border=1 cellpadding=2 cellspacing=0 width=100%><tr><td colspan=2 rowspan=1 "
     u"valign=top bgcolor=silver>я</td></tr></table>",
     u"<table border=\"1\" cellpadding=\"2\" cellspacing=\"0\" width=\"100%\"><tr><td "
     u"colspan=\"2\" rowspan=\"1\" valign=\"top\" bgcolor=\"silver\">я</td></tr></table>"},
    {"rule_centre_div", u"<hr size=2><center>ц</center><div align=right>д</div>",
     u"<hr size=\"2\"><center>ц</center><div align=\"right\">д</div>"},
    {"night_frame", u"<html><body bgcolor=\"black\" text=#00FF00>Ночь</html></body>",
     u"<html><body bgcolor=\"black\" text=\"#00FF00\">Ночь</body></html>"},
    {"newer_sections_read_as_div", u"<section><header>ш</header></section>",
     u"<div><div>ш</div></div>"},
    // Entities stay as they are. Plain "<" and ">" become entities, and so does an ampersand
    // that starts none as the layout reads them (a name and ";" within 8 characters).
    {"entities_kept", u"&laquo;т&raquo; &amp; &#169; &#x41;&nbsp;&copy &lt;b&gt;&thetasym;",
     u"&laquo;т&raquo; &amp; &#169; &#x41;&nbsp;&amp;copy &lt;b&gt;&thetasym;"},
    {"bare_ampersands", u"Том & Джерри &; &#; &#x; &a-b; &abcdefghi; &#1234567; &#12345678;",
     u"Том &amp; Джерри &amp;; &amp;#; &amp;#x; &amp;a-b; &amp;abcdefghi; &#1234567; "
     u"&amp;#12345678;"},
    {"bare_angle_brackets", u"1 < 2 > 0 <3 <", u"1 &lt; 2 &gt; 0 &lt;3 &lt;"},
    {"nul_dropped", std::u16string(u"а\0б", 3), u"аб"},
    // The layout draws the character 0 as a box.
    {"reference_of_nul_dropped", u"а&#0;б&#00;в&#x0;г&#X0000;д&#0000000;е", u"абвгде"},
    {"no_reference_forms_around_a_dropped_one", u"&&#0;#0; &<x>#0; &#&#0;0;",
     u"&amp;#0; &amp;#0; &amp;#0;"},
    // Dropped with their content.
    {"script", u"а<script>document.write('<b>')</script>б", u"аб"},
    {"script_end_tag_any_case", u"а<SCRIPT type=x>x</ScRiPt >б", u"аб"},
    {"script_end_needs_whole_name", u"а<script>x</scripty>y</script>б", u"аб"},
    {"unclosed_script_takes_the_rest", u"а<script>x<b>б", u"а"},
    {"style_and_title",
     u"<html><head><title>Т</title><style>body{font-size:900px}</style>"
     u"<meta http-equiv=refresh content=\"0;url=http://x/\"></head><body>т</body></html>",
     u"<html><body>т</body></html>"},
    {"iframe_and_textarea", u"<iframe src=http://x>а</iframe><textarea>б</textarea>в", u"в"},
    {"comments_and_declarations", u"<!DOCTYPE html>а<!-- <b>б</b> -->в<?xml x?><![CDATA[г]]>д",
     u"авд"},
    {"unclosed_comment_takes_the_rest", u"а<!-- б", u"а"},
    // Dropped as tags, their text kept.
    {"link_text_only", u"<a href=\"file:///etc/passwd\">ссылка</a>", u"ссылка"},
    {"image", u"а<img src=\"file:///etc/passwd\" width=9999>б", u"аб"},
    {"form", u"<form action=http://x><input value=v><button>Да</button></form>", u"Да"},
    {"object_fallback", u"<object data=x.swf><embed src=x>нет</object>", u"нет"},
    {"unknown_element", u"<blink>м</blink><foo:bar>н</foo:bar>", u"мн"},
    // Attributes outside the list, or with values that are not plain, go.
    {"attributes_filtered",
     u"<p style=\"font-size:999px\" class=c id=i onclick=\"x()\" align=CENTER href=x src=y>п</p>",
     u"<p align=\"CENTER\">п</p>"},
    {"values_checked",
     u"<td align=evil color=\"red;x\" width=99999 colspan=10000 size=100 border=-1>я</td>", u"я "},
    {"bad_values_in_a_table",
     u"<table width=\"50%\" background=x.png><tr><td bgcolor=\"#abc\" text=\"url(x)\">я</td>"
     u"</tr></table>",
     u"<table width=\"50%\"><tr><td bgcolor=\"#abc\">я</td></tr></table>"},
    {"first_of_a_name_wins", u"<font color=red COLOR=blue>к</font>",
     u"<font color=\"red\">к</font>"},
    {"attribute_spacing", u"<font\ncolor = \"red\"\tsize\r=2 />к</font>",
     u"<font color=\"red\" size=\"2\">к</font>"},
    // Broken markup comes out well nested.
    {"overlapping", u"<b><i>ж</b>к</i>", u"<b><i>ж</i></b>к"},
    {"never_closed", u"<b>ж<i>к", u"<b>ж<i>к</i></b>"},
    {"stray_end_tags", u"</b>ж</p></table>", u"ж"},
    {"paragraph_closed_by_paragraph", u"<p>а<p>б", u"<p>а</p><p>б</p>"},
    {"paragraph_closed_by_block", u"<p>а<div>б</div>", u"<p>а</p><div>б</div>"},
    {"list_items_close_each_other", u"<ul><li>а<li>б</ul>", u"<ul><li>а</li><li>б</li></ul>"},
    {"cells_and_rows_close_each_other", u"<table><tr><td>а<td>б<tr><th>в</table>",
     u"<table><tr><td>а</td><td>б</td></tr><tr><th>в</th></tr></table>"},
    {"heading_closes_heading", u"<h1>а<h2>б</h1>в", u"<h1>а</h1><h2>б</h2>в"},
    {"end_br_reads_as_br", u"а</br>б<br/>в", u"а<br>б<br>в"},
    {"self_closed_block_is_opened", u"<div/>д", u"<div>д</div>"},
    {"unterminated_tag_goes", u"а<b", u"а"},
    {"unterminated_quote_goes", u"а<p align=\"center>б", u"а"},
    {"only_the_first_body", u"<body text=red><body text=blue>т", u"<body text=\"red\">т</body>"},
    {"cells_outside_a_table", u"<tr><td>а</td><td>б</td></tr>в", u"а б <br>в"},
    {"empty", u"", u""},
};

class SanitizeHtmlRows : public ::testing::TestWithParam<TSanitizeRow> {};

TEST_P(SanitizeHtmlRows, KeepsThePagesMarkupAndNothingElse) {
  const TSanitizeRow& row = GetParam();
  const std::u16string out = SanitizeHtml(row.Input);
  EXPECT_EQ(Utf8(out), Utf8(row.Expected));
  // Its own output goes through unchanged.
  EXPECT_EQ(Utf8(SanitizeHtml(out)), Utf8(out));
}

INSTANTIATE_TEST_SUITE_P(Rows, SanitizeHtmlRows, ::testing::ValuesIn(kRows), testing::TRowName());

// A plain reading of the sanitizer's output, which is always well-formed: every tag is
// "<name>", "<name a="v">" or "</name>".
struct TTagSoupReport {
  bool WellNested = true;
  int MaxDepth = 0;  // of block and table elements, rows and cells not counted
  int MaxOpen = 0;
  int Tables = 0;
  int Cells = 0;
  std::set<std::string> Names;
  std::set<std::string> Attributes;
  bool TablePartOutsideTable = false;
  // What is written inside tables, weighed as the layout pays for it: a character 1, an
  // element kSanitizeElementWeight (table parts times kSanitizeTablePartCost), doubled for
  // each table around it.
  uint64_t TableWeight = 0;
};

TTagSoupReport Read(const std::u16string& html) {
  static const std::set<std::string> kLevel = {"p",  "div", "center", "blockquote", "pre",
                                               "ul", "ol",  "dl",     "h1",         "h2",
                                               "h3", "h4",  "h5",     "h6",         "table"};
  static const std::set<std::string> kVoid = {"br", "hr"};
  static const std::set<std::string> kTableParts = {"caption", "thead", "tbody", "tfoot",
                                                    "tr",      "td",    "th"};
  TTagSoupReport report;
  std::vector<std::string> open;
  const std::string text = Utf8(html);
  int tables = 0;
  size_t i = 0;
  while (true) {
    const size_t lt = text.find('<', i);
    const size_t text_end = lt == std::string::npos ? text.size() : lt;
    for (size_t k = i; k < text_end; ++k) {
      const bool starts_a_character = (text[k] & 0xC0) != 0x80;
      if (starts_a_character && tables > 0) report.TableWeight += uint64_t{1} << tables;
    }
    if (lt == std::string::npos) break;
    i = lt;
    const size_t close = text.find('>', i);
    if (close == std::string::npos) {
      report.WellNested = false;
      break;
    }
    std::string tag = text.substr(i + 1, close - i - 1);
    i = close + 1;
    const bool end = !tag.empty() && tag[0] == '/';
    if (end) tag.erase(0, 1);
    const size_t space = tag.find(' ');
    const std::string name = tag.substr(0, space);
    report.Names.insert(name);
    if (!end && space != std::string::npos) {
      for (size_t a = space; a < tag.size();) {
        const size_t eq = tag.find("=\"", a);
        if (eq == std::string::npos) break;
        report.Attributes.insert(tag.substr(a + 1, eq - a - 1));
        a = tag.find('"', eq + 2) + 1;
      }
    }
    if (end) {
      if (open.empty() || open.back() != name) report.WellNested = false;
      if (!open.empty()) open.pop_back();
      if (name == "table") --tables;
      continue;
    }
    if (tables > 0) {
      const uint64_t cost = kTableParts.count(name) || name == "table" ? kSanitizeTablePartCost : 1;
      report.TableWeight += (kSanitizeElementWeight * cost) << tables;
    }
    if (kTableParts.count(name)) {
      bool in_table = false;
      for (const std::string& o : open) in_table |= o == "table";
      if (!in_table) report.TablePartOutsideTable = true;
    }
    if (name == "table") {
      ++report.Tables;
      ++tables;
    }
    if (name == "td" || name == "th") ++report.Cells;
    if (kVoid.count(name)) continue;
    open.push_back(name);
    int depth = 0;
    for (const std::string& o : open) depth += static_cast<int>(kLevel.count(o));
    report.MaxDepth = std::max(report.MaxDepth, depth);
    report.MaxOpen = std::max(report.MaxOpen, static_cast<int>(open.size()));
  }
  if (!open.empty()) report.WellNested = false;
  return report;
}

std::u16string WithoutRunBreaks(std::u16string text) {
  std::erase(text, kSanitizeRunBreak);
  return text;
}

std::u16string Repeat(std::u16string_view piece, size_t times) {
  std::u16string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

struct TNestingRow {
  const char* Name;
  std::u16string Input;
  int Depth;   // block and table levels kept
  int Tables;  // tables kept
};

class SanitizeHtmlNesting : public ::testing::TestWithParam<TNestingRow> {};

TEST_P(SanitizeHtmlNesting, DeepNestingIsFlattenedIntoItsText) {
  const TNestingRow& row = GetParam();
  const std::u16string out = SanitizeHtml(row.Input);
  const TTagSoupReport report = Read(out);
  EXPECT_TRUE(report.WellNested);
  EXPECT_EQ(report.MaxDepth, row.Depth);
  EXPECT_EQ(report.Tables, row.Tables);
  EXPECT_FALSE(report.TablePartOutsideTable);
  EXPECT_NE(out.find(u"середина"), std::u16string::npos) << "the innermost text stays";
}

INSTANTIATE_TEST_SUITE_P(
    Depths, SanitizeHtmlNesting,
    ::testing::Values(
        TNestingRow{"tables_8_kept_whole", Repeat(u"<table><tr><td>", 8) + u"середина", 8, 8},
        TNestingRow{"tables_30", Repeat(u"<table><tr><td>", 30) + u"середина", 8, 8},
        TNestingRow{
            "tables_10000_closed",
            Repeat(u"<table><tr><td>", 10000) + u"середина" + Repeat(u"</td></tr></table>", 10000),
            8, 8},
        TNestingRow{"tables_in_divs", Repeat(u"<div><table><tr><td>", 20) + u"середина", 8, 4},
        TNestingRow{"lists", Repeat(u"<ul><li>", 50) + u"середина", 8, 0},
        TNestingRow{"blockquotes", Repeat(u"<blockquote>", 1000) + u"середина", 8, 0},
        TNestingRow{"inline_only", Repeat(u"<b><i>", 50000) + u"середина", 0, 0}),
    testing::TRowName());

// Each table doubles the layout time of what it holds, so what is written inside tables is
// bounded; the rest of the page follows the tables, whole.
TEST(SanitizeHtml, ContentInsideTablesIsBoundedByItsWeight) {
  struct TRow {
    const char* Name;
    std::u16string Page;
  };
  for (const TRow& row : {
           TRow{"text_in_8_tables", Repeat(u"<table><tr><td>", 8) + Repeat(u"слово ", 20000)},
           // In a single table the page's length ends the text before its weight does.
           TRow{"text_in_2_tables", Repeat(u"<table><tr><td>", 2) + Repeat(u"слово ", 30000)},
           TRow{"cells_in_8_tables", Repeat(u"<table border=1><tr><td>x<td>", 8) +
                                         Repeat(u"<table><tr><td>я</td></tr></table>", 500)},
           TRow{"rows_of_paragraphs", u"<table>" + Repeat(u"<tr><td><p>абзац</p>", 3000)},
           TRow{"flat_table_of_cells", u"<table><tr>" + Repeat(u"<td>я</td>", 10000)},
       }) {
    const std::u16string out = SanitizeHtml(row.Page);
    const TTagSoupReport report = Read(out);
    EXPECT_TRUE(report.WellNested) << row.Name;
    EXPECT_LE(report.TableWeight, kSanitizeTableBudget) << row.Name;
    EXPECT_GT(report.TableWeight, kSanitizeTableBudget / 2) << row.Name;
    size_t letters_in = 0;
    size_t letters_out = 0;
    for (char16_t c : row.Page) letters_in += c == u'с' || c == u'я' || c == u'б';
    for (char16_t c : out) letters_out += c == u'с' || c == u'я' || c == u'б';
    EXPECT_EQ(letters_out, letters_in) << row.Name << ": the text beyond the cut stays";
    EXPECT_EQ(SanitizeHtml(out), out) << row.Name;
  }
  // A page well within the weight keeps its tables whole.
  const std::u16string small = Repeat(u"<table><tr><td>", 3) + Repeat(u"слово ", 1000);
  const std::u16string kept = SanitizeHtml(small);
  EXPECT_EQ(kept.substr(0, small.size()), small);
  EXPECT_EQ(Read(kept).Tables, 3);
}

TEST(SanitizeHtml, FlattenedTablesKeepTheirWordsApart) {
  const std::u16string out =
      SanitizeHtml(Repeat(u"<table><tr><td>", 9) + u"а</td><td>б</td></tr><tr><td>в" +
                   Repeat(u"</td></tr></table>", 9));
  const size_t a = out.find(u"а");
  const size_t b = out.find(u"б");
  const size_t c = out.find(u"в");
  ASSERT_NE(c, std::u16string::npos);
  EXPECT_EQ(out.substr(a, b - a), u"а ");
  EXPECT_EQ(out.substr(b, c - b), u"б <br>");
}

// The longest stretch of characters the layout finds no break opportunity in: white space,
// a zero-width space and every tag but the inline ones end a stretch; a reference and a pair
// of surrogates are one character each.
size_t LongestRun(std::u16string_view html) {
  static const std::set<std::u16string_view> kInline = {
      u"b",   u"strong", u"i",   u"em", u"u",    u"s",    u"strike", u"sub",
      u"sup", u"small",  u"big", u"tt", u"code", u"font", u"span",   u"nobr"};
  size_t longest = 0;
  size_t run = 0;
  for (size_t i = 0; i < html.size(); ++i) {
    const char16_t c = html[i];
    if (c == u'<') {
      const size_t close = html.find(u'>', i);
      std::u16string_view name = html.substr(i + 1, close - i - 1);
      if (!name.empty() && name.front() == u'/') name.remove_prefix(1);
      name = name.substr(0, name.find(u' '));
      if (!kInline.count(name)) run = 0;
      i = close;
    } else if (c == u' ' || c == u'\r' || c == u'\n' || c == u'\t' || c == kSanitizeRunBreak) {
      run = 0;
    } else {
      if (c == u'&') i = html.find(u';', i);
      const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < html.size();
      if (pair) ++i;
      longest = std::max(longest, ++run);
    }
  }
  return longest;
}

// The longest stretch the sanitizer leaves: a break due before combining marks comes after
// them.
constexpr size_t kLongestRun = kSanitizeRunBreakAfter + kSanitizeMaxMarks;

struct TRunRow {
  const char* Name;
  std::u16string Input;
  std::u16string Text;  // what is written, break opportunities left out
  bool Broken;          // whether break opportunities are added
};

class SanitizeHtmlRuns : public ::testing::TestWithParam<TRunRow> {};

// A long run of characters without a break opportunity gets zero-width spaces: after
// kSanitizeRunBreakAfter characters, then every kSanitizeRunBreakEvery; nothing else changes.
TEST_P(SanitizeHtmlRuns, GetBreakOpportunities) {
  const TRunRow& row = GetParam();
  const std::u16string out = SanitizeHtml(row.Input);
  EXPECT_EQ(Utf8(WithoutRunBreaks(out)), Utf8(row.Text));
  EXPECT_LE(LongestRun(out), kLongestRun);
  const auto breaks = [](const std::u16string& text) {
    return std::count(text.begin(), text.end(), kSanitizeRunBreak);
  };
  EXPECT_EQ(breaks(out) > breaks(row.Input), row.Broken);
  EXPECT_EQ(Utf8(SanitizeHtml(out)), Utf8(out)) << "sanitized again, the page gets no more breaks";
  for (size_t i = out.find(kSanitizeRunBreak); i != std::u16string::npos && i + 1 < out.size();
       i = out.find(kSanitizeRunBreak, i + 1)) {
    ASSERT_GT(i, 0u);
    EXPECT_FALSE(out[i - 1] >= 0xD800 && out[i - 1] <= 0xDBFF) << "a pair of surrogates split";
    EXPECT_NE(out[i + 1], u'\u0301') << "an accent torn from its letter";
    EXPECT_NE(out.compare(i + 1, 2, u"&#"), 0) << "a reference after a break";
  }
}

std::u16string LetterRun(size_t length) {
  return std::u16string(length, u'a');
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SanitizeHtmlRuns,
    ::testing::Values(
        TRunRow{"letters", LetterRun(5000), LetterRun(5000), true},
        TRunRow{"quotation_marks", std::u16string(5000, u'\u2039'), std::u16string(5000, u'\u2039'),
                true},
        TRunRow{"angle_brackets", std::u16string(5000, u'<'), Repeat(u"&lt;", 5000), true},
        TRunRow{"no_break_spaces", Repeat(u"&nbsp;", 5000), Repeat(u"&nbsp;", 5000), true},
        TRunRow{"ideographs", std::u16string(5000, u'\u4E00'), std::u16string(5000, u'\u4E00'),
                true},
        TRunRow{"words_shorter_than_the_first_break", Repeat(LetterRun(127) + u" ", 40),
                Repeat(LetterRun(127) + u" ", 40), false},
        TRunRow{"through_inline_tags", Repeat(u"<b>" + LetterRun(100) + u"</b>", 3),
                Repeat(u"<b>" + LetterRun(100) + u"</b>", 3), true},
        TRunRow{"ended_by_line_breaks", Repeat(LetterRun(100) + u"<br>", 50),
                Repeat(LetterRun(100) + u"<br>", 50), false},
        TRunRow{"ended_by_paragraphs", Repeat(u"<p>" + LetterRun(120) + u"</p>", 50),
                Repeat(u"<p>" + LetterRun(120) + u"</p>", 50), false},
        TRunRow{"surrogate_pairs", Repeat(u"\U0001F600", 3000), Repeat(u"\U0001F600", 3000), true},
        TRunRow{"accented_letters", Repeat(u"а\u0301", 3000), Repeat(u"а\u0301", 3000), true},
        TRunRow{"accented_letters_by_reference", Repeat(u"а&#769;", 3000), Repeat(u"а&#769;", 3000),
                true},
        TRunRow{"most_accents", Repeat(u"a" + std::u16string(kSanitizeMaxMarks, u'\u0301'), 300),
                Repeat(u"a" + std::u16string(kSanitizeMaxMarks, u'\u0301'), 300), true},
        // Past the limit, marks are dropped: a letter keeps kSanitizeMaxMarks of them.
        TRunRow{"marks_alone", u"a" + std::u16string(5000, u'\u0301'),
                u"a" + std::u16string(kSanitizeMaxMarks, u'\u0301'), false},
        TRunRow{"marks_by_reference",
                u"a" + Repeat(u"&#x301;", 5000) + u" b" + Repeat(u"&#769;", 5000),
                u"a" + Repeat(u"&#x301;", kSanitizeMaxMarks) + u" b" +
                    Repeat(u"&#769;", kSanitizeMaxMarks),
                false},
        // The page's own count as break opportunities, but a run through them is still long.
        TRunRow{"zero_width_spaces_of_the_page", Repeat(LetterRun(100) + u"\u200B", 50),
                Repeat(LetterRun(100), 50), true}),
    testing::TRowName());

TEST(SanitizeHtml, RunBreaksComeAfterTheFirstStretchThenEveryFew) {
  const std::u16string out = SanitizeHtml(LetterRun(1000));
  std::vector<size_t> breaks;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == kSanitizeRunBreak) breaks.push_back(i - breaks.size());
  }
  ASSERT_FALSE(breaks.empty());
  EXPECT_EQ(breaks.front(), kSanitizeRunBreakAfter);
  for (size_t k = 1; k < breaks.size(); ++k) {
    EXPECT_EQ(breaks[k] - breaks[k - 1], kSanitizeRunBreakEvery) << "break " << k;
  }
  EXPECT_LE(1000u - breaks.back(), kSanitizeRunBreakEvery);
}

// Qt renumbers a list's items each time one is added, so one list keeps at most
// kSanitizeMaxListItems; the later ones read as lines of their own, their text whole.
TEST(SanitizeHtml, ListItemsAreCappedPerList) {
  struct TRow {
    const char* Name;
    std::u16string Page;
    size_t Items;  // list items kept
  };
  const size_t cap = static_cast<size_t>(kSanitizeMaxListItems);
  for (const TRow& row : {
           TRow{"bullets", u"<ul>" + Repeat(u"<li>я", 16383), cap},
           TRow{"numbers", u"<ol>" + Repeat(u"<li>я</li>\r\n", 16383) + u"</ol>", cap},
           TRow{"a_list_in_a_list",
                u"<ul><li>я<ul>" + Repeat(u"<li>я", 300) + u"</ul>" + Repeat(u"<li>я", 300),
                2 * cap},
           TRow{"list_after_list", Repeat(u"<ol>" + Repeat(u"<li>я", 300) + u"</ol>", 3), 3 * cap},
           TRow{"short_list", u"<ul>" + Repeat(u"<li>я", 200), 200},
       }) {
    const std::u16string out = SanitizeHtml(row.Page);
    size_t items = 0;
    for (size_t at = 0; (at = out.find(u"<li>", at)) != std::u16string::npos; ++at) ++items;
    EXPECT_EQ(items, row.Items) << row.Name;
    size_t letters_in = 0;
    size_t letters_out = 0;
    for (char16_t c : row.Page) letters_in += c == u'я';
    for (char16_t c : out) letters_out += c == u'я';
    EXPECT_EQ(letters_out, letters_in) << row.Name;
    EXPECT_EQ(out.find(u"яя"), std::u16string::npos) << row.Name << ": items run together";
    EXPECT_TRUE(Read(out).WellNested) << row.Name;
    EXPECT_EQ(SanitizeHtml(out), out) << row.Name;
  }
  // Terms and definitions are not a list to the layout, and are not capped.
  const std::u16string terms = SanitizeHtml(u"<dl>" + Repeat(u"<dt>я<dd>ю", 1000));
  size_t kept = 0;
  for (size_t at = 0; (at = terms.find(u"<dt>", at)) != std::u16string::npos; ++at) ++kept;
  EXPECT_EQ(kept, 1000u);
}

TEST(SanitizeHtml, InlineNestingIsBounded) {
  const TTagSoupReport report = Read(SanitizeHtml(Repeat(u"<font color=red>", 100000) + u"х"));
  EXPECT_TRUE(report.WellNested);
  EXPECT_EQ(report.MaxOpen, kSanitizeMaxOpen);
}

TEST(SanitizeHtml, MarkupBeyondTheBudgetIsFlattened) {
  const std::u16string paragraphs = SanitizeHtml(Repeat(u"<p>я</p>", 40000));
  EXPECT_TRUE(Read(paragraphs).WellNested);
  size_t kept = 0;
  for (size_t at = 0; (at = paragraphs.find(u"<p>", at)) != std::u16string::npos; ++at) ++kept;
  EXPECT_EQ(kept, static_cast<size_t>(kSanitizeMarkupBudget));
  size_t letters = 0;
  for (char16_t c : paragraphs) letters += c == u'я';
  EXPECT_EQ(letters, 40000u) << "the text beyond the budget stays";
}

TEST(SanitizeHtml, FontFacesAreBounded) {
  std::u16string page;
  for (int i = 0; i < kSanitizeMaxFaces + 5; ++i) {
    page += u"<font face=\"f" + Ascii(std::to_string(i)) + u"\">x</font>";
  }
  page += u"<font face=\"F0\">x</font>";  // a face already used costs nothing new
  const TTagSoupReport report = Read(SanitizeHtml(page));
  const std::u16string out = SanitizeHtml(page);
  size_t faces = 0;
  for (size_t at = 0; (at = out.find(u"face=", at)) != std::u16string::npos; ++at) ++faces;
  EXPECT_EQ(faces, static_cast<size_t>(kSanitizeMaxFaces) + 1);
  EXPECT_TRUE(report.WellNested);
}

TEST(SanitizeHtml, HugeInputIsCutAtTheCap) {
  // What lies past the cap is not read, not even to end a comment begun before it.
  const std::u16string comment = u"<!--" + std::u16string(kSanitizeMaxChars, u'x') + u"-->после";
  EXPECT_EQ(SanitizeHtml(comment), u"");
  EXPECT_EQ(SanitizeHtml(u"<!--" + std::u16string(1000, u'x') + u"-->после"), u"после");
  // A pair of surrogates across the cap is left out whole (NUL is dropped: nothing else is
  // written).
  std::u16string page(kSanitizeMaxChars + 1000, u'\0');
  page[kSanitizeMaxChars - 1] = 0xD83D;
  page[kSanitizeMaxChars] = 0xDE00;
  EXPECT_EQ(SanitizeHtml(page), u"");
  page[kSanitizeMaxChars - 2] = 0xD83D;
  page[kSanitizeMaxChars - 1] = 0xDE00;
  EXPECT_EQ(SanitizeHtml(page), u"\U0001F600");
}

// What is written is bounded, end tags included, however much each character of the page
// grows ("<" is written as "&lt;"), and the page ends whole: the text before the cut as it
// stands, every element closed.
TEST(SanitizeHtml, OutputIsCutAtItsCap) {
  struct TRow {
    const char* Name;
    std::u16string Page;
    std::u16string_view Piece;  // the page's text is this, again and again
  };
  const std::u16string words = Repeat(u"слово ", kSanitizeMaxOutput / 3);
  for (const TRow& row : {
           TRow{"angle_brackets", std::u16string(kSanitizeMaxChars, u'<'), u"&lt;"},
           TRow{"ampersands", std::u16string(kSanitizeMaxChars, u'&'), u"&amp;"},
           TRow{"words", words, u"слово "},
           TRow{"words_deep_in_markup",
                Repeat(u"<blockquote>", 8) + Repeat(u"<font color=red>", 40) + words, u"слово "},
           TRow{"references", Repeat(u"&laquo;", kSanitizeMaxChars / 7), u"&laquo;"},
       }) {
    const std::u16string out = SanitizeHtml(row.Page);
    EXPECT_LE(out.size(), kSanitizeMaxOutput) << row.Name;
    EXPECT_GT(out.size(), kSanitizeMaxOutput - 2048) << row.Name << ": cut far before the cap";
    const TTagSoupReport report = Read(out);
    EXPECT_TRUE(report.WellNested) << row.Name;
    // The text is whole pieces up to the cut (between the break opportunities added).
    const std::u16string text = WithoutRunBreaks(out);
    const size_t first = text.find(row.Piece);
    ASSERT_NE(first, std::u16string::npos) << row.Name;
    size_t at = first;
    while (text.compare(at, row.Piece.size(), row.Piece) == 0) at += row.Piece.size();
    EXPECT_EQ(text.find(row.Piece, at), std::u16string::npos) << row.Name;
    EXPECT_GT(at, kSanitizeMaxOutput * 7 / 8) << row.Name;
    EXPECT_EQ(SanitizeHtml(out), out) << row.Name;
  }
}

// Random tag soup made of the markup pages use and of markup they must not: whatever comes
// out is well nested, within the limits, and carries only the listed names.
TEST(SanitizeHtml, RandomTagSoupStaysWithinTheRules) {
  // clang-format off
  static const std::vector<std::u16string> kPieces = {
      u"<table>", u"</table>", u"<tr>", u"</tr>", u"<td>", u"</td>", u"<th colspan=3>",
      u"<div>", u"</div>", u"<p>", u"</p>", u"<ul>", u"<li>", u"</ul>", u"<ol>", u"</li>",
      u"<b>", u"</b>", u"<i>", u"<font color=red face=x>", u"</font>", u"<h2>", u"</h3>",
      u"<br>", u"<hr>", u"<center>", u"</center>", u"<blockquote>", u"<dl><dt>", u"<dd>",
      u"<caption>", u"<tbody>", u"<html>", u"<body text=#0f0>", u"</body>", u"</html>",
      u"<a href=x>", u"</a>", u"<img src=y>", u"<script>", u"</script>", u"<style>x</style>",
      u"<!--", u"-->", u"<", u">", u"&amp;", u"\"", u"'", u"текст ", u"<p align=", u"<x:y>",
      // enough content inside deep tables to reach their weight
      std::u16string(400, u'ж'), u"<table><tr><td><table><tr><td><table><tr><td>"};
  // clang-format on
  std::mt19937 random(20090218);
  const std::set<std::string> allowed_names = {
      "html", "body",  "p",       "div",    "center", "blockquote", "pre",  "ul",   "ol",
      "dl",   "h1",    "h2",      "h3",     "h4",     "h5",         "h6",   "li",   "dt",
      "dd",   "table", "caption", "thead",  "tbody",  "tfoot",      "tr",   "td",   "th",
      "hr",   "br",    "b",       "strong", "i",      "em",         "u",    "s",    "strike",
      "sub",  "sup",   "small",   "big",    "tt",     "code",       "font", "span", "nobr"};
  const std::set<std::string> allowed_attributes = {
      "align",  "valign",      "color",       "bgcolor", "text",    "size", "face",
      "border", "cellpadding", "cellspacing", "colspan", "rowspan", "width"};
  for (int round = 0; round < 3000; ++round) {
    std::u16string page;
    const int pieces = 1 + static_cast<int>(random() % 400);
    for (int k = 0; k < pieces; ++k) page += kPieces[random() % kPieces.size()];
    const std::u16string out = SanitizeHtml(page);
    const TTagSoupReport report = Read(out);
    ASSERT_TRUE(report.WellNested) << Utf8(page);
    ASSERT_LE(report.MaxDepth, kSanitizeMaxDepth) << Utf8(page);
    ASSERT_LE(report.MaxOpen, kSanitizeMaxOpen) << Utf8(page);
    ASSERT_FALSE(report.TablePartOutsideTable) << Utf8(page);
    ASSERT_LE(report.TableWeight, kSanitizeTableBudget) << Utf8(page);
    for (const std::string& name : report.Names) {
      ASSERT_TRUE(allowed_names.count(name)) << name << " in " << Utf8(page);
    }
    for (const std::string& attribute : report.Attributes) {
      ASSERT_TRUE(allowed_attributes.count(attribute)) << attribute;
    }
    ASSERT_EQ(SanitizeHtml(out), out) << Utf8(page);
  }
}

}  // namespace
}  // namespace pestrel
