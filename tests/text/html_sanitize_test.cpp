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
    // Entities stay as they are; so do bare ampersands. Plain "<" and ">" become entities.
    {"entities_kept", u"&laquo;т&raquo; &amp; &#169; &#x41;&nbsp;&copy &lt;b&gt;",
     u"&laquo;т&raquo; &amp; &#169; &#x41;&nbsp;&copy &lt;b&gt;"},
    {"bare_angle_brackets", u"1 < 2 > 0 <3 <", u"1 &lt; 2 &gt; 0 &lt;3 &lt;"},
    {"nul_dropped", std::u16string(u"а\0б", 3), u"аб"},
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
           TRow{"text_in_1_table", u"<table><tr><td>" + Repeat(u"слово ", 150000)},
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
  std::u16string page(kSanitizeMaxChars + 1000, u'ж');
  EXPECT_EQ(SanitizeHtml(page).size(), kSanitizeMaxChars);
  // A pair of surrogates across the cap is left out whole.
  page[kSanitizeMaxChars - 1] = 0xD83D;
  page[kSanitizeMaxChars] = 0xDE00;
  EXPECT_EQ(SanitizeHtml(page).size(), kSanitizeMaxChars - 1);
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
