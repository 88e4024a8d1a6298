/*
 * Maps each viewer setting to a named 32-bit number in an ISettingsStore, and applies menu choices
 * to the settings and the page view. LoadSettings reads the five names one at a time, while
 * SaveSettings hands them all to a single Write. The Select functions and NeighbourFontSize keep
 * font sizes and filter modes within their step ranges.
 */
#include "viewer/settings.h"

#include <algorithm>
#include <string_view>

#include "render/render.h"

namespace pestrel {

namespace {

// These are the keys in the store. Under a changed name, the value stored under the old name is no
// longer read, and that setting keeps its current value.
constexpr std::string_view kNightModeName = "NightMode";
constexpr std::string_view kFontSizeName = "FontSize";
constexpr std::string_view kAntiMatName = "AntiMat";
constexpr std::string_view kYoAsYeName = "YoAsYe";
constexpr std::string_view kResumeReadingName = "ResumeReading";

// A value stored as anything but a 32-bit number loads as 0.
std::optional<int32_t> ReadSetting(ISettingsStore& store, std::string_view name) {
  const std::optional<TStoredValue> stored = store.Read(name);
  // No value tells the caller to keep its current setting; this differs from a held value that is
  // not a number, which gives 0.
  if (!stored) return std::nullopt;
  return stored->Number.value_or(0);
}

}  // namespace

void LoadSettings(ISettingsStore& store, TViewerSettings& settings) {
  // Any nonzero number counts as on.
  if (const auto value = ReadSetting(store, kNightModeName)) settings.NightMode = *value != 0;
  // Sizes and modes are taken as stored, even out of range; NeighbourFontSize clamps the size when
  // it is used.
  if (const auto value = ReadSetting(store, kFontSizeName)) settings.FontSize = *value;
  if (const auto value = ReadSetting(store, kAntiMatName)) settings.AntiMat = *value;
  if (const auto value = ReadSetting(store, kYoAsYeName)) settings.YoAsYe = *value != 0;
  if (const auto value = ReadSetting(store, kResumeReadingName)) {
    settings.ResumeReading = *value != 0;
  }
}

void SaveSettings(ISettingsStore& store, const TViewerSettings& settings) {
  const TSettingsValue values[] = {
      {kNightModeName, settings.NightMode ? 1 : 0},
      {kFontSizeName, settings.FontSize},
      {kAntiMatName, settings.AntiMat},
      {kYoAsYeName, settings.YoAsYe ? 1 : 0},
      {kResumeReadingName, settings.ResumeReading ? 1 : 0},
  };
  store.Write(values);
}

void ToggleNightMode(TViewerSettings& settings, TPageState& page, IPageView& view, bool mark) {
  settings.NightMode = mark;
  // An empty text re-shows the kept page in the new mode's frame.
  RenderText(settings, page, view, std::u16string_view());
}

void SelectFontSize(TViewerSettings& settings, IPageView& view, int32_t step) {
  // A step from outside the range would otherwise be stored and saved as a size.
  if (step < 0 || step >= kFontSizeSteps) return;
  settings.FontSize = step;
  SetZoomLevel(view, settings.FontSize);
}

void SelectAntiMat(TViewerSettings& settings, int32_t mode) {
  if (mode < 0 || mode >= kAntiMatModes) return;
  settings.AntiMat = mode;
}

// A stored 9 with steps -1 clamps to 4 and gives 3, while 4 with steps 1 wants 5, past the
// largest, and gives nothing. The 64-bit sum keeps a huge step from overflowing.
std::optional<int32_t> NeighbourFontSize(int32_t font_size, int32_t steps) {
  constexpr int32_t kLargest = kFontSizeSteps - 1;
  const int64_t shown = std::clamp(font_size, 0, kLargest);
  const int64_t wanted = shown + steps;
  if (wanted < 0 || wanted > kLargest) return std::nullopt;
  return static_cast<int32_t>(wanted);
}

}  // namespace pestrel
