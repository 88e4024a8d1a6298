#include "viewer/settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "tests/viewer/test_util.h"

namespace pestrel {
namespace {

using test_util::PrintTo;  // found by argument lookup for the rows below

using TValues = std::map<std::string, TMemorySettingsStore::TValue, std::less<>>;

struct TLoadRow {
  const char* Name;
  bool KeyExists;
  TValues Stored;
  TViewerSettings Expected;  // starting from kStart
};

// Night mode, size 3, asterisks, "ё = е" on, resuming off.
constexpr TViewerSettings kStart{true, 3, 1, true, false};

class LoadSettingsTest : public ::testing::TestWithParam<TLoadRow> {};

TEST_P(LoadSettingsTest, TakesStoredValuesAndKeepsTheRest) {
  const TLoadRow& row = GetParam();
  TMemorySettingsStore store;
  store.key_exists = row.KeyExists;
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
        TLoadRow{"NoKeyKeepsMemory", false, kAllStored, kStart},
        TLoadRow{"KeyWithoutValuesKeepsMemory", true, {}, kStart},
        TLoadRow{"AllValuesTaken", true, kAllStored, {false, 4, 2, false, true}},
        TLoadRow{
            "MissingValueKeepsItsSetting", true, {{"FontSize", 0u}}, {true, 0, 1, true, false}},
        TLoadRow{"AnyNonZeroNightModeIsOn", true, {{"NightMode", 7u}}, kStart},
        TLoadRow{"ZeroNightModeIsOff", true, {{"NightMode", 0u}}, {false, 3, 1, true, false}},
        TLoadRow{"AnyNonZeroOptionIsOn",
                 true,
                 {{"YoAsYe", 2u}, {"ResumeReading", 0xFFFFFFFFu}},
                 {true, 3, 1, true, true}},
        TLoadRow{"OtherTypeLoadsAsZero",
                 true,
                 {{"NightMode", std::string("on")},
                  {"FontSize", std::string("4")},
                  {"AntiMat", std::string("x")},
                  {"YoAsYe", std::string("1")},
                  {"ResumeReading", std::string("yes")}},
                 {false, 0, 0, false, false}},
        TLoadRow{"OutOfRangeTakenUnchanged",
                 true,
                 {{"FontSize", 9u}, {"AntiMat", 5u}},
                 {true, 9, 5, true, false}},
        TLoadRow{
            "AllBitsSetIsMinusOne", true, {{"FontSize", 0xFFFFFFFFu}}, {true, -1, 1, true, false}}),
    test_util::TRowName());

TEST(ViewerSaveSettingsTest, WritesAllInOrder) {
  TMemorySettingsStore store;
  SaveSettings(store, TViewerSettings{true, 4, 1, true, false});
  EXPECT_TRUE(store.key_exists);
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
  store.key_exists = true;
  store.values = {{"NightMode", 1u}, {"FontSize", 4u}, {"AntiMat", 1u}};
  TViewerSettings settings;
  LoadSettings(store, settings);
  EXPECT_TRUE(settings.NightMode);
  EXPECT_FALSE(settings.YoAsYe);
  EXPECT_FALSE(settings.ResumeReading);
}

TEST(ViewerSaveSettingsTest, WritesNothingWhenTheKeyCannotBeCreated) {
  TMemorySettingsStore store;
  store.fail_create = true;
  SaveSettings(store, TViewerSettings{true, 4, 1});
  EXPECT_TRUE(store.write_order.empty());
  EXPECT_TRUE(store.values.empty());
}

TEST(ViewerSaveSettingsTest, StrangeStoredValuesComeBackNormalised) {
  // NightMode 7 written by another tool means on and goes back as 1; an out-of-range size is
  // kept as it is.
  TMemorySettingsStore store;
  store.key_exists = true;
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
  TMemoryHtmlViewer html;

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
  uint32_t Tag;
  int32_t Size;  // 2, the start value, when the tag is ignored
  int32_t Zoom;  // -1 when no zoom level is sent
};

class SelectFontSizeTest : public ::testing::TestWithParam<TFontRow> {};

TEST_P(SelectFontSizeTest, SetsSizeAndZoomWithoutRendering) {
  TViewerSettings settings;
  TMemoryHtmlViewer html;
  SelectFontSize(settings, html, GetParam().Tag);
  EXPECT_EQ(settings.FontSize, GetParam().Size);
  EXPECT_EQ(html.ZoomLevel, GetParam().Zoom);
  EXPECT_EQ(html.PagesShown, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ViewerRows, SelectFontSizeTest,
    ::testing::Values(TFontRow{"Smallest", 305, 0, 0}, TFontRow{"Small", 306, 1, 1},
                      TFontRow{"Medium", 307, 2, 2}, TFontRow{"Large", 308, 3, 3},
                      TFontRow{"Largest", 309, 4, 4}, TFontRow{"TagBelowGroupIgnored", 304, 2, -1},
                      TFontRow{"TagAboveGroupIgnored", 310, 2, -1}),
    test_util::TRowName());

struct TTagRow {
  const char* Name;
  uint32_t Tag;
  int32_t Expected;  // the start value 1 when the tag is ignored
};

class SelectAntiMatTest : public ::testing::TestWithParam<TTagRow> {};

TEST_P(SelectAntiMatTest, SetsFilterMode) {
  TViewerSettings settings;
  settings.AntiMat = 1;
  SelectAntiMat(settings, GetParam().Tag);
  EXPECT_EQ(settings.AntiMat, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(ViewerRows, SelectAntiMatTest,
                         ::testing::Values(TTagRow{"Off", 321, 0}, TTagRow{"Asterisks", 322, 1},
                                           TTagRow{"Exclude", 323, 2},
                                           TTagRow{"TagBelowGroupIgnored", 320, 1},
                                           TTagRow{"TagAboveGroupIgnored", 324, 1}),
                         test_util::TRowName());

struct TNeighbourRow {
  const char* Name;
  int32_t FontSize;
  int32_t Steps;
  uint32_t Tag;  // 0: no entry
};

class NeighbourFontSizeTest : public ::testing::TestWithParam<TNeighbourRow> {};

TEST_P(NeighbourFontSizeTest, IsTheEntryThatManyStepsAway) {
  EXPECT_EQ(NeighbourFontSizeTag(GetParam().FontSize, GetParam().Steps), GetParam().Tag);
}

INSTANTIATE_TEST_SUITE_P(
    ViewerRows, NeighbourFontSizeTest,
    ::testing::Values(TNeighbourRow{"LargerFromMedium", 2, 1, 308},
                      TNeighbourRow{"SmallerFromMedium", 2, -1, 306},
                      TNeighbourRow{"NothingAboveTheLargest", 4, 1, 0},
                      TNeighbourRow{"NothingBelowTheSmallest", 0, -1, 0},
                      // A stored size outside the entries is shown as the nearest one.
                      TNeighbourRow{"StoredNineIsShownLargest", 9, 1, 0},
                      TNeighbourRow{"SmallerThanStoredNine", 9, -1, 308},
                      TNeighbourRow{"LargerThanStoredNegative", -3, 1, 306},
                      TNeighbourRow{"ExtremeStoredValue", INT32_MIN, -1, 0}),
    test_util::TRowName());

}  // namespace
}  // namespace pestrel
