#include "viewer/party.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "tests/support/rows.h"
#include "viewer/viewer.h"

namespace pestrel {
namespace {

TEST(ViewerPartyTest, ReadingTimeIsTwentyCharactersASecondAndAtLeastSixSeconds) {
  struct TRow {
    size_t Characters;
    int64_t Ms;
  };
  for (const TRow& row :
       {TRow{0, 6000}, TRow{1, 6000}, TRow{119, 6000}, TRow{120, 6000}, TRow{121, 6050},
        TRow{139, 6950}, TRow{140, 7000}, TRow{1000, 50000}, TRow{56913, 2845650}}) {
    EXPECT_EQ(ReadingTimeMs(row.Characters), row.Ms) << row.Characters;
  }
}

TEST(ViewerPartyTest, CharactersAreThoseOfThePlainTextShown) {
  TPageState page;
  // "Заголовок", a line break, "Текст &": 9 + 1 + 7.
  page.LastPage = u"<h3 align=center>Заголовок</h3>Текст &amp;";
  EXPECT_EQ(ShownCharacters(page), 17u);
  page.LastPage = u"<b></b>";
  EXPECT_EQ(ShownCharacters(page), 0u);
}

// A show over a base of stored order: item k has 20 × (k + 1) × 10 characters, so it stays
// max(10 (k + 1), 6) seconds.
class PartyShow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> texts;
    for (int k = 0; k < 4; ++k)
      texts.push_back(std::string(static_cast<size_t>(200 * (k + 1)), 'a' + static_cast<char>(k)));
    reading_.Items = TItemList::FromTexts(texts);
    reading_.Order = {0, 1, 2, 3};
    reading_.Position = 1;
    reading_.BaseIndex = 0;
    logic_ = std::make_unique<TViewerLogic>(state_, harness_.Services(), reading_);
    logic_->Show();
  }

  TProgramState state_;
  TMemoryServices harness_;
  TReadingState reading_;
  std::unique_ptr<TViewerLogic> logic_;
};

TEST_F(PartyShow, StartsWithTheNextItemAfterTheInformationPageAndStepsWhenItsTimeIsUp) {
  TPartyShow show(*logic_, 1000);
  // Position 1 is the start value: the next item is Order[2], 600 characters, 30 s.
  EXPECT_EQ(logic_->ShownItem(), 2);
  EXPECT_EQ(show.DurationMs(), 30000);
  EXPECT_FALSE(show.Tick(1000 + 29999));
  EXPECT_EQ(show.LeftMs(1000 + 29999), 1);
  EXPECT_TRUE(show.Tick(1000 + 30000));
  EXPECT_EQ(logic_->ShownItem(), 3);
  EXPECT_EQ(show.DurationMs(), 40000);
  // Round the ring, as "Далее" goes.
  EXPECT_TRUE(show.Tick(31000 + 40000));
  EXPECT_EQ(logic_->ShownItem(), 0);
  EXPECT_EQ(logic_->Reading().Position, 0);
  EXPECT_EQ(show.DurationMs(), 10000);
}

TEST_F(PartyShow, StartsWithTheItemOnTheScreen) {
  logic_->PreviousItem();  // Order[0]
  TPartyShow show(*logic_, 0);
  EXPECT_EQ(logic_->ShownItem(), 0);
  EXPECT_EQ(show.DurationMs(), 10000);
}

TEST_F(PartyShow, PauseKeepsThePageAndTheTimeItHadLeft) {
  TPartyShow show(*logic_, 0);
  show.TogglePause(10000);
  EXPECT_TRUE(show.Paused());
  EXPECT_FALSE(show.Tick(1000000));
  EXPECT_EQ(logic_->ShownItem(), 2);
  EXPECT_EQ(show.LeftMs(1000000), 20000);
  show.TogglePause(1000000);
  EXPECT_FALSE(show.Tick(1000000 + 19999));
  EXPECT_TRUE(show.Tick(1000000 + 20000));
  EXPECT_EQ(logic_->ShownItem(), 3);
}

TEST_F(PartyShow, StepsByHandGiveTheNewPageItsWholeTime) {
  TPartyShow show(*logic_, 0);
  show.Next(5000);
  EXPECT_EQ(logic_->ShownItem(), 3);
  EXPECT_EQ(show.LeftMs(5000), 40000);
  show.Previous(6000);
  show.Previous(7000);
  EXPECT_EQ(logic_->ShownItem(), 1);
  EXPECT_EQ(logic_->Reading().Position, 1);
  EXPECT_EQ(show.LeftMs(7000), 20000);
  // Paused, a step keeps the pause.
  show.TogglePause(8000);
  show.Next(9000);
  EXPECT_TRUE(show.Paused());
  EXPECT_EQ(show.LeftMs(500000), 30000);
}

// The shortest page still stays six seconds.
TEST_F(PartyShow, AShortPageStaysSixSeconds) {
  TReadingState reading;
  reading.Items = TItemList::FromTexts({"a", "b"});
  reading.Order = {0, 1};
  TViewerLogic logic(state_, harness_.Services(), reading);
  logic.Show();
  TPartyShow show(logic, 0);
  EXPECT_EQ(show.DurationMs(), 6000);
  EXPECT_FALSE(show.Tick(5999));
  EXPECT_TRUE(show.Tick(6000));
}

// The sizes step down by about an eighth each, always strictly, and end at the smallest.
TEST(ViewerPartyFit, SizeStepsGoDownToTheSmallest) {
  struct TRow {
    const char* Name;
    int Largest;
    int Smallest;
    std::vector<int> Sizes;
  };
  using testing::PrintTo;
  for (const TRow& row : {
           TRow{"wide_screen", 32, 15, {32, 28, 25, 22, 20, 18, 16, 15}},
           TRow{"largest_step", 22, 15, {22, 20, 18, 16, 15}},
           TRow{"equal", 15, 15, {15}},
           TRow{"smaller_than_smallest", 12, 15, {15}},
           TRow{"one_pixel_steps", 9, 4, {9, 8, 7, 6, 5, 4}},
       }) {
    EXPECT_EQ(ShowSizeSteps(row.Largest, row.Smallest), row.Sizes) << row.Name;
  }
}

// A page whose height is proportional to the size squared (lines grow taller and the line
// holds fewer words): the first size that fits, else the smallest, scrolled.
TEST(ViewerPartyFit, FirstSizeThatFitsElseTheSmallestScrolled) {
  struct TRow {
    const char* Name;
    int Lines;  // lines of the page at size 10
    int Room;
    int PixelSize;
    bool Scrolls;
  };
  const std::vector<int> sizes = {32, 28, 25, 22, 20, 18, 16, 15};
  for (const TRow& row : {
           TRow{"short_page_at_the_largest", 2, 600, 32, false},
           TRow{"exactly_the_room", 10, 1024, 32, false},
           TRow{"one_pixel_too_tall", 10, 1023, 28, false},
           TRow{"middle", 30, 1500, 22, false},
           TRow{"fits_only_the_smallest", 50, 1125, 15, false},
           TRow{"fits_none", 400, 600, 15, true},
       }) {
    std::vector<int> measured;
    const auto height = [&](int size) {
      measured.push_back(size);
      return row.Lines * size * size / 10;
    };
    const TShowFit fit = FitShowPage(sizes, height, row.Room);
    EXPECT_EQ(fit.PixelSize, row.PixelSize) << row.Name;
    EXPECT_EQ(fit.Scrolls, row.Scrolls) << row.Name;
    // Measured largest first, and no further than the size chosen.
    ASSERT_FALSE(measured.empty()) << row.Name;
    EXPECT_EQ(measured.back(), row.PixelSize) << row.Name;
    EXPECT_TRUE(std::is_sorted(measured.rbegin(), measured.rend())) << row.Name;
  }
}

// A page three screens long, read in 30 s: it holds still while the first third of the screen
// is read, then the line being read stays a third of the way down, and the last screenful
// stays for the time its lower part takes to read.
TEST(ViewerPartyFit, ScrollFollowsTheReadingTime) {
  struct TRow {
    const char* Name;
    int64_t Used;
    int Offset;
  };
  constexpr int64_t kDuration = 30000;
  constexpr int kContent = 1800;
  constexpr int kView = 600;
  for (const TRow& row : {
           TRow{"start", 0, 0},
           TRow{"first_third_of_the_screen_read", 3333, 0},
           TRow{"a_quarter", 7500, 250},
           TRow{"half", 15000, 700},
           TRow{"last_screenful_reached", 25000, 1200},
           TRow{"end", kDuration, 1200},
           TRow{"past_the_end", kDuration + 5000, 1200},
           TRow{"before_the_start", -100, 0},
       }) {
    EXPECT_EQ(ShowScrollOffset(row.Used, kDuration, kContent, kView), row.Offset) << row.Name;
  }
  EXPECT_EQ(ShowScrollOffset(15000, kDuration, 500, kView), 0) << "a page that fits";
  EXPECT_EQ(ShowScrollOffset(15000, 0, kContent, kView), 0) << "no reading time";
}

}  // namespace
}  // namespace pestrel
