#include "viewer/settings.h"

#include <algorithm>
#include <string_view>

#include "render/render.h"

namespace pestrel {

namespace {

constexpr std::string_view kNightModeName = "NightMode";
constexpr std::string_view kFontSizeName = "FontSize";
constexpr std::string_view kAntiMatName = "AntiMat";
constexpr std::string_view kYoAsYeName = "YoAsYe";
constexpr std::string_view kResumeReadingName = "ResumeReading";

constexpr uint32_t kFontSizeSteps = 5;
constexpr uint32_t kAntiMatModes = 3;

// A value that exists but is not a 32-bit number reads as 0, like a registry value of
// another type.
bool ReadSetting(ISettingsStore& store, std::string_view name, int32_t& out) {
  if (!store.ValueExists(name)) return false;
  uint32_t value = 0;
  if (!store.ReadDword(name, value)) value = 0;
  out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

void LoadSettings(ISettingsStore& store, TViewerSettings& settings) {
  if (!store.KeyExists()) return;
  int32_t value = 0;
  if (ReadSetting(store, kNightModeName, value)) settings.NightMode = value != 0;
  ReadSetting(store, kFontSizeName, settings.FontSize);
  ReadSetting(store, kAntiMatName, settings.AntiMat);
  if (ReadSetting(store, kYoAsYeName, value)) settings.YoAsYe = value != 0;
  if (ReadSetting(store, kResumeReadingName, value)) settings.ResumeReading = value != 0;
}

void SaveSettings(ISettingsStore& store, const TViewerSettings& settings) {
  if (!store.CreateKey()) return;
  store.WriteDword(kNightModeName, settings.NightMode ? 1u : 0u);
  store.WriteDword(kFontSizeName, static_cast<uint32_t>(settings.FontSize));
  store.WriteDword(kAntiMatName, static_cast<uint32_t>(settings.AntiMat));
  store.WriteDword(kYoAsYeName, settings.YoAsYe ? 1u : 0u);
  store.WriteDword(kResumeReadingName, settings.ResumeReading ? 1u : 0u);
  store.CloseKey();
}

void ToggleNightMode(TViewerSettings& settings, TPageState& page, IHtmlViewer& html, bool mark) {
  settings.NightMode = mark;
  // An empty text re-shows the kept page in the new mode's frame.
  RenderText(settings, page, html, std::u16string_view());
}

void SelectFontSize(TViewerSettings& settings, IHtmlViewer& html, uint32_t tag) {
  // A tag from outside the size group would otherwise be stored and saved as a size.
  if (tag < kTagFontSizeFirst || tag - kTagFontSizeFirst >= kFontSizeSteps) return;
  settings.FontSize = static_cast<int32_t>(tag - kTagFontSizeFirst);
  SetZoomLevel(html, settings.FontSize);
}

void SelectAntiMat(TViewerSettings& settings, uint32_t tag) {
  if (tag < kTagAntiMatFirst || tag - kTagAntiMatFirst >= kAntiMatModes) return;
  settings.AntiMat = static_cast<int32_t>(tag - kTagAntiMatFirst);
}

uint32_t NeighbourFontSizeTag(int32_t font_size, int32_t steps) {
  constexpr int32_t kLargest = static_cast<int32_t>(kFontSizeSteps) - 1;
  const int64_t shown = std::clamp(font_size, 0, kLargest);
  const int64_t wanted = shown + steps;
  if (wanted < 0 || wanted > kLargest) return 0;
  return kTagFontSizeFirst + static_cast<uint32_t>(wanted);
}

}  // namespace pestrel
