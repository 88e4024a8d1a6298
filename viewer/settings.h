// Loading, saving and changing the viewer's settings.
#pragma once

#include <cstdint>

#include "platform/html_viewer.h"
#include "platform/services.h"
#include "viewer/state.h"

namespace pestrel {

inline constexpr uint32_t kTagFontSizeFirst = 305;  // "Самый м&елкий" .. 309
inline constexpr uint32_t kTagAntiMatFirst = 321;   // "В&ыключен" .. 323

void LoadSettings(ISettingsStore& store, TViewerSettings& settings);
void SaveSettings(ISettingsStore& store, const TViewerSettings& settings);
// `mark` is the entry's mark after the menu flipped it.
void ToggleNightMode(TViewerSettings& settings, TPageState& page, IHtmlViewer& html, bool mark);
// Tags outside an entry group change nothing.
void SelectFontSize(TViewerSettings& settings, IHtmlViewer& html, uint32_t tag);
void SelectAntiMat(TViewerSettings& settings, uint32_t tag);
// The size entry `steps` away from the size the page is shown in (a stored size outside the
// entries is shown as the nearest one); 0 when there is no entry that far.
uint32_t NeighbourFontSizeTag(int32_t font_size, int32_t steps);

}  // namespace pestrel
