/*
 * Times a show that moves through the viewer's items by itself: each page gets a reading time from
 * the characters it shows, the largest font step whose page fits the room, and a scroll offset
 * that follows the time used. TPartyShow counts a page's time as banked milliseconds plus the run
 * since the last resume, and calls the viewer's NextItem once it is spent.
 */
#include "viewer/party.h"

#include <algorithm>

#include "text/html_text.h"
#include "viewer/viewer.h"

namespace pestrel {

int64_t ReadingTimeMs(size_t characters) {
  // Kept in milliseconds rather than whole seconds, so that a long text gets all its time.
  const int64_t reading =
      static_cast<int64_t>(characters) * 1000 / static_cast<int64_t>(kReadingCharactersPerSecond);
  return std::max(reading, kMinReadingMs);
}

size_t ShownCharacters(const TPageState& page) {
  const std::u16string text = HtmlToText(page.LastPage);
  size_t characters = text.size();
  // A CRLF pair counts as one character.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == u'\r' && text[i + 1] == u'\n') --characters;
  }
  return characters;
}

std::vector<int> ShowSizeSteps(int largest, int smallest) {
  std::vector<int> sizes;
  // Steps of about an eighth: from 20 down to 10 gives 20, 18, 16, 14, 13, 12, 11, 10.
  for (int size = largest; size > smallest; size -= std::max(1, size / 8)) sizes.push_back(size);
  sizes.push_back(smallest);
  return sizes;
}

TShowFit FitShowPage(std::span<const int> sizes, const std::function<int(int)>& page_height,
                     int room) {
  for (const int size : sizes) {
    if (page_height(size) <= room) return {size, false};
  }
  return {sizes.empty() ? 0 : sizes.back(), true};
}

int ShowScrollOffset(int64_t used_ms, int64_t duration_ms, int content_height, int view_height) {
  const int64_t last = std::max(0, content_height - view_height);
  if (duration_ms <= 0 || last == 0) return 0;
  const int64_t used = std::clamp<int64_t>(used_ms, 0, duration_ms);
  // The place reached at this share of the time, kept a third down the view: 1200 high, 300 shown
  // and half the time used gives 600 − 100 = 500.
  const int64_t reading = static_cast<int64_t>(content_height) * used / duration_ms;
  return static_cast<int>(std::clamp<int64_t>(reading - view_height / 3, 0, last));
}

TPartyShow::TPartyShow(TViewerLogic& logic, int64_t now) : logic_(logic) {
  if (logic_.ShownItem() < 0) logic_.NextItem();
  Restart(now);
}

void TPartyShow::Restart(int64_t now) {
  duration_ = logic_.PageReadingTimeMs();
  used_ = 0;
  since_ = now;
}

int64_t TPartyShow::LeftMs(int64_t now) const {
  const int64_t used = used_ + (paused_ ? 0 : std::max<int64_t>(0, now - since_));
  return std::max<int64_t>(0, duration_ - used);
}

bool TPartyShow::Tick(int64_t now) {
  if (paused_ || LeftMs(now) > 0) return false;
  Next(now);
  return true;
}

void TPartyShow::TogglePause(int64_t now) {
  if (paused_) {
    since_ = now;
  } else {
    // Pausing banks the running time; resuming starts the run again from now.
    used_ += std::max<int64_t>(0, now - since_);
  }
  paused_ = !paused_;
}

void TPartyShow::Next(int64_t now) {
  logic_.NextItem();
  Restart(now);
}

void TPartyShow::Previous(int64_t now) {
  logic_.PreviousItem();
  Restart(now);
}

}  // namespace pestrel
