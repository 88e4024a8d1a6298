/*
 * Keeps each window kind's size, and the main window's place, as named numbers in the settings
 * store, and fits windows to a screen's free area. NamesOf is the one map from kind to setting
 * names, so loading and saving always agree on which values exist. Kinds with empty X and Y names
 * load unplaced and save only their size. CentreOver builds on ClampToScreen, which works in 64
 * bits so that any stored 32-bit place can be handled.
 */
#include "viewer/window_places.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace pestrel {

namespace {

struct TPlaceNames {
  std::string_view Width;
  std::string_view Height;
  std::string_view X;  // empty for the windows whose place follows the main window
  std::string_view Y;
};

// A kind outside the switch gets all-empty names, which ReadNumber treats as absent, so loading
// then yields nothing.
TPlaceNames NamesOf(TWindowKind kind) {
  switch (kind) {
    case TWindowKind::Main:
      return {"MainWindowWidth", "MainWindowHeight", "MainWindowX", "MainWindowY"};
    case TWindowKind::Viewer:
      return {"ViewerWidth", "ViewerHeight", {}, {}};
    case TWindowKind::About:
      return {"AboutWidth", "AboutHeight", {}, {}};
    case TWindowKind::Update:
      return {"UpdateWidth", "UpdateHeight", {}, {}};
    case TWindowKind::Search:
      return {"SearchWidth", "SearchHeight", {}, {}};
    case TWindowKind::Matches:
      return {"MatchesWidth", "MatchesHeight", {}, {}};
    case TWindowKind::Keys:
      return {"KeysWidth", "KeysHeight", {}, {}};
  }
  return {};
}

std::optional<int32_t> ReadNumber(ISettingsStore& store, std::string_view name) {
  // Empty names stand for a place the kind does not keep, so the store is not asked for them.
  if (name.empty()) return std::nullopt;
  const std::optional<TStoredValue> stored = store.Read(name);
  if (!stored) return std::nullopt;
  return stored->Number;
}

// Keeps [start, start + length) within [low, high) where it can; `low` wins when it cannot.
int64_t Within(int64_t start, int64_t length, int64_t low, int64_t high) {
  // Example: start 1900, length 208, low 0, high 1920 gives min(1900, 1712) = 1712. If length
  // exceeds high − low, then high − length < low, and the result is low.
  return std::max(low, std::min(start, high - length));
}

}  // namespace

std::optional<TKeptWindow> LoadWindowPlace(ISettingsStore& store, TWindowKind kind) {
  const TPlaceNames names = NamesOf(kind);
  const std::optional<int32_t> width = ReadNumber(store, names.Width);
  const std::optional<int32_t> height = ReadNumber(store, names.Height);
  // A zero or negative size counts as nothing kept, so the window falls back to whatever its
  // caller chooses.
  if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  TKeptWindow kept;
  kept.Rect.Width = *width;
  kept.Rect.Height = *height;
  const std::optional<int32_t> x = ReadNumber(store, names.X);
  const std::optional<int32_t> y = ReadNumber(store, names.Y);
  // Both coordinates are needed. With only one, Placed stays false and X and Y stay 0.
  if (x && y) {
    kept.Rect.X = *x;
    kept.Rect.Y = *y;
    kept.Placed = true;
  }
  return kept;
}

void SaveWindowPlace(ISettingsStore& store, TWindowKind kind, const TWindowRect& rect) {
  const TPlaceNames names = NamesOf(kind);
  std::array<TSettingsValue, 4> values{{{names.Width, rect.Width},
                                        {names.Height, rect.Height},
                                        {names.X, rect.X},
                                        {names.Y, rect.Y}}};
  // Kinds without a place write only the first two entries, so empty names never reach the store.
  // Either way it is a single Write.
  const size_t count = names.X.empty() ? 2 : 4;
  store.Write(std::span<const TSettingsValue>(values.data(), count));
}

TWindowRect ClampToScreen(const TWindowRect& window, const TWindowRect& area, int32_t margin) {
  // In 64 bits: a stored place may be anything a 32-bit number holds.
  const int64_t room_width = std::max<int64_t>(1, int64_t{area.Width} - 2 * int64_t{margin});
  // The room is at least 1, even when twice the margin exceeds the area. For example, area 1920
  // with margin 8 leaves 1904.
  const int64_t room_height = std::max<int64_t>(1, int64_t{area.Height} - 2 * int64_t{margin});
  const int64_t width = std::clamp<int64_t>(window.Width, 1, room_width);
  const int64_t height = std::clamp<int64_t>(window.Height, 1, room_height);
  // The length includes the margin, so the frame also stays inside the area.
  const int64_t x = Within(window.X, width + margin, area.X, int64_t{area.X} + area.Width);
  const int64_t y = Within(window.Y, height + margin, area.Y, int64_t{area.Y} + area.Height);
  return {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(width),
          static_cast<int32_t>(height)};
}

TWindowRect CentreOver(int32_t width, int32_t height, const TWindowRect& owner,
                       const TWindowRect& area, int32_t margin) {
  const int64_t centre_x = int64_t{owner.X} + owner.Width / 2;
  const int64_t centre_y = int64_t{owner.Y} + owner.Height / 2;
  // Clamped first, so the window is centred at the size it gets.
  const TWindowRect sized = ClampToScreen({area.X, area.Y, width, height}, area, margin);
  // The centre may lie far outside, so the value is clamped to the 32-bit range before narrowing.
  const auto x =
      static_cast<int32_t>(std::clamp<int64_t>(centre_x - sized.Width / 2, INT32_MIN, INT32_MAX));
  const auto y =
      static_cast<int32_t>(std::clamp<int64_t>(centre_y - sized.Height / 2, INT32_MIN, INT32_MAX));
  return ClampToScreen({x, y, sized.Width, sized.Height}, area, margin);
}

}  // namespace pestrel
