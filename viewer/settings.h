// Loading, saving and changing the viewer's settings.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/page_view.h"
#include "platform/services.h"
#include "viewer/state.h"

namespace pestrel {

// The text size steps are 0 to kFontSizeSteps - 1, the filter modes 0 to kAntiMatModes - 1.
inline constexpr int32_t kFontSizeSteps = 5;
inline constexpr int32_t kAntiMatModes = 3;

// Takes each setting the store holds; a setting it does not hold keeps its value, and one
// stored as anything but a 32-bit number loads as 0. No range check is made.
void LoadSettings(ISettingsStore& store, TViewerSettings& settings);
// Writes every setting in one write; when that fails nothing is written or reported.
void SaveSettings(ISettingsStore& store, const TViewerSettings& settings);
// `mark` is the entry's mark after the menu flipped it.
void ToggleNightMode(TViewerSettings& settings, TPageState& page, IPageView& view, bool mark);
// A step or a mode outside its range changes nothing.
void SelectFontSize(TViewerSettings& settings, IPageView& view, int32_t step);
void SelectAntiMat(TViewerSettings& settings, int32_t mode);
// The size step `steps` away from the size the page is shown in (a stored size outside the
// steps is shown as the nearest one); nothing when there is no step that far.
std::optional<int32_t> NeighbourFontSize(int32_t font_size, int32_t steps);

}  // namespace pestrel
