/*
 * Checks that a base reopened with a kept entry gets back the same shuffled order and place, and
 * how the positions file is written and read. The fixture writes two small bases, a shuffled one
 * and a "noshuffle" one, into a temporary folder and discovers them as a catalogue. OpenResuming
 * loads a base with whatever TPositions holds for its id. Tests record places with PositionToSave
 * and Remember, save and load the tab-separated file, and reopen with another generator to show
 * that the order comes from the saved seed alone.
 */
#include "viewer/positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bases/header.h"
#include "bases/record.h"
#include "tests/bases/fixtures.h"
#include "tests/support/cp1251.h"
#include "tests/support/rows.h"
#include "viewer/favourites.h"
#include "viewer/viewer.h"

namespace pestrel {
namespace {

using testing::PrintTo;  // found by argument lookup for the rows below

class ViewerPositionsTest : public ::testing::Test {
 protected:
  // "jokes" has 40 items in a shuffled order; "verses" has 12 items in stored order.
  void SetUp() override {
    WriteBase("jokes", "", 40);
    WriteBase("verses", "noshuffle", 12);
    Discover();
  }

  void WriteBase(const std::string& id, const std::string& options, int count) {
    std::string body;
    // Each item text is the id and its number, so no two items of a base are equal.
    for (int k = 0; k < count; ++k) body += id + " " + std::to_string(k) + "\r\n";
    testing::WriteFile(
        folder_ / (id + ".psl"),
        BuildRecord("id=" + id + "\r\nname=" + id + "\r\noptions=" + options + "\r\n", body));
  }

  void Discover() {
    catalogue_ = {};
    // The program path holds no program, so discovery reads the .psl files in the folder.
    ASSERT_TRUE(FindBases(folder_ / "program", catalogue_));
  }

  int IndexOf(const std::string& id) const {
    for (size_t i = 0; i < catalogue_.Bases.size(); ++i) {
      if (catalogue_.Bases[i].Id == id) return static_cast<int>(i);
    }
    // A missing base fails the test, and -1 lies outside any catalogue index.
    ADD_FAILURE() << "no base " << id;
    return -1;
  }

  // Opens base `id` with what `positions` kept for it; the seed of its order.
  std::optional<uint32_t> OpenResuming(const std::string& id, const TPositions& positions,
                                       TRandom& random, TReadingState& reading) {
    // Find returns null when nothing is kept for the id, and the load then starts fresh. Every
    // opening must leave a seed, whether it was kept or newly drawn.
    EXPECT_TRUE(
        LoadResumedReadingState(catalogue_, IndexOf(id), random, positions.Find(id), reading));
    EXPECT_TRUE(reading.OrderSeed);
    return reading.OrderSeed;
  }

  testing::TTempDir folder_;
  TCatalogue catalogue_;
};

TEST_F(ViewerPositionsTest, ReopeningRestoresTheOrderAndThePlace) {
  TRandom random(77);
  TPositions positions;
  TReadingState first;
  const std::optional<uint32_t> seed = OpenResuming("jokes", positions, random, first);
  ASSERT_TRUE(seed);
  // The seed is the generator's next output, and the order is built from it.
  TRandom check(77);
  // With no kept entry, the order's seed is the next output of the caller's generator.
  EXPECT_EQ(*seed, check.Next());
  TRandom ordering(*seed);
  // The order can be rebuilt from the seed alone: MakeOrder with empty options over 40 items.
  EXPECT_EQ(first.Order, MakeOrder(40, "", ordering));
  first.Position = 17;
  positions.Remember("jokes", PositionToSave(first, *seed));
  std::string error;
  ASSERT_TRUE(positions.Save(folder_ / "state/positions.tsv", error)) << error;

  TPositions loaded;
  loaded.Load(folder_ / "state/positions.tsv");
  ASSERT_NE(loaded.Find("jokes"), nullptr);
  // A different generator proves the reopened order comes only from the saved seed.
  TRandom elsewhere(31337);
  TReadingState again;
  EXPECT_EQ(OpenResuming("jokes", loaded, elsewhere, again), seed);
  EXPECT_EQ(again.Order, first.Order);
  EXPECT_EQ(again.Position, 17);

  // Without a saved place, two openings get two orders.
  TReadingState other;
  // The shared generator has moved on, so a fresh opening draws a new seed and starts at position
  // 1.
  OpenResuming("jokes", TPositions(), random, other);
  EXPECT_NE(other.Order, first.Order);
  EXPECT_EQ(other.Position, 1);
}

TEST_F(ViewerPositionsTest, ChangedItemCountGivesANewOrderFromTheStart) {
  TRandom random(5);
  TPositions positions;
  TReadingState reading;
  const std::optional<uint32_t> seed = OpenResuming("jokes", positions, random, reading);
  ASSERT_TRUE(seed);
  reading.Position = 30;
  positions.Remember("jokes", PositionToSave(reading, *seed));

  // The saved entry counts 40 items, but the base now has 41. The kept order no longer fits, so a
  // new seed and position 1 are expected.
  WriteBase("jokes", "", 41);
  Discover();
  TReadingState changed;
  const std::optional<uint32_t> new_seed = OpenResuming("jokes", positions, random, changed);
  EXPECT_EQ(changed.Count(), 41);
  EXPECT_EQ(changed.Position, 1);
  ASSERT_TRUE(new_seed);
  EXPECT_NE(*new_seed, *seed);
  TRandom ordering(*new_seed);
  EXPECT_EQ(changed.Order, MakeOrder(41, "", ordering));
  std::vector<int32_t> sorted = changed.Order;
  std::sort(sorted.begin(), sorted.end());
  // The new order is still a permutation of 0 to 40.
  for (int32_t k = 0; k < 41; ++k) EXPECT_EQ(sorted[static_cast<size_t>(k)], k);
}

TEST_F(ViewerPositionsTest, PlaceOutsideTheBaseStartsAtTheBeginning) {
  TRandom random(9);
  // -1, 12 (equal to the count) and 1 << 30 all lie outside the base. Entries are seed, position,
  // count, so each place is checked with a matching count of 12.
  for (const int32_t place : {-1, 12, 1 << 30}) {
    TPositions positions;
    positions.Remember("verses", {4, place, 12});
    TReadingState reading;
    OpenResuming("verses", positions, random, reading);
    EXPECT_EQ(reading.Position, 1) << place;
    EXPECT_EQ(reading.Order.front(), 0);  // noshuffle keeps the stored order
  }
}

TEST_F(ViewerPositionsTest, FileKeepsAnyIdAndRewritesCleanlyWithoutDamagedLines) {
  TPositions positions;
  // The largest 32-bit seed and ids with control characters must round-trip, and the file writes
  // them escaped. The tab in "tab\tid" becomes a backslash and "t".
  positions.Remember("jokes", {4294967295u, 3, 40});
  positions.Remember(kFavouritesBaseId, {0, -1, 5});
  positions.Remember("tab\tid", {1, 0, 1});
  // A second Remember replaces the values but keeps the id's first place in the file order.
  positions.Remember("jokes", {8, 9, 40});  // replaces, keeps its place
  std::string error;
  ASSERT_TRUE(positions.Save(folder_ / "positions.tsv", error)) << error;
  EXPECT_EQ(testing::ReadFile(folder_ / "positions.tsv"),
            "jokes\t8\t9\t40\n\\rfavourites\t0\t-1\t5\ntab\\tid\t1\t0\t1\n");

  const std::string good = testing::ReadFile(folder_ / "positions.tsv");
  // Damaged lines include too few or too many fields, a bad or empty number, a seed beyond 32
  // bits, a negative count, a fraction, a leading plus, an unknown escape, and a repeat of
  // "jokes". Each is counted as skipped, and the repeat does not replace the seed read first.
  const std::vector<std::string> damaged = {
      "three\t1\t2",    "seed\tx\t1\t2",   "big\t4294967296\t1\t2", "neg\t1\t1\t-2",
      "pos\t1\t1.5\t2", "esc\\q\t1\t1\t2", "jokes\t1\t1\t2",        "five\t1\t1\t2\t3",
      "plus\t+1\t1\t2", "empty\t\t1\t2"};
  std::string bytes = good;
  for (const std::string& line : damaged) bytes += line + "\n";
  testing::WriteFile(folder_ / "positions.tsv", bytes);
  TPositions loaded;
  loaded.Load(folder_ / "positions.tsv");
  EXPECT_EQ(loaded.SkippedLines(), damaged.size());
  ASSERT_NE(loaded.Find("jokes"), nullptr);
  EXPECT_EQ(loaded.Find("jokes")->Seed, 8u);
  ASSERT_NE(loaded.Find(kFavouritesBaseId), nullptr);
  EXPECT_EQ(loaded.Find(kFavouritesBaseId)->Position, -1);
  EXPECT_EQ(loaded.Find("tab\tid")->Count, 1);
  // Saving again writes back only the good lines, byte for byte.
  ASSERT_TRUE(loaded.Save(folder_ / "positions.tsv", error)) << error;
  EXPECT_EQ(testing::ReadFile(folder_ / "positions.tsv"), good);
}

}  // namespace
}  // namespace pestrel
