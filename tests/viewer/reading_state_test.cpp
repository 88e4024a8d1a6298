/*
 * Checks how a base's items are loaded into a reading state. A NoShuffle base keeps its stored
 * order, while other bases get a fresh permutation at each opening. The tests also cover single
 * and empty bases, a base file removed after discovery, and indexes outside the catalogue. The
 * fixture writes five base files, each header carrying its item count, and discovers them. One
 * generator serves every load in a test, so successive openings draw different orders. The last
 * test hands a loaded state to the viewer and steps from the information page through the items.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bases/catalogue.h"
#include "bases/record.h"
#include "platform/memory.h"
#include "render/info_page.h"
#include "tests/support/cp1251.h"
#include "tests/support/rows.h"
#include "tests/support/temp_dir.h"
#include "viewer/viewer.h"

namespace pestrel {
namespace {

using testing::Cp;
namespace fs = std::filesystem;

// A folder of base files beside a program path that holds no program, so discovery reads
// the *.psl files.
class ViewerReadingStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The body holds a line with '|' and an empty line, to see how both are kept.
    WriteBase("noshuffle3", "Header NoShuffle",
              Cp(u"Первый|с разделителем\r\n\r\nТретий\r\nЧетвёртый\r\n"));
    WriteBase("shuffled", "", MakeBody(30));
    WriteBase("single", "", Cp(u"Одно\r\n"));
    WriteBase("empty", "", "");
    WriteBase("gone", "", MakeBody(3));
    ASSERT_TRUE(FindBases((folder_ / "program").string(), catalogue_));
  }

  static std::string MakeBody(int count) {
    std::string body;
    for (int k = 0; k < count; ++k) body += "item " + std::to_string(k) + "\r\n";
    return body;
  }

  void WriteBase(const std::string& id, const std::string& options, const std::string& body) {
    // Count comes from SplitLines of the body, so the header agrees with the items written.
    const std::string header = "id=" + id + "\r\nname=" + id + "\r\noptions=" + options +
                               "\r\nCount=" + std::to_string(SplitLines(body).size()) + "\r\n";
    std::ofstream file(folder_ / (id + ".psl"), std::ios::binary);
    file << BuildRecord(header, body);
  }

  static std::vector<std::string> Texts(const TItemList& items) {
    return std::vector<std::string>(items.begin(), items.end());
  }

  int IndexOf(const std::string& id) const {
    for (size_t i = 0; i < catalogue_.Bases.size(); ++i) {
      if (catalogue_.Bases[i].Id == id) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no base " << id;
    return -1;
  }

  testing::TTempDir dir_{"viewer"};
  const fs::path& folder_ = dir_.Path();
  TCatalogue catalogue_;
  // A fixed seed makes the shuffled orders repeatable. The generator is shared by all loads in one
  // test.
  TRandom random_{12345u};
};

TEST_F(ViewerReadingStateTest, NoShuffleBaseKeepsStoredOrder) {
  TReadingState reading;
  const int index = IndexOf("noshuffle3");
  ASSERT_TRUE(LoadReadingState(catalogue_, index, random_, reading));
  // The empty line stays as an empty item, and '|' stays in the stored text; it is only turned
  // into a heading when shown.
  EXPECT_EQ(Texts(reading.Items), (std::vector<std::string>{Cp(u"Первый|с разделителем"), "",
                                                            Cp(u"Третий"), Cp(u"Четвёртый")}));
  EXPECT_EQ(reading.Order, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(reading.Position, 1);
  EXPECT_EQ(reading.BaseIndex, index);
}

TEST_F(ViewerReadingStateTest, ShuffledOrderIsAPermutationAndDiffersBetweenOpenings) {
  const int index = IndexOf("shuffled");
  TReadingState first;
  TReadingState second;
  ASSERT_TRUE(LoadReadingState(catalogue_, index, random_, first));
  ASSERT_TRUE(LoadReadingState(catalogue_, index, random_, second));
  ASSERT_EQ(first.Count(), 30);
  for (const TReadingState* reading : {&first, &second}) {
    std::vector<int32_t> sorted = reading->Order;
    std::sort(sorted.begin(), sorted.end());
    for (int32_t k = 0; k < 30; ++k) EXPECT_EQ(sorted[static_cast<size_t>(k)], k);
  }
  std::vector<int32_t> identity(30);
  for (int32_t k = 0; k < 30; ++k) identity[static_cast<size_t>(k)] = k;
  // With the fixed seed, the order of 30 items differs from the stored order, and the next opening
  // differs again.
  EXPECT_NE(first.Order, identity);
  EXPECT_NE(first.Order, second.Order);
}

TEST_F(ViewerReadingStateTest, SingleAndEmptyBases) {
  TReadingState reading;
  ASSERT_TRUE(LoadReadingState(catalogue_, IndexOf("single"), random_, reading));
  EXPECT_EQ(Texts(reading.Items), (std::vector<std::string>{Cp(u"Одно")}));
  EXPECT_EQ(reading.Order, (std::vector<int32_t>{0}));

  // The same reading state is reused; the load replaces its items, order and position.
  ASSERT_TRUE(LoadReadingState(catalogue_, IndexOf("empty"), random_, reading));
  EXPECT_TRUE(reading.Items.empty());
  EXPECT_TRUE(reading.Order.empty());
  EXPECT_EQ(reading.Position, 1);
}

TEST_F(ViewerReadingStateTest, RemovedBaseFileFailsWithEmptyItemsAndSaysWhy) {
  const int index = IndexOf("gone");
  fs::remove(folder_ / "gone.psl");
  TReadingState reading;
  // Leftover contents show that a failed load clears items and order, resets position to 1 and
  // still records BaseIndex.
  reading.Items = {"left over"};
  reading.Order = {0};
  reading.Position = 0;
  TLoadError error = TLoadError::kNone;
  // The error pointer is optional; an unreadable file reports kUnreadable.
  EXPECT_FALSE(LoadReadingState(catalogue_, index, random_, reading, &error));
  EXPECT_EQ(error, TLoadError::kUnreadable);
  EXPECT_TRUE(reading.Items.empty());
  EXPECT_TRUE(reading.Order.empty());
  EXPECT_EQ(reading.Position, 1);
  EXPECT_EQ(reading.BaseIndex, index);
}

TEST_F(ViewerReadingStateTest, IndexOutsideTheCatalogueFails) {
  TReadingState reading;
  // -1 and the catalogue size are the first indexes past each end.
  EXPECT_FALSE(LoadReadingState(catalogue_, -1, random_, reading));
  EXPECT_FALSE(
      LoadReadingState(catalogue_, static_cast<int>(catalogue_.Bases.size()), random_, reading));
  EXPECT_TRUE(reading.Items.empty());
}

TEST_F(ViewerReadingStateTest, OpenedBaseReadsFromInfoPageToThirdItem) {
  TProgramState state;
  state.Catalogue = catalogue_;
  TMemoryServices services;
  TReadingState reading;
  const int index = IndexOf("noshuffle3");
  // The program state's own generator is used, as the viewer would use it.
  ASSERT_TRUE(LoadReadingState(state.Catalogue, index, state.Random, reading));
  TViewerLogic viewer(state, services.Services(), std::move(reading));
  viewer.Show();
  // Show first displays the base's information page in header mode.
  EXPECT_EQ(state.Page.LastPage, BuildInfoPage(state.Catalogue, index));
  EXPECT_TRUE(state.Page.HeaderMode);
  // From the information page, the steps show the third and fourth items, then come back to the
  // first. Because of the Header option, its part before '|' is shown as a centred heading.
  viewer.NextItem();
  EXPECT_EQ(state.Page.LastPage, u"Третий");
  viewer.NextItem();
  EXPECT_EQ(state.Page.LastPage, u"Четвёртый");
  viewer.NextItem();
  EXPECT_EQ(state.Page.LastPage, u"<h3 align=center>Первый</h3>с разделителем");
}

}  // namespace
}  // namespace pestrel
