#include "viewer/window_places.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/memory.h"
#include "tests/support/rows.h"

namespace pestrel {

void PrintTo(const TWindowRect& rect, std::ostream* out) {
  *out << "(" << rect.X << ", " << rect.Y << ") " << rect.Width << "x" << rect.Height;
}

namespace {

using testing::PrintTo;
using testing::TRowName;

constexpr int32_t kMargin = 32;

struct TClampRow {
  const char* Name;
  TWindowRect Window;
  TWindowRect Area;
  TWindowRect Expected;
};

class WindowClamp : public ::testing::TestWithParam<TClampRow> {};

// A window kept on one screen, restored on the screen there is now.
TEST_P(WindowClamp, LiesWithinTheFreeArea) {
  const TClampRow& row = GetParam();
  const TWindowRect clamped = ClampToScreen(row.Window, row.Area, kMargin);
  EXPECT_EQ(clamped, row.Expected);
  // Whatever came in, the window and its frame are on the screen.
  EXPECT_GE(clamped.X, row.Area.X);
  EXPECT_GE(clamped.Y, row.Area.Y);
  EXPECT_LE(int64_t{clamped.X} + clamped.Width + kMargin, int64_t{row.Area.X} + row.Area.Width);
  EXPECT_LE(int64_t{clamped.Y} + clamped.Height + kMargin, int64_t{row.Area.Y} + row.Area.Height);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowClamp,
    ::testing::Values(
        TClampRow{"fits_stays", {100, 80, 900, 600}, {0, 0, 1366, 740}, {100, 80, 900, 600}},
        TClampRow{
            "large_screen_to_800x600", {700, 300, 900, 700}, {0, 0, 800, 600}, {32, 32, 736, 536}},
        TClampRow{
            "off_the_right_edge", {1200, 100, 400, 500}, {0, 0, 1366, 740}, {934, 100, 400, 500}},
        TClampRow{
            "off_the_bottom_edge", {100, 700, 400, 500}, {0, 0, 1366, 740}, {100, 208, 400, 500}},
        TClampRow{"above_and_left", {-500, -40, 360, 560}, {0, 0, 1366, 740}, {0, 0, 360, 560}},
        TClampRow{
            "second_screen_gone", {2000, 100, 360, 560}, {0, 0, 1280, 1024}, {888, 100, 360, 560}},
        TClampRow{"onto_a_screen_to_the_left",
                  {100, 100, 360, 560},
                  {-1920, 0, 1920, 1080},
                  {-392, 100, 360, 560}},
        TClampRow{"area_below_a_panel", {50, 0, 360, 560}, {0, 30, 1280, 994}, {50, 30, 360, 560}},
        TClampRow{"extreme_numbers",
                  {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX},
                  {0, 0, 800, 600},
                  {32, 0, 736, 536}},
        TClampRow{"zero_size", {10, 10, 0, -5}, {0, 0, 800, 600}, {10, 10, 1, 1}}),
    TRowName());

// The viewer and the other windows open over the main window, at the size kept for them.
TEST(WindowPlaces, CentredOverTheOwnerWithinTheScreen) {
  const TWindowRect area{0, 0, 1366, 740};
  EXPECT_EQ(CentreOver(500, 400, {100, 100, 360, 560}, area, kMargin),
            (TWindowRect{30, 180, 500, 400}));
  // An owner near the edge: the window stays on the screen.
  EXPECT_EQ(CentreOver(900, 700, {1000, 100, 360, 560}, area, kMargin),
            (TWindowRect{434, 32, 900, 676}));
  // Too large for the screen: clamped first, then centred.
  EXPECT_EQ(CentreOver(2000, 2000, {500, 100, 360, 560}, {0, 0, 800, 600}, kMargin),
            (TWindowRect{32, 32, 736, 536}));
}

// Each kind under names of its own; only the main window keeps its place.
TEST(WindowPlaces, KeptInTheStoreAndReadBack) {
  TMemorySettingsStore store;
  SaveWindowPlace(store, TWindowKind::Viewer, {40, 50, 900, 700});
  SaveWindowPlace(store, TWindowKind::Main, {-20, 35, 420, 600});
  EXPECT_EQ(store.writes, 2);
  EXPECT_EQ(std::get<uint32_t>(store.values.at("ViewerWidth")), 900u);
  EXPECT_EQ(std::get<uint32_t>(store.values.at("ViewerHeight")), 700u);
  EXPECT_FALSE(store.values.contains("ViewerX"));
  EXPECT_EQ(static_cast<int32_t>(std::get<uint32_t>(store.values.at("MainWindowX"))), -20);

  const std::optional<TKeptWindow> viewer = LoadWindowPlace(store, TWindowKind::Viewer);
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->Rect, (TWindowRect{0, 0, 900, 700}));
  EXPECT_FALSE(viewer->Placed);
  const std::optional<TKeptWindow> main = LoadWindowPlace(store, TWindowKind::Main);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->Rect, (TWindowRect{-20, 35, 420, 600}));
  EXPECT_TRUE(main->Placed);
  EXPECT_FALSE(LoadWindowPlace(store, TWindowKind::About)) << "nothing kept yet";
}

// A size that is not a positive number keeps nothing; a place without both numbers is no
// place.
TEST(WindowPlaces, UnusableValuesKeepNothing) {
  struct TRow {
    const char* Name;
    TMemorySettingsStore::TValue Width;
    TMemorySettingsStore::TValue Height;
    bool Kept;
  };
  for (const TRow& row : {
           TRow{"usable", 500u, 400u, true},
           TRow{"zero_width", 0u, 400u, false},
           TRow{"negative_height", 500u, static_cast<uint32_t>(-3), false},
           TRow{"text", std::string("wide"), 400u, false},
       }) {
    TMemorySettingsStore store;
    store.values["AboutWidth"] = row.Width;
    store.values["AboutHeight"] = row.Height;
    EXPECT_EQ(LoadWindowPlace(store, TWindowKind::About).has_value(), row.Kept) << row.Name;
  }
  TMemorySettingsStore store;
  store.values["MainWindowWidth"] = 400u;
  store.values["MainWindowHeight"] = 500u;
  store.values["MainWindowX"] = 10u;
  const std::optional<TKeptWindow> main = LoadWindowPlace(store, TWindowKind::Main);
  ASSERT_TRUE(main);
  EXPECT_FALSE(main->Placed);
}

}  // namespace
}  // namespace pestrel
