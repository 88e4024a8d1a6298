/*
 * Checks how search hits are listed with snippets, which text of an item counts as the match the
 * page shows, and how finding all items works through the viewer. Items are written as UTF-16
 * literals and stored as cp1251 bytes, the form the item list holds. Show turns each listed match
 * back into UTF-8 with its mark in brackets, so expected rows compare as plain strings. Row suites
 * feed ListMatches and FoundText one case per row. The fixture tests open a viewer over one base
 * and call FindAllItems, ShowListedMatch and the item steps in order, all sharing the program
 * state they change.
 */
#include "viewer/matches.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "render/obscene.h"
#include "tests/support/cp1251.h"
#include "tests/support/rows.h"
#include "text/cp1251.h"
#include "viewer/search.h"
#include "viewer/viewer.h"

namespace pestrel {
namespace {

using testing::Cp;
using testing::PrintTo;  // found by argument lookup for the rows below

// Fills only the Items of a reading state, each text encoded to cp1251. Order, position and item
// modes are left as constructed, so a caller that needs an order, such as Open below, fills it in
// itself.
TReadingState Reading(const std::vector<std::u16string>& items) {
  std::vector<std::string> texts;
  for (const std::u16string& item : items) texts.push_back(Cp(item));
  TReadingState reading;
  reading.Items = TItemList::FromTexts(texts);
  return reading;
}

// A listed match as "index: snippet" with the mark in brackets.
std::string Show(const TListedMatch& match) {
  // Works on the UTF-16 snippet, so MarkBegin and MarkLength count characters here, not bytes.
  std::u16string text = match.Snippet;
  // A mark running past the snippet fails the check here. Without it, the insert below would throw
  // std::out_of_range for a position beyond the end.
  EXPECT_LE(match.MarkBegin + match.MarkLength, text.size());
  // The closing bracket goes in first, so MarkBegin still points at the same character when the
  // opening one is inserted. For example, "кот" with mark 0, 3 becomes "кот]" and then "[кот]". An
  // empty mark at the end, as in "кот[]", takes the same path.
  text.insert(match.MarkBegin + match.MarkLength, u"]");
  text.insert(match.MarkBegin, u"[");
  // The item index prefix lets rows check which items matched, for example "2: [Кот]ёнок" for the
  // third item.
  return std::to_string(match.Index) + ": " + EncodeUtf8(text);
}

// Keeps the order ListMatches returns, so a row's Expected also fixes the order of the items.
std::vector<std::string> Shown(const std::vector<TListedMatch>& list) {
  std::vector<std::string> out;
  for (const TListedMatch& match : list) out.push_back(Show(match));
  return out;
}

// Mode says how the item is read and shown. YoAsYe goes to SearchFold, and AntiMat is the filter
// level; per the rows, 1 masks words and 2 leaves the text as it is. Expected holds Show strings
// and is empty when no item matches.
struct TListRow {
  const char* Name;
  std::vector<std::u16string> Items;
  TItemMode Mode;
  std::u16string Word;
  bool YoAsYe;
  int32_t AntiMat;
  std::vector<std::string> Expected;
};

class ListMatchesTest : public ::testing::TestWithParam<TListRow> {};

// The whole list is compared at once, so a wrong order, a missing item or an extra one all fail
// the row.
TEST_P(ListMatchesTest, ListsEveryMatchWithItsSnippet) {
  const TListRow& row = GetParam();
  EXPECT_EQ(Shown(ListMatches(Reading(row.Items), row.Mode, MakeSearchPattern(row.Word),
                              SearchFold(row.YoAsYe), row.AntiMat)),
            row.Expected);
}

// The first flag reads an item as HTML and the second makes its first line a heading, as the
// HtmlItemShowsAsText and HeadingJoinsTheLine rows expect.
constexpr TItemMode kPlain{false, false};
constexpr TItemMode kHtml{true, false};
constexpr TItemMode kHeader{false, true};

// Each row's Name labels its test through TRowName. The rows fix several rules. A '|' separator
// shows as " / ", and breaks at the item's edges are dropped. Only the first match in an item is
// marked. A match on a trailing break is an empty mark at the end. A wildcard is marked from its
// first piece to its last. HTML tags are removed, runs of blanks are collapsed and references are
// decoded. A match inside a tag becomes an empty mark where the tag stood, and the filter masks
// the snippet as the page would.
INSTANTIATE_TEST_SUITE_P(
    ViewerRows, ListMatchesTest,
    ::testing::Values(
        TListRow{"EveryMatchingItemInStoredOrder",
                 {u"кот", u"пёс", u"Котёнок"},
                 kPlain,
                 u"кот",
                 false,
                 0,
                 {"0: [кот]", "2: [Кот]ёнок"}},
        TListRow{"NothingMatches", {u"пёс", u"кит"}, kPlain, u"кот", false, 0, {}},
        TListRow{"LineSeparatorsShowAsSlashes",
                 {u"Первая строка|вторая кот|третья"},
                 kPlain,
                 u"кот",
                 false,
                 0,
                 {"0: Первая строка / вторая [кот] / третья"}},
        TListRow{"MatchAtItemStart", {u"Кот спит"}, kPlain, u"кот", false, 0, {"0: [Кот] спит"}},
        TListRow{"MatchAtItemEnd", {u"спит кот"}, kPlain, u"КОТ", false, 0, {"0: спит [кот]"}},
        TListRow{"FirstMatchOnly", {u"кот и кот"}, kPlain, u"кот", false, 0, {"0: [кот] и кот"}},
        TListRow{"BreaksAtTheEdgesGo", {u"|кот|"}, kPlain, u"кот", false, 0, {"0: [кот]"}},
        TListRow{
            "MatchOnATrailingBreakStandsAtTheEnd", {u"кот|"}, kPlain, u"|", false, 0, {"0: кот[]"}},
        TListRow{"WildcardMarksFromFirstToLastPiece",
                 {u"Вот кошка и кит."},
                 kPlain,
                 u"к*т",
                 false,
                 0,
                 {"0: Вот [кошка и кит]."}},
        TListRow{"HeadingJoinsTheLine",
                 {u"Заголовок|текст про кота"},
                 kHeader,
                 u"кот",
                 false,
                 0,
                 {"0: Заголовок / текст про [кот]а"}},
        TListRow{"PlainItemShowsAsItsPage",
                 {u"Он сказал: &quot;кот&quot; <b>"},
                 kPlain,
                 u"кот",
                 false,
                 0,
                 {"0: Он сказал: \"[кот]\" <b>"}},
        TListRow{"HtmlItemShowsAsText",
                 {u"<b>Жирный</b> кот<br>и  пёс"},
                 kHtml,
                 u"кот",
                 false,
                 0,
                 {"0: Жирный [кот] / и пёс"}},
        TListRow{"HtmlReferenceDecoded",
                 {u"&laquo;Кот&raquo; сказал"},
                 kHtml,
                 u"кот",
                 false,
                 0,
                 {"0: «[Кот]» сказал"}},
        TListRow{"MatchInsideATagMarksNothing",
                 {u"<b>жирный</b> кот"},
                 kHtml,
                 u"<b>",
                 false,
                 0,
                 {"0: []жирный кот"}},
        TListRow{"MatchOnALineBreakTagMarksTheBreak",
                 {u"первая<br>вторая"},
                 kHtml,
                 u"br",
                 false,
                 0,
                 {"0: первая[ / ]вторая"}},
        TListRow{"FilterMasksTheSnippetAsThePage",
                 {u"Эта сука лает"},
                 kPlain,
                 u"сука",
                 false,
                 1,
                 {"0: Эта [с*ка] лает"}},
        TListRow{"ExcludeModeMasksNothing",
                 {u"Эта сука лает"},
                 kPlain,
                 u"лает",
                 false,
                 2,
                 {"0: Эта сука [лает]"}},
        TListRow{"YoAsYeOption",
                 {u"Зелёная ёлка", u"елка"},
                 kPlain,
                 u"елка",
                 true,
                 0,
                 {"0: Зелёная [ёлка]", "1: [елка]"}},
        TListRow{"YoStaysApartWithoutTheOption",
                 {u"Зелёная ёлка", u"елка"},
                 kPlain,
                 u"елка",
                 false,
                 0,
                 {"1: [елка]"}},
        // cp1251 bytes that would be two-byte characters in UTF-8 stay one character each.
        TListRow{"Cp1251BytesThatLookLikeUtf8",
                 {u"Р°Р±Р° кот Ѓ"},
                 kPlain,
                 u"кот",
                 false,
                 0,
                 {"0: Р°Р±Р° [кот] Ѓ"}}),
    testing::TRowName());

// Items of several bases keep their own modes.
TEST(ViewerListMatchesTest, ItemModesOfTheReadingStateWin) {
  // The per-item modes of the reading state override the kPlain argument. Item 0 is read as HTML
  // and loses its tags. Item 1 is a header item, so its heading joins the line. Item 2 is plain
  // and keeps "<i>" as text.
  TReadingState reading = Reading({u"<i>кот</i>", u"Кот|лапы", u"<i>кот</i>"});
  reading.ItemModes = {kHtml, kHeader, kPlain};
  // SearchCaseFold is used here, not SearchFold with a yo flag; any fold that matches "Кот" for
  // "кот" serves.
  EXPECT_EQ(Shown(ListMatches(reading, kPlain, MakeSearchPattern(u"кот"), SearchCaseFold(), 0)),
            (std::vector<std::string>{"0: [кот]", "1: [Кот] / лапы", "2: <i>[кот]</i>"}));
}

// A long item shows the match with at most the context on either side, cut between words,
// and a long match shows its start only.
TEST(ViewerListMatchesTest, LongItemsAreCutAroundTheMatch) {
  // Each word before the match is "слово", one letter and a blank, 7 characters, so 30 of them
  // give 210 characters. Each word after it is a blank, "дальше" and a letter, 8 characters, 240
  // in all. Both sides must be longer than kSnippetContext for the ellipsis checks to hold. The
  // added letter cycles through twenty letters so the words differ.
  std::u16string before;
  std::u16string after;
  for (int k = 0; k < 30; ++k)
    before += u"слово" + std::u16string(1, static_cast<char16_t>(u'а' + k % 20)) + u" ";
  for (int k = 0; k < 30; ++k)
    after += u" дальше" + std::u16string(1, static_cast<char16_t>(u'а' + k % 20));
  const std::u16string item = before + u"кот" + after;
  // MakeSnippet takes cp1251 bytes and a span of them. In cp1251 each character is one byte, so
  // before.size() is the byte offset of "кот" and 3 its length.
  const TListedMatch match =
      MakeSnippet(Cp(item), {before.size(), 3}, kPlain, 0);  // the bytes of "кот"
  ASSERT_GE(match.Snippet.size(), 2u);
  EXPECT_EQ(match.Snippet.front(), u'…');
  EXPECT_EQ(match.Snippet.back(), u'…');
  EXPECT_EQ(match.Snippet.substr(match.MarkBegin, match.MarkLength), u"кот");
  // The mark may start after the ellipsis plus at most the whole context. The line below limits
  // the tail the same way.
  EXPECT_LE(match.MarkBegin, 1 + kSnippetContext);
  EXPECT_LE(match.Snippet.size() - match.MarkBegin - match.MarkLength, kSnippetContext + 1);
  // Cutting at a blank may drop part of the context, but at least half of it must stay before the
  // match.
  EXPECT_GE(match.MarkBegin, kSnippetContext / 2);
  // Whole words only: the text between the ellipses is a run of the item's words.
  const std::u16string inner = match.Snippet.substr(1, match.Snippet.size() - 2);
  // The text between the ellipses must occur in the item with a blank on each side, which proves
  // the cut fell between whole words.
  const size_t at = item.find(inner);
  ASSERT_NE(at, std::u16string::npos) << EncodeUtf8(match.Snippet);
  EXPECT_EQ(item[at - 1], u' ');
  EXPECT_EQ(item[at + inner.size()], u' ');

  // Without a blank to cut at, the cut falls between two characters of any kind; in cp1251
  // every byte is one, however much the bytes look like UTF-8 sequences.
  std::u16string lookalike;
  // 200 characters with no blank, so the cut cannot wait for one. The snippet must hold exactly
  // kSnippetContext characters on each side, and the mark must start at 1 + kSnippetContext, after
  // the ellipsis.
  for (int k = 0; k < 100; ++k) lookalike += u"Р°Р±";
  const std::u16string dense = lookalike + u"кот" + lookalike;
  const TListedMatch cut = MakeSnippet(Cp(dense), {lookalike.size(), 3}, kPlain, 0);
  EXPECT_EQ(cut.Snippet, u"…" + lookalike.substr(lookalike.size() - kSnippetContext) + u"кот" +
                             lookalike.substr(0, kSnippetContext) + u"…");
  EXPECT_EQ(cut.MarkBegin, 1 + kSnippetContext);

  // The match is "к", 300 times "о" and "т", 302 characters, starting at offset 0. The mark is
  // capped at kSnippetMaxMark. There is no context before it, and the snippet ends in an ellipsis
  // right after the capped mark.
  const std::u16string long_match = u"к" + std::u16string(300, u'о') + u"т и дальше";
  const TListedMatch capped = MakeSnippet(Cp(long_match), {0, 302}, kPlain, 0);
  EXPECT_EQ(capped.MarkBegin, 0u);
  EXPECT_EQ(capped.MarkLength, kSnippetMaxMark);
  EXPECT_EQ(capped.Snippet, long_match.substr(0, kSnippetMaxMark) + u"…");
}

// On items with nothing that the page changes (no markup characters, no runs of blanks, no
// line separators), the snippet's mark is exactly the matched bytes, decoded, and the snippet
// is a piece of the item around them.
TEST(ViewerListMatchesTest, MarkIsTheMatchedTextOnPlainItems) {
  // A fixed seed makes the 300 random rounds the same on every run.
  std::mt19937 engine(99);
  // Returns a value from 0 to n - 1 inclusive, so n must be at least 1. Every call passes 2, 8, 40
  // or an array size.
  const auto below = [&](size_t n) {
    return std::uniform_int_distribution<size_t>(0, n - 1)(engine);
  };
  // Words hold no markup, blank runs or separators, so the page changes nothing. They mix cases, ё
  // and Ё, and characters whose cp1251 bytes resemble UTF-8 sequences.
  const std::u16string words[] = {u"кот",  u"Ёлка", u"ель", u"\u0403\u0453", u"ab",
                                  u"Р°Р±", u"«да»", u"№5",  u"дом",          u"ЕЛЬ"};
  // Patterns include both wildcards and a lone "ё", so the yo option changes which items match.
  const std::u16string typed[] = {u"кот", u"ел*", u"?б", u"р*б", u"д?м", u"ё", u"е*к"};
  int listed = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::u16string> items(1 + below(8));
    for (std::u16string& item : items) {
      // Each item has 1 to 40 words joined by single blanks, so it stays within the plain-item
      // conditions above.
      for (size_t k = 0, n = 1 + below(40); k < n; ++k) {
        item += (k ? u" " : u"") + words[below(std::size(words))];
      }
    }
    const bool yo = below(2) == 1;
    const std::string pattern = MakeSearchPattern(typed[below(std::size(typed))]);
    // A separate matcher built from the same pattern and fold gives the reference span for each
    // listed item.
    const TSearchMatcher matcher(pattern, SearchFold(yo));
    for (const TListedMatch& match :
         ListMatches(Reading(items), kPlain, pattern, SearchFold(yo), 0)) {
      ++listed;
      const std::string item = Cp(items[static_cast<size_t>(match.Index)]);
      const std::optional<TMatchSpan> span = matcher.FirstMatch(item);
      ASSERT_TRUE(span);
      const std::u16string decoded = DecodeCp1251(item);
      // Span offsets are bytes, and they index the decoded text directly only because cp1251 has
      // one byte per character. A long match is cut to kSnippetMaxMark, as MakeSnippet does.
      ASSERT_EQ(match.Snippet.substr(match.MarkBegin, match.MarkLength),
                decoded.substr(span->Begin, std::min(span->Length, kSnippetMaxMark)));
      // With any ellipses removed, the rest of the snippet must be a contiguous piece of the
      // decoded item.
      std::u16string inner = match.Snippet;
      if (!inner.empty() && inner.front() == u'…') inner.erase(0, 1);
      if (!inner.empty() && inner.back() == u'…') inner.pop_back();
      ASSERT_NE(decoded.find(inner), std::u16string::npos) << EncodeUtf8(match.Snippet);
    }
  }
  // More than 300 listed matches over 300 rounds make sure the loop checked enough cases to mean
  // something.
  EXPECT_GT(listed, 300);
}

// --- The match the page shows ----------------------------------------------------------------

struct TFoundRow {
  // Text is what FoundText should return. An empty Text means it should return nothing.
  const char* Name;
  std::u16string Item;
  TItemMode Mode;
  std::u16string Word;
  int32_t AntiMat;
  std::u16string Text;  // empty: nothing to select
};

class FoundTextTest : public ::testing::TestWithParam<TFoundRow> {};

TEST_P(FoundTextTest, IsTheFirstMatchThePageShows) {
  const TFoundRow& row = GetParam();
  // FoundText gets the item's cp1251 bytes, its mode, the filter level and a matcher built without
  // an explicit fold.
  const std::optional<std::u16string> found =
      FoundText(Cp(row.Item), row.Mode, row.AntiMat, TSearchMatcher(MakeSearchPattern(row.Word)));
  // The comparison is done in UTF-8 so a failure prints readable text. The next check tells
  // "nothing found" apart from an empty found text.
  EXPECT_EQ(EncodeUtf8(found.value_or(u"")), EncodeUtf8(row.Text));
  EXPECT_EQ(found.has_value(), !row.Text.empty());
}

// Found text keeps the item's own case. A hit inside markup, or one masked by the filter, gives
// way to a later shown one, or to nothing if there is none. A wildcard match stops at a line
// break. A reference such as "&amp;" counts as its character. With the default fold, "ё" does not
// match "е".
INSTANTIATE_TEST_SUITE_P(
    Rows, FoundTextTest,
    ::testing::Values(
        TFoundRow{"PlainWordKeepsItsCase", u"Жил-был КОТ, и кот был сыт", {}, u"кот", 0, u"КОТ"},
        TFoundRow{"InsideAnotherWord", u"Скотина. Кот", {}, u"кот", 0, u"кот"},
        TFoundRow{"HeadingOfAHeaderItem", u"Кот|Про кота", {false, true}, u"кот", 0, u"Кот"},
        // Found in a tag by the search; the page shows the word later.
        TFoundRow{"HtmlMatchInMarkupSkipped",
                  u"<a title=\"кот\">Пёс</a> и Кот",
                  {true, false},
                  u"кот",
                  0,
                  u"Кот"},
        TFoundRow{"HtmlOnlyInMarkup", u"<b class=кот>Пёс</b>", {true, false}, u"кот", 0, u""},
        TFoundRow{
            "HtmlReferenceShownAsItsCharacter", u"A&amp;B и a&b", {true, false}, u"a&b", 0, u"A&B"},
        TFoundRow{"WildcardCutAtTheLineBreak", u"Жили-были|кот и пёс", {}, u"был*пёс", 0, u"были"},
        TFoundRow{"WildcardFromItsFirstPiece", u"ток, кот и пёс", {}, u"кот*пёс", 0, u"кот и пёс"},
        TFoundRow{"YoIsNotE", u"Елка и ёлка", {}, u"ёлк", 0, u"ёлк"},
        TFoundRow{"MaskedWordIsNotShown", u"Эта сука", {}, u"сука", 1, u""},
        TFoundRow{"MaskedEarlierWordLeavesALaterOne", u"Сука сука, сукно", {}, u"сук", 1, u"сук"}),
    testing::TRowName());

// --- Through the viewer ---------------------------------------------------------------------

class ViewerFindAllTest : public ::testing::Test {
 protected:
  // Adds one base, "animals", to the catalogue with an empty options line, then opens the items
  // with an identity order. The order is filled here because Reading leaves it alone.
  TViewerLogic Open(const std::vector<std::u16string>& items) {
    TOneBase base;
    base.Id = "animals";
    base.Header = "id=animals\r\nname=" + Cp(u"Звери") + "\r\noptions=\r\n";
    state_.Catalogue.Bases.push_back(std::move(base));
    TReadingState reading = Reading(items);
    for (int32_t k = 0; k < reading.Count(); ++k) reading.Order.push_back(k);
    // The viewer works on the fixture's state_ and harness services. FindAllItems and
    // ShowListedMatch later read and change that same state.
    return TViewerLogic(state_, harness_.Services(), std::move(reading));
  }

  TProgramState state_;
  TMemoryServices harness_;
  // Bound to the harness's prompt, so answers set through it are what the search dialog returns.
  // It is declared after harness_, so it binds to an already constructed member.
  TMemorySearchPrompt& prompt_ = harness_.Prompt;
};

TEST_F(ViewerFindAllTest, ListsThenShowsAMatchAndFindNextGoesOnFromIt) {
  TViewerLogic viewer = Open({u"Кот спит", u"Пёс", u"Кот ест", u"Птица", u"Кот пьёт"});
  viewer.Show();
  // A previous search, "ПТИЦА" starting at 4, is put in place so the test can see FindAllItems
  // replace it.
  state_.Search = {Cp(u"ПТИЦА"), 4};
  prompt_.Answer(u"кот");
  const auto list = FindAllItems(state_, viewer.Reading(), prompt_);
  ASSERT_TRUE(list);
  EXPECT_EQ(Shown(*list),
            (std::vector<std::string>{"0: [Кот] спит", "2: [Кот] ест", "4: [Кот] пьёт"}));
  // The new search is stored in upper case with its start reset to 0, not kept from the previous
  // search.
  EXPECT_EQ(state_.Search.SearchPattern, Cp(u"КОТ"));
  EXPECT_EQ(state_.Search.SearchStart, 0);

  EXPECT_FALSE(viewer.FoundOnPage()) << "the information page is no hit";
  // Opens the listed item with index 2. The viewer settles on position 1 and marks "Кот" as the
  // hit on the page.
  ShowListedMatch(viewer, state_.Search, 2);
  EXPECT_EQ(state_.Page.LastPage, u"Кот ест");
  EXPECT_EQ(viewer.Reading().Position, 1);
  EXPECT_EQ(viewer.FoundOnPage().value_or(u""), u"Кот");
  // Find next goes on from the shown item to the next match, item 4, and skips item 3, which has
  // no match.
  viewer.FindNextItem();
  EXPECT_EQ(state_.Page.LastPage, u"Кот пьёт");
  EXPECT_EQ(viewer.FoundOnPage().value_or(u""), u"Кот");
  // No message is shown on the way, since every search step found a match.
  EXPECT_TRUE(harness_.Messages.shown.empty());
  // A step shows no hit, even onto a matching item.
  viewer.NextItem();
  EXPECT_EQ(state_.Page.LastPage, u"Кот ест");
  EXPECT_FALSE(viewer.FoundOnPage());
}

// A cancelled dialog returns no list and leaves the stored search as it was. An answer that
// matches nothing returns an empty list, so a caller can tell the two apart.
TEST_F(ViewerFindAllTest, CancelledDialogKeepsTheSearchAndNothingFoundGivesAnEmptyList) {
  TViewerLogic viewer = Open({u"Кот", u"Пёс"});
  viewer.Show();
  state_.Search = {Cp(u"ПЁС"), 2};
  prompt_.Cancel();
  EXPECT_FALSE(FindAllItems(state_, viewer.Reading(), prompt_));
  EXPECT_EQ(state_.Search.SearchPattern, Cp(u"ПЁС"));
  EXPECT_EQ(state_.Search.SearchStart, 2);

  prompt_.Answer(u"рыба");
  const auto list = FindAllItems(state_, viewer.Reading(), prompt_);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
}

// The yo option lets "елк" match "ёлк". Filter level 1 masks a word in the snippet of item 0 while
// the match later in that item stays marked.
TEST_F(ViewerFindAllTest, FollowsTheYoOptionAndTheFilterOfTheSettings) {
  TViewerLogic viewer = Open({u"Эта сука ест ёлку", u"Елка"});
  viewer.Show();
  state_.Settings.YoAsYe = true;
  state_.Settings.AntiMat = 1;
  prompt_.Answer(u"елк");
  const auto list = FindAllItems(state_, viewer.Reading(), prompt_);
  ASSERT_TRUE(list);
  EXPECT_EQ(Shown(*list), (std::vector<std::string>{"0: Эта с*ка ест [ёлк]у", "1: [Елк]а"}));
}

}  // namespace
}  // namespace pestrel
