// Party mode: the page steps on by itself after the time its text takes to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "viewer/state.h"

namespace pestrel {

// A second for every 20 characters of the plain text shown, and never less than 6 seconds.
inline constexpr size_t kReadingCharactersPerSecond = 20;
inline constexpr int64_t kMinReadingMs = 6000;

// How long a text of `characters` characters stays on the screen, in milliseconds.
int64_t ReadingTimeMs(size_t characters);

// The characters of the page on the screen as plain text (the copy text; a line break counts
// as one).
size_t ShownCharacters(const TPageState& page);

// The text sizes the show tries for a page, largest first: from `largest` down to `smallest`
// pixels, each about an eighth smaller than the one before, the last exactly `smallest`. Just
// `smallest` when `largest` is not larger.
std::vector<int> ShowSizeSteps(int largest, int smallest);

// How the show puts a page on the screen: at the size, and scrolled by itself or not.
struct TShowFit {
  int PixelSize = 0;
  bool Scrolls = false;
};

// The first of `sizes` (largest first, not empty) at which the page, `page_height(size)`
// pixels high, fits a screen `room` pixels high; the last size, scrolled, when none does.
TShowFit FitShowPage(std::span<const int> sizes, const std::function<int(int)>& page_height,
                     int room);

// Where a page that does not fit is scrolled to, `used_ms` into its `duration_ms`: the line
// being read, as far down the page as the time is through the page's reading time, stays a
// third of the way down the screen; from 0 to the last screenful, `content_height` and
// `view_height` in pixels.
int ShowScrollOffset(int64_t used_ms, int64_t duration_ms, int content_height, int view_height);

class TViewerLogic;

// A show of the open base: each page stays for its reading time, then the next item of the
// reading order comes, as with "Далее". Time is whatever monotonic milliseconds the caller
// reads, so a test can run a show on a clock of its own.
class TPartyShow {
 public:
  // Starts with the item on the screen; on the information page, with the next item at once
  // (that page tells the audience nothing).
  TPartyShow(TViewerLogic& logic, int64_t now);

  // Steps on once the page's time is up; true when it stepped.
  bool Tick(int64_t now);
  // The page stays while paused; the time it had left is kept for the resumption.
  void TogglePause(int64_t now);
  bool Paused() const { return paused_; }
  // Steps as "Далее" and "Назад" do; the new page gets its whole time, paused or not.
  void Next(int64_t now);
  void Previous(int64_t now);

  // The time of the page on the screen, and what is left of it.
  int64_t DurationMs() const { return duration_; }
  int64_t LeftMs(int64_t now) const;
  int64_t UsedMs(int64_t now) const { return duration_ - LeftMs(now); }

 private:
  void Restart(int64_t now);

  TViewerLogic& logic_;
  int64_t duration_ = 0;
  int64_t used_ = 0;   // the time shown before the running stretch
  int64_t since_ = 0;  // when the running stretch began
  bool paused_ = false;
};

}  // namespace pestrel
