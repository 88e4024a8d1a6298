/*
 * Tests the reading window over in-memory platform services, checking what page it puts on screen
 * and what it leaves in the shared program state. The fixture adds catalogue entries whose header
 * is built from CRLF-separated key=value lines. It opens a viewer on stored items with a reading
 * order, starting at position 1, and reads the result from `state_.Page.LastPage` and the memory
 * page view. `state_` and the services outlive each viewer, so search state and settings carry
 * over between viewers in one test. Every test calls `Show()` before stepping, searching or
 * changing the look.
 */
#include "viewer/viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/memory.h"
#include "render/info_page.h"
#include "tests/support/cp1251.h"
#include "tests/support/rows.h"
#include "viewer/settings.h"

namespace pestrel {
namespace {

using testing::Cp;
using testing::PrintTo;  // found by argument lookup for the rows below

// The text every failed search is expected to put in the message box; tests compare it with the
// first member of `messages_.shown` entries.
const std::u16string kNothingFound = u"Ничего не найдено.";

class ViewerTest : public ::testing::Test {
 protected:
  // Adds a catalogue entry with these options; returns its index.
  int AddBase(const std::string& options) {
    // Each call appends a new base, so tests that add several bases get indexes 0, 1, 2 and so on.
    TOneBase base;
    // The id is taken from the current base count, so the first base is "base0" and each later one
    // differs.
    base.Id = "base" + std::to_string(state_.Catalogue.Bases.size());
    base.Header = "id=" + base.Id + "\r\nname=" + Cp(u"Тосты") +
                  "\r\ndescr=" + Cp(u"Тосты на праздник") +
                  "\r\nitems=" + Cp(u"тост,тоста,тостов") + "\r\noptions=" + options +
                  "\r\nCount=5\r\ndate=12.02.2009\r\n";
    base.Name = Cp(u"Тосты");
    state_.Catalogue.Bases.push_back(std::move(base));
    // The index of the entry just pushed, e.g. 0 after the first call.
    return static_cast<int>(state_.Catalogue.Bases.size()) - 1;
  }

  TViewerServices Services() { return services_.Services(); }

  // A viewer on base `index` holding `items` (stored order) read in `order`.
  TViewerLogic Open(int index, const std::vector<std::u16string>& items,
                    std::vector<int32_t> order) {
    TReadingState reading;
    std::vector<std::string> texts;
    for (const auto& item : items) texts.push_back(Cp(item));
    reading.Items = TItemList::FromTexts(texts);
    reading.Order = std::move(order);
    // Position 1 is the start value all expectations rest on: the first "Далее" moves to position
    // 2 and shows `Order[2]`.
    reading.Position = 1;
    // Not checked against the catalogue; `Open(7, ...)` below relies on an index that names no
    // entry.
    reading.BaseIndex = index;
    // `state_` goes in by reference, which lets tests read what the viewer writes after the call.
    return TViewerLogic(state_, Services(), std::move(reading));
  }

  TViewerLogic OpenPlain(const std::vector<std::u16string>& items, std::vector<int32_t> order) {
    // Options are empty, so items are plain text with no heading, markup or filter offer. In a
    // test that calls it once, the base is index 0, which is what `BuildInfoPage(state_.Catalogue,
    // 0)` expects.
    return Open(AddBase(""), items, std::move(order));
  }

  // The content of the page on the screen, checked to be inside the page the view shows.
  std::u16string Shown() const {
    // The view wraps content in a frame, e.g. "<html><body>Два</html></body>", so only containment
    // is checked. The check is non-fatal, and the content is returned even when it fails.
    EXPECT_NE(html_.Page.find(state_.Page.LastPage), std::u16string::npos);
    return state_.Page.LastPage;
  }

  // Kept in the fixture rather than the viewer, so a second viewer in the same test sees the first
  // one's search and settings.
  TProgramState state_;
  TMemoryServices services_;
  // These references alias members of `services_`, which is declared above them, so they bind to
  // already constructed objects.
  TMemoryPageView& html_ = services_.View;
  TMemoryMessageBox& messages_ = services_.Messages;
  TMemorySettingsStore& store_ = services_.Store;
  TMemorySearchPrompt& prompt_ = services_.Prompt;
  TMemoryClipboard& clipboard_ = services_.Clipboard;
};

// Each item spells its own index in words, so an expected stored index reads straight off the
// shown text.
const std::vector<std::u16string> kFiveItems = {u"Ноль", u"Один", u"Два", u"Три", u"Четыре"};

// --- Reading position -----------------------------------------------------------------------

struct TStepRow {
  const char* Name;
  // Only the first `Count` items of `kFiveItems` are used.
  size_t Count;
  std::vector<int32_t> Order;
  // One character per step; `ShownItems` must have the same length.
  std::string Steps;  // 'N' for "Далее", 'P' for "На&зад"
  // Stored indexes into the items, not positions in `Order`.
  std::vector<int32_t> ShownItems;
  // The reading position after the last step, an index into `Order`.
  int32_t FinalPosition;
};

class NavigationTest : public ViewerTest, public ::testing::WithParamInterface<TStepRow> {};

TEST_P(NavigationTest, StepsFromPositionOneInARing) {
  const TStepRow& row = GetParam();
  const std::vector<std::u16string> items(kFiveItems.begin(),
                                          kFiveItems.begin() + static_cast<long>(row.Count));
  TViewerLogic viewer = OpenPlain(items, row.Order);
  viewer.Show();
  // Before any step the information page of base 0 is shown, not an item.
  ASSERT_EQ(Shown(), BuildInfoPage(state_.Catalogue, 0));
  // Fatal, so that `ShownItems[k]` below cannot go out of range.
  ASSERT_EQ(row.Steps.size(), row.ShownItems.size());
  for (size_t k = 0; k < row.Steps.size(); ++k) {
    if (row.Steps[k] == 'N') {
      viewer.NextItem();
    } else {
      viewer.PreviousItem();
    }
    // The step number is streamed so a failing row names the step that went wrong.
    EXPECT_EQ(Shown(), items[static_cast<size_t>(row.ShownItems[k])]) << "step " << k;
  }
  EXPECT_EQ(viewer.Reading().Position, row.FinalPosition);
}

// Positions wrap modulo Count. In "FiveItemsForwardStartsAtThird", the positions run 2, 3, 4, 0,
// 1, 2, and `Order` maps them to items 4, 1, 2, 3, 0, 4, ending at 2. In "TwoItemsForward",
// position 1 + 1 wraps to 0, which shows `Order[0]` = 1. Going back from the information page
// moves from position 1 to 0 first.
INSTANTIATE_TEST_SUITE_P(
    ViewerRows, NavigationTest,
    ::testing::Values(
        // Order[0], Order[1], Order[0]
        TStepRow{"TwoItemsForward", 2, {1, 0}, "NNN", {1, 0, 1}, 0},
        // Order[2], Order[3], Order[4], Order[0], Order[1], Order[2]
        TStepRow{
            "FiveItemsForwardStartsAtThird", 5, {3, 0, 4, 1, 2}, "NNNNNN", {4, 1, 2, 3, 0, 4}, 2},
        // Order[0], then wrap to Order[4], Order[3]
        TStepRow{"FiveItemsBackFromInfoPage", 5, {3, 0, 4, 1, 2}, "PPP", {3, 2, 1}, 3},
        TStepRow{"TwoItemsBackFromInfoPage", 2, {1, 0}, "PP", {1, 0}, 1},
        // Order[2], Order[1], Order[0], Order[1]
        TStepRow{"BackAndForth", 5, {3, 0, 4, 1, 2}, "NPPN", {4, 0, 3, 0}, 1},
        TStepRow{"StoredOrderBeginsWithThirdItem", 3, {0, 1, 2}, "NNN", {2, 0, 1}, 1}),
    testing::TRowName());

TEST_F(ViewerTest, OneItemIsShownAtOnceWithoutInfoPage) {
  // With one item there is nothing to step through, so the item itself is the first page and the
  // position becomes 0.
  TViewerLogic viewer = OpenPlain({u"Единственный"}, {0});
  EXPECT_FALSE(viewer.SteppingOffered());
  viewer.Show();
  EXPECT_EQ(Shown(), u"Единственный");
  EXPECT_EQ(viewer.Reading().Position, 0);
  EXPECT_EQ(html_.PagesShown, 1);
}

TEST_F(ViewerTest, EmptyBaseShowsInfoPageAndIgnoresStepping) {
  // No items: the position stays 1, stepping draws nothing, and only one page is ever shown.
  TViewerLogic viewer = OpenPlain({}, {});
  EXPECT_FALSE(viewer.SteppingOffered());
  viewer.Show();
  const std::u16string info = BuildInfoPage(state_.Catalogue, 0);
  EXPECT_EQ(Shown(), info);
  viewer.NextItem();
  viewer.PreviousItem();
  EXPECT_EQ(Shown(), info);
  EXPECT_EQ(html_.PagesShown, 1);
  EXPECT_EQ(viewer.Reading().Position, 1);
}

TEST_F(ViewerTest, SteppingOntoAnEmptyItemShowsThePreviousPageAgain) {
  // Order is identity from position 1, so the steps land on positions 2, 0, 1 and 2. Position 1
  // holds the empty item: the position moves there, but the page stays on "Первый".
  TViewerLogic viewer = OpenPlain({u"Первый", u"", u"Третий"}, {0, 1, 2});
  viewer.Show();
  viewer.NextItem();
  EXPECT_EQ(Shown(), u"Третий");
  viewer.NextItem();
  EXPECT_EQ(Shown(), u"Первый");
  viewer.NextItem();  // the empty item
  EXPECT_EQ(Shown(), u"Первый");
  EXPECT_EQ(viewer.Reading().Position, 1);
  viewer.NextItem();
  EXPECT_EQ(Shown(), u"Третий");
}

TEST_F(ViewerTest, UnknownBaseIndexShowsABlankInfoPage) {
  // No base has been added, so index 7 names nothing: the heading is empty, no filter is offered,
  // and stepping still works (position 2 shows "Два").
  TViewerLogic viewer = Open(7, kFiveItems, {0, 1, 2, 3, 4});
  viewer.Show();
  EXPECT_FALSE(viewer.FilterOffered());
  EXPECT_NE(Shown().find(u"<h3 align=center></h3>"), std::u16string::npos);
  viewer.NextItem();
  EXPECT_EQ(Shown(), u"Два");
}

// --- Option flags ---------------------------------------------------------------------------

struct TOptionRow {
  const char* Name;
  // Matched case-insensitively as a substring, so "subheaders" sets the header flag.
  std::string Options;
  bool HtmlMode;
  bool HeaderMode;
  // Follows from "obscene" appearing anywhere in the folded options.
  bool FilterOffered;
};

class OptionFlagsTest : public ViewerTest, public ::testing::WithParamInterface<TOptionRow> {};

TEST_P(OptionFlagsTest, SubstringOfFoldedOptionsSetsFlag) {
  const TOptionRow& row = GetParam();
  // Flags left over from a previous viewer must not survive into this one.
  state_.Page.HtmlMode = !row.HtmlMode;
  state_.Page.HeaderMode = !row.HeaderMode;
  TViewerLogic viewer = Open(AddBase(row.Options), kFiveItems, {0, 1, 2, 3, 4});
  viewer.Show();
  EXPECT_EQ(state_.Page.HtmlMode, row.HtmlMode);
  EXPECT_EQ(state_.Page.HeaderMode, row.HeaderMode);
  EXPECT_EQ(viewer.FilterOffered(), row.FilterOffered);
}

INSTANTIATE_TEST_SUITE_P(
    ViewerRows, OptionFlagsTest,
    ::testing::Values(TOptionRow{"Empty", "", false, false, false},
                      TOptionRow{"Html", "html", true, false, false},
                      TOptionRow{"HtmlInCapitals", "HTML", true, false, false},
                      TOptionRow{"HeaderMixedCase", "Header", false, true, false},
                      TOptionRow{"HeaderInsideLongerWord", "subheaders", false, true, false},
                      TOptionRow{"WordsRunTogether", "htmlheaderOBSCENE", true, true, true},
                      TOptionRow{"ObsceneInsideLongerWord", "notobscene,noshuffle", false, false,
                                 true},
                      TOptionRow{"NearMissesSetNothing", "htm head obscen", false, false, false}),
    testing::TRowName());

struct TRendererRow {
  const char* Name;
  std::string Options;
  std::u16string Item;
  // The frame added by the view is not part of it, since `Shown()` returns only the content.
  std::u16string Content;  // what the page holds inside its frame
};

class ItemRendererTest : public ViewerTest, public ::testing::WithParamInterface<TRendererRow> {};

TEST_P(ItemRendererTest, ItemGoesThroughTheRendererOfItsBase) {
  const TRendererRow& row = GetParam();
  // The row's item sits at stored index 2, so the single `NextItem` from position 1 reaches it.
  TViewerLogic viewer = Open(AddBase(row.Options), {u"Ноль", u"Один", row.Item}, {0, 1, 2});
  viewer.Show();
  viewer.NextItem();
  EXPECT_EQ(Shown(), row.Content);
}

// In plain text, "<" is escaped and "|" becomes "<br>". With "html" both pass through unchanged.
// With "header" the text before the first "|" becomes an h3 heading.
INSTANTIATE_TEST_SUITE_P(
    ViewerRows, ItemRendererTest,
    ::testing::Values(TRendererRow{"PlainTextIsEscaped", "", u"a<b|c", u"a&lt;b<br>c"},
                      TRendererRow{"HtmlKeepsMarkup", "html", u"<i>a</i>|b", u"<i>a</i>|b"},
                      TRendererRow{"HeaderMakesFirstLineAHeading", "header", u"Заголовок|текст",
                                   u"<h3 align=center>Заголовок</h3>текст"}),
    testing::TRowName());

// --- Where the reader is --------------------------------------------------------------------

struct TPlaceRow {
  const char* Name;
  size_t Count;
  std::vector<int32_t> Order;
  // 'N' for "Далее", 'P' for "На&зад", 'F' for "Н&айти" with `Word`, 'G' for "Найти &далее"
  std::string Steps;
  // One more entry than `Steps`: the text for the information page, then one per step.
  std::vector<std::u16string> Texts;  // after the first page, then after each step
  // Left empty when a row does not check the shown items.
  std::vector<int32_t> Shown = {};    // the item shown after each step, when given
  // Answered to the prompt on each 'F' step.
  std::u16string Word = {};
};

class PositionTextTest : public ViewerTest, public ::testing::WithParamInterface<TPlaceRow> {};

// The runs of digits in a text, in order: what the strip and the spoken place must agree on.
std::vector<std::u16string> DigitRuns(const std::u16string& text) {
  std::vector<std::u16string> runs;
  std::u16string run;
  // The appended space ends a trailing run, so "1 / 5" gives {"1", "5"}. A grouped "12 345" splits
  // into "12" and "345", the same way on both sides.
  for (const char16_t c : text + u' ') {
    if (c >= u'0' && c <= u'9') {
      run += c;
    } else if (!run.empty()) {
      runs.push_back(run);
      run.clear();
    }
  }
  return runs;
}

TEST_P(PositionTextTest, CountsTheItemsReadFromTheFirstOneShown) {
  const TPlaceRow& row = GetParam();
  const std::vector<std::u16string> items(kFiveItems.begin(),
                                          kFiveItems.begin() + static_cast<long>(row.Count));
  TViewerLogic viewer = OpenPlain(items, row.Order);
  viewer.Show();
  // Fatal, so that `Texts[k + 1]` stays in range.
  ASSERT_EQ(row.Texts.size(), row.Steps.size() + 1);
  ASSERT_TRUE(row.Shown.empty() || row.Shown.size() == row.Steps.size());
  EXPECT_EQ(viewer.PositionText(), row.Texts[0]) << "first page";
  for (size_t k = 0; k < row.Steps.size(); ++k) {
    switch (row.Steps[k]) {
      case 'N':
        viewer.NextItem();
        break;
      case 'P':
        viewer.PreviousItem();
        break;
      case 'F':
        prompt_.Answer(row.Word);
        viewer.FindItem();
        break;
      // Any other letter, in practice 'G', runs "Найти &далее".
      default:
        viewer.FindNextItem();
        break;
    }
    EXPECT_EQ(viewer.PositionText(), row.Texts[k + 1]) << "step " << k;
    if (!row.Shown.empty()) {
      EXPECT_EQ(Shown(), items[static_cast<size_t>(row.Shown[k])]) << "step " << k;
    }
    // A screen reader hears the same numbers the strip shows.
    EXPECT_EQ(DigitRuns(viewer.SpokenPosition()), DigitRuns(viewer.PositionText())) << "step " << k;
  }
  // Every search in these rows finds an item, so no message box is expected.
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ViewerTest, SpokenPositionSaysThePlaceInWords) {
  // Numbers count from the first item read, which is `Order[2]` = 4 at position 2.
  TViewerLogic viewer = OpenPlain(kFiveItems, {3, 0, 4, 1, 2});
  viewer.Show();
  EXPECT_EQ(viewer.SpokenPosition(), u"Тосты, записей: 5") << "information page";
  viewer.NextItem();
  EXPECT_EQ(viewer.SpokenPosition(), u"Тосты, 1 из 5");
  for (int step = 0; step < 5; ++step) viewer.NextItem();
  // Five steps after number 1 the reader is back at the first item read, and the note marks a full
  // pass.
  EXPECT_EQ(viewer.SpokenPosition(), u"Тосты, 1 из 5, с начала");
  viewer.PreviousItem();
  EXPECT_EQ(viewer.SpokenPosition(), u"Тосты, 5 из 5, с конца");
  // A search hit is spoken with the number the strip gives it.
  prompt_.Answer(u"один");
  viewer.FindItem();
  EXPECT_EQ(viewer.SpokenPosition(), u"Тосты, 2 из 5");
}

// In "SearchHitBetweenSteps", "и" matches items 1 and 3. 'F' shows item 1, at position 3, numbered
// 2. 'G' shows item 3, at position 0, numbered 4. The final 'N' goes on from position 0 to
// position 1, which is item 0, numbered 5. In "SearchHitBeforeTheFirstStep", item 1 sits at
// position 1, the place before the first one "Далее" shows, so it is 5 / 5.
INSTANTIATE_TEST_SUITE_P(
    ViewerRows, PositionTextTest,
    ::testing::Values(
        // Position starts at 1, so the first step shows the third place: that item is the
        // first read. The note comes once, when a full pass is complete.
        TPlaceRow{
            "ShuffledForwardFullPass",
            5,
            {3, 0, 4, 1, 2},
            "NNNNNNN",
            {u"Тосты · 5", u"Тосты · 1 / 5", u"Тосты · 2 / 5", u"Тосты · 3 / 5", u"Тосты · 4 / 5",
             u"Тосты · 5 / 5", u"Тосты · 1 / 5 · с начала", u"Тосты · 2 / 5"},
            {4, 1, 2, 3, 0, 4, 1}},
        TPlaceRow{
            "NoshuffleForwardFullPass",
            5,
            {0, 1, 2, 3, 4},
            "NNNNNNN",
            {u"Тосты · 5", u"Тосты · 1 / 5", u"Тосты · 2 / 5", u"Тосты · 3 / 5", u"Тосты · 4 / 5",
             u"Тосты · 5 / 5", u"Тосты · 1 / 5 · с начала", u"Тосты · 2 / 5"},
            {2, 3, 4, 0, 1, 2, 3}},
        TPlaceRow{"BackPastTheFirstItemRead",
                  5,
                  {3, 0, 4, 1, 2},
                  "NPPNN",
                  {u"Тосты · 5", u"Тосты · 1 / 5", u"Тосты · 5 / 5 · с конца", u"Тосты · 4 / 5",
                   u"Тосты · 5 / 5", u"Тосты · 1 / 5 · с начала"},
                  {4, 0, 3, 0, 4}},
        // Reading begun backwards: its first item is the first read.
        TPlaceRow{"NoshuffleBackFromTheInformationPage",
                  5,
                  {0, 1, 2, 3, 4},
                  "PPPNN",
                  {u"Тосты · 5", u"Тосты · 1 / 5", u"Тосты · 5 / 5 · с конца", u"Тосты · 4 / 5",
                   u"Тосты · 5 / 5", u"Тосты · 1 / 5 · с начала"},
                  {0, 4, 3, 4, 0}},
        // A hit takes the number stepping gives its item, with no note; stepping goes on
        // from the stepped place, not from the hit.
        TPlaceRow{"SearchHitBetweenSteps",
                  5,
                  {3, 0, 4, 1, 2},
                  "NNNNFGN",
                  {u"Тосты · 5", u"Тосты · 1 / 5", u"Тосты · 2 / 5", u"Тосты · 3 / 5",
                   u"Тосты · 4 / 5", u"Тосты · 2 / 5", u"Тосты · 4 / 5", u"Тосты · 5 / 5"},
                  {4, 1, 2, 3, 1, 3, 0},
                  u"и"},
        // Before any step a hit is counted from the item "Далее" will show.
        TPlaceRow{"SearchHitBeforeTheFirstStep",
                  5,
                  {0, 1, 2, 3, 4},
                  "FNN",
                  {u"Тосты · 5", u"Тосты · 5 / 5", u"Тосты · 1 / 5", u"Тосты · 2 / 5"},
                  {1, 2, 3},
                  u"один"},
        // Leaving the start value goes round nothing the reader has seen.
        TPlaceRow{"TwoItemsFirstStepIsNoRound",
                  2,
                  {1, 0},
                  "NNN",
                  {u"Тосты · 2", u"Тосты · 1 / 2", u"Тосты · 2 / 2", u"Тосты · 1 / 2 · с начала"}},
        TPlaceRow{"OneItemIsShownAtItsPlace", 1, {0}, "", {u"Тосты · 1 / 1"}},
        TPlaceRow{
            "EmptyBaseCountsNothing", 0, {}, "NP", {u"Тосты · 0", u"Тосты · 0", u"Тосты · 0"}}),
    testing::TRowName());

TEST_F(ViewerTest, PositionTextStaysWhenNothingIsFoundOrTheLookChanges) {
  TViewerLogic viewer = OpenPlain(kFiveItems, {3, 0, 4, 1, 2});
  viewer.Show();
  viewer.NextItem();
  // "четыре" matches item 4 at position 2, the first item read, which gives "1 / 5".
  prompt_.Answer(u"четыре");
  viewer.FindItem();
  ASSERT_EQ(viewer.PositionText(), u"Тосты · 1 / 5");
  // No stored item after 4 matches, so one message is shown and the strip keeps its last text.
  viewer.FindNextItem();
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(viewer.PositionText(), u"Тосты · 1 / 5");
  viewer.ToggleNightMode(true);
  viewer.SelectFontSize(4);
  EXPECT_EQ(viewer.PositionText(), u"Тосты · 1 / 5");
}

TEST_F(ViewerTest, PositionTextGroupsLargeNumbersLikeTheInformationPage) {
  // 12345 items make the count need digit grouping.
  std::vector<std::u16string> items(12345, u"Запись");
  std::vector<int32_t> order(items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  TViewerLogic viewer = OpenPlain(items, order);
  viewer.Show();
  EXPECT_EQ(viewer.PositionText(), u"Тосты · 12 345");
  viewer.NextItem();
  // `Reading()` gives write access; after the next step, position 1001 minus the first-read
  // position 2, plus 1, is number 1000.
  viewer.Reading().Position = 1000;
  viewer.NextItem();
  EXPECT_EQ(viewer.PositionText(), u"Тосты · 1 000 / 12 345");
}

TEST_F(ViewerTest, PositionTextWithoutABaseNameIsTheNumbersAlone) {
  // Without a catalogue entry there is no base name, so only the numbers are left.
  TViewerLogic viewer = Open(7, kFiveItems, {0, 1, 2, 3, 4});
  viewer.Show();
  EXPECT_EQ(viewer.PositionText(), u"5");
  // Going back from position 1 lands on position 0, which here is the first item read.
  viewer.PreviousItem();
  EXPECT_EQ(viewer.PositionText(), u"1 / 5");
}

// --- Search ---------------------------------------------------------------------------------

class ViewerSearchTest : public ViewerTest {
 protected:
  // Reading order puts item 2 before item 0, so a find that followed it would show item 2.
  TViewerLogic OpenAnimals() {
    // "Кот" is in stored items 0 and 2, so a search should hit item 0 and then item 2.
    return OpenPlain({u"Кот спит", u"Собака лает", u"Кот ест", u"Птица поёт", u"Рыба молчит"},
                     {2, 0, 4, 3, 1});
  }
};

TEST_F(ViewerSearchTest, FindShowsFirstStoredMatchAndLeavesPosition) {
  TViewerLogic viewer = OpenAnimals();
  viewer.Show();
  prompt_.Answer(u"КОТ");
  viewer.FindItem();
  EXPECT_EQ(Shown(), u"Кот спит");
  // The lower-case answer in the next test is stored as "КОТ" too, so the pattern is kept in one
  // folded case.
  EXPECT_EQ(state_.Search.SearchPattern, Cp(u"КОТ"));
  // The stored index after the hit, where "Найти &далее" resumes.
  EXPECT_EQ(state_.Search.SearchStart, 1);
  EXPECT_EQ(viewer.Reading().Position, 1);
  // The reading position is untouched by the search, so stepping continues from position 1 to 2.
  viewer.NextItem();  // Order[2]
  EXPECT_EQ(Shown(), u"Рыба молчит");
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ViewerSearchTest, FindNextStopsAfterTheLastMatchWithoutWrapping) {
  TViewerLogic viewer = OpenAnimals();
  viewer.Show();
  prompt_.Answer(u"кот");
  viewer.FindItem();
  viewer.FindNextItem();
  EXPECT_EQ(Shown(), u"Кот ест");
  const int pages = html_.PagesShown;

  // Repeating at the end gives the same message each time, draws nothing, and changes neither the
  // start index nor the pattern.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    viewer.FindNextItem();
    ASSERT_EQ(messages_.shown.size(), static_cast<size_t>(attempt));
    EXPECT_EQ(messages_.shown.back().first, kNothingFound);
    EXPECT_EQ(messages_.shown.back().second, TMessageIcon::Exclamation);
    EXPECT_EQ(html_.PagesShown, pages);
    EXPECT_EQ(state_.Search.SearchStart, 3);
    EXPECT_EQ(state_.Search.SearchPattern, Cp(u"КОТ"));
  }
  // "Найти &далее" reuses the kept pattern and never asks for a new one.
  EXPECT_EQ(prompt_.runs, 1);

  prompt_.Answer(u"кот");
  // A new "Н&айти" starts again from stored item 0.
  viewer.FindItem();
  EXPECT_EQ(Shown(), u"Кот спит");
}

TEST_F(ViewerSearchTest, CancelledPromptKeepsEarlierSearch) {
  TViewerLogic viewer = OpenAnimals();
  viewer.Show();
  prompt_.Answer(u"кот");
  viewer.FindItem();
  const int pages = html_.PagesShown;

  // The prompt still runs, but cancelling it leaves the pattern, the start index and the page as
  // they were.
  prompt_.Cancel();
  viewer.FindItem();
  EXPECT_EQ(prompt_.runs, 2);
  EXPECT_EQ(html_.PagesShown, pages);
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(state_.Search.SearchPattern, Cp(u"КОТ"));
  EXPECT_EQ(state_.Search.SearchStart, 1);

  viewer.FindNextItem();
  EXPECT_EQ(Shown(), u"Кот ест");
}

TEST_F(ViewerSearchTest, FindNextWithoutPatternAsksForAWord) {
  TViewerLogic viewer = OpenAnimals();
  viewer.Show();
  prompt_.Answer(u"птица");
  // With no pattern kept, "Найти &далее" asks for a word first.
  viewer.FindNextItem();
  EXPECT_EQ(prompt_.runs, 1);
  EXPECT_EQ(Shown(), u"Птица поёт");
}

TEST_F(ViewerSearchTest, EmptyWordFindsNothingAndFindNextAsksAgain) {
  TViewerLogic viewer = OpenAnimals();
  viewer.Show();
  prompt_.Answer(u"кот");
  viewer.FindItem();
  prompt_.Answer(u"");
  // An empty answer reports nothing found and clears both the pattern and the start index.
  viewer.FindItem();
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].first, kNothingFound);
  EXPECT_TRUE(state_.Search.SearchPattern.empty());
  EXPECT_EQ(state_.Search.SearchStart, 0);

  prompt_.Answer(u"рыба");
  viewer.FindNextItem();
  // Three prompts: two from `FindItem` and one because the cleared pattern makes `FindNextItem`
  // ask again.
  EXPECT_EQ(prompt_.runs, 3);
  EXPECT_EQ(Shown(), u"Рыба молчит");
}

TEST_F(ViewerSearchTest, CharacterOutsideTheCodePageFindsNothing) {
  TViewerLogic viewer = OpenAnimals();
  viewer.Show();
  const int pages = html_.PagesShown;
  // Had the unknown letter become "?", this would find "Кот спит" and "Кот ест".
  prompt_.Answer(u"Ко\u00e9");
  viewer.FindItem();
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].first, kNothingFound);
  EXPECT_EQ(html_.PagesShown, pages);
}

TEST_F(ViewerSearchTest, SearchStateOutlivesTheViewer) {
  {
    TViewerLogic first = OpenAnimals();
    first.Show();
    prompt_.Answer(u"кот");
    first.FindItem();
    first.Close();
  }
  // The old start index now counts in the new base's items: its item 0 is skipped.
  TViewerLogic second = OpenPlain({u"кот первый", u"кот второй", u"пёс"}, {0, 1, 2});
  second.Show();
  second.FindNextItem();
  EXPECT_EQ(prompt_.runs, 1);
  EXPECT_EQ(Shown(), u"кот второй");
}

TEST_F(ViewerSearchTest, HtmlBaseIsSearchedThroughItsMarkup) {
  TViewerLogic viewer =
      Open(AddBase("html"), {u"одна строка", u"первая<br>вторая", u"третья"}, {0, 1, 2});
  viewer.Show();
  // "br" occurs only inside the tag, so the search runs over the stored markup, not the text as
  // displayed.
  prompt_.Answer(u"br");
  viewer.FindItem();
  EXPECT_EQ(Shown(), u"первая<br>вторая");
}

TEST_F(ViewerSearchTest, MaskedWordIsFoundAndShownMasked) {
  // "сука" is one of the filter's stems.
  TViewerLogic viewer = OpenPlain({u"Тихий вечер", u"Эта сука лает", u"Утро"}, {0, 1, 2});
  viewer.Show();
  // Matching runs on the unmasked text, but the hit is shown with the filter applied.
  viewer.SelectAntiMat(1);
  prompt_.Answer(u"сука");
  viewer.FindItem();
  EXPECT_EQ(Shown(), u"Эта с*ка лает");
}

TEST_F(ViewerSearchTest, YoAsYeOptionLetsEitherLetterFindBoth) {
  TViewerLogic viewer = OpenPlain({u"Ель", u"Зелёная ёлка", u"Елка без точек"}, {0, 1, 2});
  viewer.Show();
  // Without the option, "е" matches only "е", so the dotless item is the only hit.
  prompt_.Answer(u"елка");
  viewer.FindItem();
  EXPECT_EQ(Shown(), u"Елка без точек");
  // Changed directly in state; the search reads it on the next call.
  state_.Settings.YoAsYe = true;
  prompt_.Answer(u"елка");
  viewer.FindItem();
  EXPECT_EQ(Shown(), u"Зелёная ёлка");
  viewer.FindNextItem();
  EXPECT_EQ(Shown(), u"Елка без точек");
  EXPECT_TRUE(messages_.shown.empty());
}

// --- Settings through the viewer ------------------------------------------------------------

TEST_F(ViewerTest, FirstViewerWithoutStoredSettingsUsesStartValuesAndCloseSavesThem) {
  TViewerLogic viewer = OpenPlain(kFiveItems, {0, 1, 2, 3, 4});
  viewer.Show();
  EXPECT_EQ(html_.ZoomLevel, 2);
  // `rfind` with position 0 tests only for a prefix: the plain body tag means the day frame.
  EXPECT_EQ(html_.Page.rfind(u"<html><body>\r\n", 0), 0u);  // day frame
  viewer.Close();
  // `Close` writes all five settings, and none of them can have been stored before.
  EXPECT_EQ(store_.values, (std::map<std::string, TMemorySettingsStore::TValue, std::less<>>{
                               {"NightMode", 0u},
                               {"FontSize", 2u},
                               {"AntiMat", 0u},
                               {"YoAsYe", 0u},
                               {"ResumeReading", 0u}}));
}

TEST_F(ViewerTest, StoredSettingsApplyWhenShown) {
  // Any non-zero "NightMode" counts as on. "AntiMat" 2 is kept as the number itself.
  store_.values = {{"NightMode", 7u}, {"FontSize", 3u}, {"AntiMat", 2u}};
  TViewerLogic viewer = OpenPlain(kFiveItems, {0, 1, 2, 3, 4});
  viewer.Show();
  EXPECT_EQ(html_.ZoomLevel, 3);
  EXPECT_TRUE(state_.Settings.NightMode);
  EXPECT_EQ(state_.Settings.AntiMat, 2);
  EXPECT_EQ(html_.Page.rfind(u"<html><body bgcolor=\"black\" text=#00FF00>", 0), 0u);
}

TEST_F(ViewerTest, SizeIsStoredOnlyWhenClosedWithTheCloseCommand) {
  {
    TViewerLogic viewer = OpenPlain(kFiveItems, {0, 1, 2, 3, 4});
    viewer.Show();
    viewer.SelectFontSize(4);
    EXPECT_EQ(html_.ZoomLevel, 4);
    viewer.Close();
  }
  {
    TViewerLogic viewer = OpenPlain(kFiveItems, {0, 1, 2, 3, 4});
    viewer.Show();
    EXPECT_EQ(html_.ZoomLevel, 4);
    // Size 0 here would show as zoom 0 in the next viewer if it had been stored, so the later 4
    // proves it was not.
    viewer.SelectFontSize(0);  // then left with the Done button: no Close
  }
  TViewerLogic viewer = OpenPlain(kFiveItems, {0, 1, 2, 3, 4});
  viewer.Show();
  EXPECT_EQ(html_.ZoomLevel, 4);
  // The size in memory is the stored one again, because opening reloads the store.
  EXPECT_EQ(state_.Settings.FontSize, 4);
}

TEST_F(ViewerTest, WithNothingStoredTheSizeInMemoryCarriesOver) {
  {
    TViewerLogic viewer = OpenPlain(kFiveItems, {0, 1, 2, 3, 4});
    viewer.Show();
    viewer.SelectFontSize(3);  // left without Close
  }
  TViewerLogic viewer = OpenPlain(kFiveItems, {0, 1, 2, 3, 4});
  viewer.Show();
  EXPECT_EQ(html_.ZoomLevel, 3);
  // With an empty store nothing is loaded over `state_.Settings`, so the size from the first
  // viewer stays. No write happens, since `Close` was never called.
  EXPECT_EQ(store_.writes, 0);
  EXPECT_TRUE(store_.values.empty());
}

TEST_F(ViewerTest, FilterAppliesFromTheNextItemOnly) {
  TViewerLogic viewer = OpenPlain({u"Ноль", u"Эта сука лает", u"Вот сука опять"}, {0, 1, 2});
  viewer.Show();
  viewer.NextItem();
  EXPECT_EQ(Shown(), u"Вот сука опять");
  const int pages = html_.PagesShown;
  viewer.SelectAntiMat(1);
  // Selecting the filter does not redraw, so the item on screen stays unmasked.
  EXPECT_EQ(html_.PagesShown, pages);
  EXPECT_EQ(Shown(), u"Вот сука опять");
  viewer.PreviousItem();
  EXPECT_EQ(Shown(), u"Эта с*ка лает");
}

TEST_F(ViewerTest, ExcludeModeStillVisitsEveryItemUnmasked) {
  // Mode 2 is set through the store so that `Show` loads it.
  store_.values = {{"AntiMat", 2u}};
  TViewerLogic viewer = OpenPlain({u"Ноль", u"Эта сука лает", u"Два"}, {0, 1, 2});
  viewer.Show();
  std::vector<std::u16string> seen;
  for (int step = 0; step < 3; ++step) {
    viewer.NextItem();
    seen.push_back(Shown());
  }
  // Positions 2, 0 and 1 give items 2, 0 and 1, so mode 2 neither skips nor masks item 1.
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"Два", u"Ноль", u"Эта сука лает"}));
}

TEST_F(ViewerTest, NightModeToggleReShowsTheCurrentItem) {
  TViewerLogic viewer = OpenPlain(kFiveItems, {0, 1, 2, 3, 4});
  viewer.Show();
  viewer.NextItem();
  viewer.ToggleNightMode(true);
  // The whole page is compared to show which frame replaced which, around the same item.
  EXPECT_EQ(html_.Page, u"<html><body bgcolor=\"black\" text=#00FF00>Два</html></body>");
  viewer.ToggleNightMode(false);
  EXPECT_EQ(html_.Page, u"<html><body>Два</html></body>");
  // Switching mode redraws the item without moving the reading position.
  EXPECT_EQ(viewer.Reading().Position, 2);
}

TEST_F(ViewerTest, CopyPutsTheShownItemOnTheClipboard) {
  // Item 2 contains "|", which the plain renderer turns into "<br>".
  TViewerLogic viewer = OpenPlain({u"Ноль", u"Один", u"Первая|Вторая"}, {0, 1, 2});
  viewer.Show();
  viewer.NextItem();
  viewer.CopyPageText();
  ASSERT_TRUE(clipboard_.text.has_value());
  EXPECT_NE(clipboard_.text->find(u"Первая"), std::u16string::npos);
  EXPECT_NE(clipboard_.text->find(u"Вторая"), std::u16string::npos);
  // The clipboard gets both lines but not the markup the page used between them.
  EXPECT_EQ(clipboard_.text->find(u"<br>"), std::u16string::npos);
}

}  // namespace
}  // namespace pestrel
