#include "viewer/fortune_text.h"

#include "text/cp1251.h"

namespace pestrel {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Whether a line reads as the "%" between items: psl pack and import-fortune drop the
// blanks at its end first, as fortune files often have them.
bool IsSeparatorLine(std::string_view line) {
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line == "%";
}

}  // namespace

std::string FortuneEntryText(std::string_view item, bool html) {
  std::string text = Cp1251ToUtf8(item);
  if (!html) {
    for (char& c : text) {
      if (c == '|') c = '\n';
    }
  }
  std::string out;
  out.reserve(text.size());
  for (size_t from = 0; from <= text.size();) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(from, end - from);
    if (IsSeparatorLine(line)) out.push_back(' ');
    out.append(line);
    if (end < text.size()) out.push_back('\n');
    from = end + 1;
  }
  return out;
}

std::string FavouritesAsFortunes(const std::vector<TFavourite>& favourites) {
  std::string out;
  for (const TFavourite& favourite : favourites) {
    if (!out.empty()) out.append("%\n");
    out.append(FortuneEntryText(favourite.Text, favourite.Html)).push_back('\n');
  }
  return out;
}

}  // namespace pestrel
