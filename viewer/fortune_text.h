// Items as text in the fortune format, for other programs: UTF-8, one item after another
// with a line holding only "%" between them, which strfile and psl import-fortune read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "viewer/favourites.h"

namespace pestrel {

// One stored (cp1251) item as lines of UTF-8: "|" becomes a line break, except in an HTML
// item, where it means nothing. A line that would read as the "%" between items gets a
// blank before it, so that it stays inside its item. Packed again as a base of the same
// kind, the lines give the item back byte for byte when no line of it ends in blanks, it
// neither starts nor ends with an empty line and no line of it is such a "%".
std::string FortuneEntryText(std::string_view item, bool html);

// The favourites in the order they were added, each as its own base shows it (HTML or not),
// a "%" line between two; empty when there are none.
std::string FavouritesAsFortunes(const std::vector<TFavourite>& favourites);

}  // namespace pestrel
