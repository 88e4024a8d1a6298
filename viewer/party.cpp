#include "viewer/party.h"

#include <algorithm>

#include "render/html_text.h"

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

}  // namespace pestrel
