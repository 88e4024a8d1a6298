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
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == u'\r' && text[i + 1] == u'\n') --characters;
  }
  return characters;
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
