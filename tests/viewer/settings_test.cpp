#include "viewer/settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "tests/support/cp1251.h"
#include "tests/support/rows.h"

namespace pestrel {
namespace {

using testing::PrintTo;  // found by argument lookup for the rows below

using TValues = std::map<std::string, TMemorySettingsStore::TValue, std::less<>>;

struct TLoadRow {
  const char* Name;
  TValues Stored;
  TViewerSettings Expected;  // starting from kStart
};

// Night mode, size 3, asterisks, "ё = е" on, resuming off.
constexpr TViewerSettings kStart{true, 3, 1, true, false};

class LoadSettingsTest : public ::testing::TestWithParam<TLoadRow> {};

TEST_P(LoadSettingsTest, TakesStoredValuesAndKeepsTheRest) {
  const TLoadRow& row = GetParam();
  TMemorySettingsStore store;
  store.values = row.Stored;
  TViewerSettings settings = kStart;
  LoadSettings(store, settings);
  EXPECT_EQ(settings.NightMode, row.Expected.NightMode);
  EXPECT_EQ(settings.FontSize, row.Expected.FontSize);
  EXPECT_EQ(settings.AntiMat, row.Expected.AntiMat);
  EXPECT_EQ(settings.YoAsYe, row.Expected.YoAsYe);
  EXPECT_EQ(settings.ResumeReading, row.Expected.ResumeReading);
}

const TValues kAllStored = {
    {"NightMode", 0u}, {"FontSize", 4u}, {"AntiMat", 2u}, {"YoAsYe", 0u}, {"ResumeReading", 1u}};

INSTANTIATE_TEST_SUITE_P(
    ViewerRows, LoadSettingsTest,
    ::testing::Values(
        TLoadRow{"NothingStoredKeepsMemory", {}, kStart},
        TLoadRow{"AllValuesTaken", kAllStored, {false, 4, 2, false, true}},
        TLoadRow{"MissingValueKeepsItsSetting", {{"FontSize", 0u}}, {true, 0, 1, true, false}},
        TLoadRow{"AnyNonZeroNightModeIsOn", {{"NightMode", 7u}}, kStart},
        TLoadRow{"ZeroNightModeIsOff", {{"NightMode", 0u}}, {false, 3, 1, true, false}},
        TLoadRow{"AnyNonZeroOptionIsOn",
                 {{"YoAsYe", 2u}, {"ResumeReading", 0xFFFFFFFFu}},
                 {true, 3, 1, true, true}},
        TLoadRow{"OtherTypeLoadsAsZero",
                 {{"NightMode", std::string("on")},
                  {"FontSize", std::string("4")},
                  {"AntiMat", std::string("x")},
                  {"YoAsYe", std::string("1")},
                  {"ResumeReading", std::string("yes")}},
                 {false, 0, 0, false, false}},
        TLoadRow{"OutOfRangeTakenUnchanged",
                 {{"FontSize", 9u}, {"AntiMat", 5u}},
                 {true, 9, 5, true, false}},
        TLoadRow{"AllBitsSetIsMinusOne", {{"FontSize", 0xFFFFFFFFu}}, {true, -1, 1, true, false}}),
    testing::TRowName());

TEST(ViewerSaveSettingsTest, WritesAllInOrderInOneWrite) {
  TMemorySettingsStore store;
  SaveSettings(store, TViewerSettings{true, 4, 1, true, false});
  EXPECT_EQ(store.writes, 1);
  EXPECT_EQ(store.write_order, (std::vector<std::string>{"NightMode", "FontSize", "AntiMat",
                                                         "YoAsYe", "ResumeReading"}));
  EXPECT_EQ(store.values, (TValues{{"NightMode", 1u},
                                   {"FontSize", 4u},
                                   {"AntiMat", 1u},
                                   {"YoAsYe", 1u},
                                   {"ResumeReading", 0u}}));
}

// A settings file written before the two options existed turns neither on.
TEST(ViewerLoadSettingsTest, OptionsMissingFromAnOlderFileAreOff) {
  TMemorySettingsStore store;
  store.values = {{"NightMode", 1u}, {"FontSize", 4u}, {"AntiMat", 1u}};
  TViewerSettings settings;
  LoadSettings(store, settings);
  EXPECT_TRUE(settings.NightMode);
  EXPECT_FALSE(settings.YoAsYe);
  EXPECT_FALSE(settings.ResumeReading);
}

TEST(ViewerSaveSettingsTest, WritesNothingWhenTheStoreCannotBeWritten) {
  TMemorySettingsStore store;
  store.fail_write = true;
  SaveSettings(store, TViewerSettings{true, 4, 1});
  EXPECT_TRUE(store.write_order.empty());
  EXPECT_TRUE(store.values.empty());
}

TEST(ViewerSaveSettingsTest, StrangeStoredValuesComeBackNormalised) {
  // NightMode 7 written by another tool means on and goes back as 1; an out-of-range size is
  // kept as it is.
  TMemorySettingsStore store;
  store.values = {{"NightMode", 7u}, {"FontSize", 0xFFFFFFFFu}, {"AntiMat", 2u}, {"YoAsYe", 9u}};
  TViewerSettings settings;
  LoadSettings(store, settings);
  SaveSettings(store, settings);
  EXPECT_EQ(store.values, (TValues{{"NightMode", 1u},
                                   {"FontSize", 0xFFFFFFFFu},
                                   {"AntiMat", 2u},
                                   {"YoAsYe", 1u},
                                   {"ResumeReading", 0u}}));
}

TEST(ViewerToggleNightModeTest, ReShowsTheKeptPageInTheNewFrame) {
  TViewerSettings settings;
  TPageState page;
  page.LastPage = u"Первая строка<br>вторая";
  TMemoryPageView html;

  ToggleNightMode(settings, page, html, true);
  EXPECT_TRUE(settings.NightMode);
  EXPECT_EQ(html.Page,
            u"<html><body bgcolor=\"black\" text=#00FF00>Первая строка<br>вторая"
            u"</html></body>");

  ToggleNightMode(settings, page, html, false);
  EXPECT_FALSE(settings.NightMode);
  EXPECT_EQ(html.Page, u"<html><body>Первая строка<br>вторая</html></body>");
  EXPECT_EQ(page.LastPage, u"Первая строка<br>вторая");
}

struct TFontRow {
  const char* Name;
  int32_t Step;
  int32_t Size;  // 2, the start value, when the step is ignored
  int32_t Zoom;  // -1 when no zoom level is sent
};

class SelectFontSizeTest : public ::testing::TestWithParam<TFontRow> {};

TEST_P(SelectFontSizeTest, SetsSizeAndZoomWithoutRendering) {
  TViewerSettings settings;
  TMemoryPageView html;
  SelectFontSize(settings, html, GetParam().Step);
  EXPECT_EQ(settings.FontSize, GetParam().Size);
  EXPECT_EQ(html.ZoomLevel, GetParam().Zoom);
  EXPECT_EQ(html.PagesShown, 0);
}

INSTANTIATE_TEST_SUITE_P(ViewerRows, SelectFontSizeTest,
                         ::testing::Values(TFontRow{"Smallest", 0, 0, 0},
                                           TFontRow{"Small", 1, 1, 1}, TFontRow{"Medium", 2, 2, 2},
                                           TFontRow{"Large", 3, 3, 3}, TFontRow{"Largest", 4, 4, 4},
                                           TFontRow{"StepBelowIgnored", -1, 2, -1},
                                           TFontRow{"StepAboveIgnored", 5, 2, -1}),
                         testing::TRowName());

struct TModeRow {
  const char* Name;
  int32_t Mode;
  int32_t Expected;  // the start value 1 when the mode is ignored
};

class SelectAntiMatTest : public ::testing::TestWithParam<TModeRow> {};

TEST_P(SelectAntiMatTest, SetsFilterMode) {
  TViewerSettings settings;
  settings.AntiMat = 1;
  SelectAntiMat(settings, GetParam().Mode);
  EXPECT_EQ(settings.AntiMat, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(ViewerRows, SelectAntiMatTest,
                         ::testing::Values(TModeRow{"Off", 0, 0}, TModeRow{"Asterisks", 1, 1},
                                           TModeRow{"Exclude", 2, 2},
                                           TModeRow{"ModeBelowIgnored", -1, 1},
                                           TModeRow{"ModeAboveIgnored", 3, 1}),
                         testing::TRowName());

struct TNeighbourRow {
  const char* Name;
  int32_t FontSize;
  int32_t Steps;
  std::optional<int32_t> Size;  // nothing: no size that far
};

class NeighbourFontSizeTest : public ::testing::TestWithParam<TNeighbourRow> {};

TEST_P(NeighbourFontSizeTest, IsTheSizeThatManyStepsAway) {
  EXPECT_EQ(NeighbourFontSize(GetParam().FontSize, GetParam().Steps), GetParam().Size);
}

INSTANTIATE_TEST_SUITE_P(
    ViewerRows, NeighbourFontSizeTest,
    ::testing::Values(TNeighbourRow{"LargerFromMedium", 2, 1, 3},
                      TNeighbourRow{"SmallerFromMedium", 2, -1, 1},
                      TNeighbourRow{"NothingAboveTheLargest", 4, 1, std::nullopt},
                      TNeighbourRow{"NothingBelowTheSmallest", 0, -1, std::nullopt},
                      // A stored size outside the steps is shown as the nearest one.
                      TNeighbourRow{"StoredNineIsShownLargest", 9, 1, std::nullopt},
                      TNeighbourRow{"SmallerThanStoredNine", 9, -1, 3},
                      TNeighbourRow{"LargerThanStoredNegative", -3, 1, 1},
                      TNeighbourRow{"ExtremeStoredValue", INT32_MIN, -1, std::nullopt}),
    testing::TRowName());

}  // namespace
}  // namespace pestrel
