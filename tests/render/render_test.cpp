#include "render/render.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "render/info_page.h"
#include "tests/reference/render_reference.h"
#include "tests/support/rows.h"

namespace pestrel {
namespace {

using testing::PrintTo;  // found by argument lookup for the rows below

// The rule exactly as stated: replace the leftmost occurrence, search again from the start.
// Gives up (nothing) when a pair keeps rewriting past the caps.
std::optional<std::u16string> NaiveReplaceAll(std::u16string text, std::u16string_view pattern,
                                              std::u16string_view replacement) {
  if (replacement.find(pattern) != std::u16string_view::npos) return text;
  for (int steps = 0; steps < 20000 && text.size() < 20000; ++steps) {
    const size_t at = text.find(pattern);
    if (at == std::u16string::npos) return text;
    text.replace(at, pattern.size(), replacement);
  }
  return std::nullopt;
}

// One left-to-right pass over the original text, independent of the code under test.
std::u16string OnePass(std::u16string_view text, std::u16string_view pattern,
                       std::u16string_view replacement) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, pattern.size()) == pattern) {
      out.append(replacement);
      i += pattern.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

struct TReplaceCase {
  const char* Name;
  std::u16string Text;
  std::u16string Pattern;
  std::u16string Replacement;
  std::u16string Expected;
  bool SinglePass;
};

const std::vector<TReplaceCase> kReplaceCases = {
    {"escape_lt", u"a<b<<c", u"<", u"&lt;", u"a&lt;b&lt;&lt;c", true},
    {"escape_quote", u"\"x\"", u"\"", u"&quot;", u"&quot;x&quot;", true},
    {"bar_to_break", u"|a||b|", u"|", u"<br>", u"<br>a<br><br>b<br>", true},
    {"gt_after_lt_escaped", u"&lt;b>", u">", u"&gt;", u"&lt;b&gt;", true},
    {"replacement_holds_pattern", u"aaa", u"a", u"ba", u"aaa", false},
    {"replacement_equals_pattern", u"abab", u"ab", u"ab", u"abab", false},
    {"empty_pattern_does_nothing", u"abc", u"", u"x", u"abc", false},
    {"no_occurrence", u"xyz", u"ab", u"b", u"xyz", false},
    {"shrink_collapses_run", u"aaaaa", u"aa", u"a", u"a", false},
    {"new_occurrence_across_left_edge", u"aaab", u"ab", u"b", u"b", false},
    {"new_occurrence_across_right_edge", u"abbb", u"ab", u"a", u"a", false},
    {"deletion_joins_neighbours", u"aabb", u"ab", u"", u"", false},
    {"swap_sorts", u"abab", u"ab", u"ba", u"bbaa", false},
    {"growth_doubles", u"aab", u"ab", u"bba", u"bbbbaa", false},
    {"longer_pattern_tail", u"ababcc", u"abc", u"c", u"cc", false},
    {"disjoint_pair_one_pass", u"abaabb", u"ab", u"x", u"xaxb", true},
    {"single_char_to_empty", u"a-b-c", u"-", u"", u"abc", true},
    {"cyrillic", u"мама мыла", u"ма", u"па", u"папа мыла", true},
};

class ReplaceAllTest : public ::testing::TestWithParam<TReplaceCase> {};

TEST_P(ReplaceAllTest, MatchesRescanRule) {
  const TReplaceCase& c = GetParam();
  std::u16string text = c.Text;
  ReplaceAll(text, c.Pattern, c.Replacement);
  EXPECT_EQ(text, c.Expected);
  EXPECT_EQ(NaiveReplaceAll(c.Text, c.Pattern, c.Replacement), c.Expected);
  EXPECT_EQ(ReplaceAllIsSinglePass(c.Pattern, c.Replacement), c.SinglePass);
}

INSTANTIATE_TEST_SUITE_P(Table, ReplaceAllTest, ::testing::ValuesIn(kReplaceCases),
                         testing::TRowName());

// Every pattern of 1 to 3 letters and replacement of 0 to 3 letters over {a, b}, on random
// texts: the result is the rescan rule's, and whenever the pair is declared single-pass, one
// plain pass over the text gives that same result.
TEST(ReplaceAllExhaustive, SmallAlphabetAgreesWithRescanRule) {
  std::vector<std::u16string> words = {u""};
  for (size_t begin = 0, length = 0; length < 3; ++length) {
    const size_t end = words.size();
    for (size_t i = begin; i < end; ++i) {
      words.push_back(words[i] + u'a');
      words.push_back(words[i] + u'b');
    }
    begin = end;
  }
  std::mt19937 random(20090218);
  int single_pass_pairs = 0;
  for (const std::u16string& pattern : words) {
    if (pattern.empty()) continue;
    for (const std::u16string& replacement : words) {
      const bool single_pass = ReplaceAllIsSinglePass(pattern, replacement);
      single_pass_pairs += single_pass;
      for (int round = 0; round < 40; ++round) {
        std::u16string text;
        const size_t length = random() % 13;
        for (size_t i = 0; i < length; ++i) text.push_back(random() % 2 ? u'a' : u'b');
        const auto expected = NaiveReplaceAll(text, pattern, replacement);
        if (!expected) continue;  // keeps rewriting past the caps; nothing to compare
        std::u16string actual = text;
        ReplaceAll(actual, pattern, replacement);
        ASSERT_EQ(actual, *expected) << "text " << ::testing::PrintToString(text) << " pattern "
                                     << ::testing::PrintToString(pattern) << " replacement "
                                     << ::testing::PrintToString(replacement);
        if (single_pass) {
          ASSERT_EQ(OnePass(text, pattern, replacement), *expected)
              << "pair wrongly declared single-pass: " << ::testing::PrintToString(pattern)
              << " -> " << ::testing::PrintToString(replacement);
        }
      }
    }
  }
  // The condition must not be vacuous, or the second check above proves nothing.
  EXPECT_GT(single_pass_pairs, 0);
}

TEST(ReplaceAllLongText, SingleCharacterPatternsOnLongText) {
  std::u16string text;
  std::u16string expected;
  for (int i = 0; i < 20000; ++i) {
    text += u"<a|\"";
    expected += u"&lt;a<br>&quot;";
  }
  ReplaceAll(text, u"<", u"&lt;");
  ReplaceAll(text, u"\"", u"&quot;");
  ReplaceAll(text, u"|", u"<br>");
  EXPECT_EQ(text, expected);
}

TEST(ReplaceAllLongText, RescanningPairOnLongText) {
  // "aa" -> "a" collapses any run to one letter only because each step rescans.
  std::u16string text(50000, u'a');
  text += u"b";
  text += std::u16string(50000, u'a');
  ReplaceAll(text, u"aa", u"a");
  EXPECT_EQ(text, u"aba");
}

constexpr std::u16string_view kDay = u"<html><body>";
constexpr std::u16string_view kNight = u"<html><body bgcolor=\"black\" text=#00FF00>";
constexpr std::u16string_view kClose = u"</html></body>";

enum class TRenderer { Text, Html };

struct TRenderCase {
  const char* Name;
  TRenderer Renderer;
  bool NightMode;
  int32_t AntiMat;
  bool HeaderMode;
  std::u16string LastPageBefore;
  std::u16string Input;
  std::u16string ExpectedPage;
  std::u16string ExpectedLastPage;
};

std::u16string Join(std::initializer_list<std::u16string_view> parts) {
  std::u16string out;
  for (std::u16string_view part : parts) out += part;
  return out;
}

const std::vector<TRenderCase> kRenderCases = {
    {"two_lines_with_heading", TRenderer::Text, false, 0, true, u"", u"A|B",
     Join({kDay, u"<h3 align=center>A</h3>B", kClose}), u"<h3 align=center>A</h3>B"},
    {"two_lines_without_heading", TRenderer::Text, false, 0, false, u"", u"A|B",
     Join({kDay, u"A<br>B", kClose}), u"A<br>B"},
    {"html_item_night", TRenderer::Html, true, 0, false, u"", u"T",
     Join({kNight, u"\r\nT\r\n", kClose}), u"T"},
    {"html_item_day", TRenderer::Html, false, 0, false, u"", u"<b>T</b>",
     Join({kDay, u"\r\n<b>T</b>\r\n", kClose}), u"<b>T</b>"},
    {"text_night_has_no_crlf", TRenderer::Text, true, 0, false, u"", u"T",
     Join({kNight, u"T", kClose}), u"T"},
    {"one_line_in_header_base_has_no_heading", TRenderer::Text, false, 0, true, u"", u"Одна строка",
     Join({kDay, u"Одна строка", kClose}), u"Одна строка"},
    {"three_lines_heading_then_break", TRenderer::Text, false, 0, true, u"", u"Тост|раз|два",
     Join({kDay, u"<h3 align=center>Тост</h3>раз<br>два", kClose}),
     u"<h3 align=center>Тост</h3>раз<br>два"},
    {"literal_br_is_escaped_and_ends_no_heading", TRenderer::Text, false, 0, true, u"", u"a<br>b",
     Join({kDay, u"a&lt;br&gt;b", kClose}), u"a&lt;br&gt;b"},
    {"ampersand_passes_unchanged", TRenderer::Text, false, 0, false, u"", u"&quot;x & y",
     Join({kDay, u"&quot;x & y", kClose}), u"&quot;x & y"},
    {"quote_escaped_apostrophe_kept", TRenderer::Text, false, 0, false, u"", u"\"Ну'\"",
     Join({kDay, u"&quot;Ну'&quot;", kClose}), u"&quot;Ну'&quot;"},
    {"html_keeps_bars", TRenderer::Html, false, 0, false, u"", u"a|b",
     Join({kDay, u"\r\na|b\r\n", kClose}), u"a|b"},
    {"text_masks_with_antimat_1", TRenderer::Text, false, 1, false, u"", u"<сука>|Хули ты?",
     Join({kDay, u"&lt;с*ка&gt;<br>Х*ли ты?", kClose}), u"&lt;с*ка&gt;<br>Х*ли ты?"},
    {"text_antimat_2_like_0", TRenderer::Text, false, 2, false, u"", u"ах ты сука",
     Join({kDay, u"ах ты сука", kClose}), u"ах ты сука"},
    {"html_masks_with_antimat_1", TRenderer::Html, false, 1, false, u"", u"<br>бляха",
     Join({kDay, u"\r\n<br>бл*ха\r\n", kClose}), u"<br>бл*ха"},
    {"html_antimat_2_like_0", TRenderer::Html, false, 2, false, u"", u"<br>бляха",
     Join({kDay, u"\r\n<br>бляха\r\n", kClose}), u"<br>бляха"},
    {"empty_text_shows_last_page_in_day_frame", TRenderer::Text, false, 0, true,
     u"<h3 align=center>A</h3>B", u"", Join({kDay, u"<h3 align=center>A</h3>B", kClose}),
     u"<h3 align=center>A</h3>B"},
    {"empty_text_redisplays_html_content_without_crlf", TRenderer::Text, true, 0, false,
     u"<b>x</b>|y", u"", Join({kNight, u"<b>x</b>|y", kClose}), u"<b>x</b>|y"},
    {"empty_html_shows_last_page_with_crlf", TRenderer::Html, true, 0, false, u"prev", u"",
     Join({kNight, u"\r\nprev\r\n", kClose}), u"prev"},
    {"redisplay_is_not_masked_again", TRenderer::Text, false, 1, false, u"ах ты сука", u"",
     Join({kDay, u"ах ты сука", kClose}), u"ах ты сука"},
    {"empty_everything_gives_empty_frame", TRenderer::Text, false, 0, false, u"", u"",
     Join({kDay, kClose}), u""},
    {"empty_html_everything_gives_empty_frame", TRenderer::Html, false, 0, false, u"", u"",
     Join({kDay, u"\r\n\r\n", kClose}), u""},
};

class RenderTest : public ::testing::TestWithParam<TRenderCase> {};

TEST_P(RenderTest, FramesAndKeepsContent) {
  const TRenderCase& c = GetParam();
  TViewerSettings settings;
  settings.NightMode = c.NightMode;
  settings.AntiMat = c.AntiMat;
  TPageState page;
  page.HeaderMode = c.HeaderMode;
  page.LastPage = c.LastPageBefore;
  TMemoryPageView html;
  if (c.Renderer == TRenderer::Text) {
    RenderText(settings, page, html, c.Input);
  } else {
    RenderHtml(settings, page, html, c.Input);
  }
  EXPECT_EQ(html.Page, c.ExpectedPage);
  EXPECT_EQ(page.LastPage, c.ExpectedLastPage);
  EXPECT_EQ(html.PagesShown, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, RenderTest, ::testing::ValuesIn(kRenderCases), testing::TRowName());

// Random plain items of escaped characters, line separators, literal markup and words the
// filter masks, in every mode: the content is what the step-by-step rule makes, and
// RenderText shows it.
TEST(PlainItemContentRandomTest, AsTheStepByStepRuleMakesIt) {
  static const std::vector<std::u16string> kPieces = {
      u"<", u">", u"\"",   u"|",      u"&",     u"'", u"<br>", u"&lt;", u"</h3>", u" ",
      u"а", u"Я", u"сука", u" бляха", u"хули ", u"x", u"\r\n", u"«",    u"*",     u"||"};
  std::mt19937 random(21022009);
  for (int round = 0; round < 50000; ++round) {
    std::u16string text;
    for (size_t n = random() % 12; n > 0; --n) text += kPieces[random() % kPieces.size()];
    const auto antimat = static_cast<int32_t>(random() % 3);
    const bool heading = random() % 2 != 0;
    const std::u16string expected = reference::PlainPageContent(text, antimat == 1, heading);
    ASSERT_EQ(PlainItemContent(text, antimat, heading), expected)
        << ::testing::PrintToString(text) << " AntiMat " << antimat << " heading " << heading;
    if (round % 1000 == 0 && !text.empty()) {
      TViewerSettings settings;
      settings.AntiMat = antimat;
      TPageState page;
      page.HeaderMode = heading;
      TMemoryPageView html;
      RenderText(settings, page, html, text);
      ASSERT_EQ(page.LastPage, expected);
    }
  }
}

// The whole page in one piece, each step followed by the view's pause.
TEST(RenderShowPage, ClearsPausesAddsThePagePausesEndsAndPauses) {
  TViewerSettings settings;
  TPageState page;
  TMemoryPageView html;
  RenderText(settings, page, html, u"A|B");
  using TCall = TMemoryPageView::TCall;
  EXPECT_EQ(html.Log, (std::vector<TMemoryPageView::TRecord>{
                          {TCall::Clear},
                          {TCall::Pause},
                          {TCall::AddText, 0, Join({kDay, u"A<br>B", kClose})},
                          {TCall::Pause},
                          {TCall::EndOfSource},
                          {TCall::Pause},
                      }));
}

TEST(RenderNightToggle, SameContentInEachNewFrame) {
  TViewerSettings settings;
  TPageState page;
  page.HeaderMode = true;
  TMemoryPageView html;
  RenderText(settings, page, html, u"Тост|текст");
  const std::u16string content = page.LastPage;
  for (bool night : {true, false, true}) {
    settings.NightMode = night;
    RenderText(settings, page, html, u"");
    EXPECT_EQ(page.LastPage, content);
    EXPECT_EQ(html.Page, Join({night ? kNight : kDay, content, kClose}));
  }
}

TEST(RenderInfoPage, FilterSeesTheInformationPage) {
  TCatalogue catalogue;
  TOneBase base;
  // "descr" holds "сука" in cp1251.
  base.Header = "name=N\r\ndescr=\xF1\xF3\xEA\xE0\r\ncount=2\r\n";
  catalogue.Bases.push_back(base);
  TViewerSettings settings;
  settings.AntiMat = 1;
  TPageState page;
  TMemoryPageView html;
  RenderHtml(settings, page, html, BuildInfoPage(catalogue, 0));
  EXPECT_NE(page.LastPage.find(u"<p>с*ка</p>"), std::u16string::npos) << "masked description";
  EXPECT_EQ(html.Page, Join({kDay, u"\r\n", page.LastPage, u"\r\n", kClose}));
}

}  // namespace
}  // namespace pestrel
