// Where the reader's windows were: each kind of window keeps its size from one run to the
// next, the main window its place on the screen too, in the settings store beside the
// viewer's settings. Geometry alone: which screen, and the pixels, are the windows' business.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/services.h"

namespace pestrel {

enum class TWindowKind { Main, Viewer, About, Update, Search, Matches, Keys };

// A window's place and size, or a screen's free area, in the screen's (scaled) pixels.
struct TWindowRect {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const TWindowRect&, const TWindowRect&) = default;
};

// What was kept of a window: its size, and for the main window where it stood.
struct TKeptWindow {
  TWindowRect Rect;
  bool Placed = false;  // X and Y hold a kept place
};

// What the store holds for `kind`; nothing when it holds no usable size (missing, not a
// number, or not positive). A main window without a usable place comes back unplaced.
std::optional<TKeptWindow> LoadWindowPlace(ISettingsStore& store, TWindowKind kind);
// Writes the size (and for the main window, the place) in one write; a failed write is not
// reported.
void SaveWindowPlace(ISettingsStore& store, TWindowKind kind, const TWindowRect& rect);

// `window` moved and shrunk as little as needed to lie within the free area `area`, its frame
// (taken to be at most `margin` pixels more each way than the window) included, and at most
// the area less `margin` on each side: what a window kept on a larger screen, or another
// screen, gets on the one that holds it now.
TWindowRect ClampToScreen(const TWindowRect& window, const TWindowRect& area, int32_t margin);
// A window of `width` × `height` centred over `owner`, then clamped to `area`.
TWindowRect CentreOver(int32_t width, int32_t height, const TWindowRect& owner,
                       const TWindowRect& area, int32_t margin);

}  // namespace pestrel
