// Items as fortune text: what psl cat, psl favourites and the window's "Сохранить
// избранное…" write, so that strfile and psl import-fortune read the same items back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cp1251.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "viewer/favourites.h"
#include "viewer/fortune_text.h"

namespace pestrel {
namespace {

using testing::Cp;

TEST(FortuneText, AnItemAsLines) {
  struct Row {
    const char* Name;
    std::u16string Item;
    bool Html;
    std::string Text;  // UTF-8
  };
  const std::vector<Row> rows = {
      {"one line", u"Тост за всех!", false, "Тост за всех!"},
      {"the separator makes lines", u"раз|два|три", false, "раз\nдва\nтри"},
      {"an empty line between stanzas", u"раз||два", false, "раз\n\nдва"},
      {"html keeps its separator", u"<p>раз|два</p>", true, "<p>раз|два</p>"},
      {"a line of only the separator mark", u"до|%|после", false, "до\n %\nпосле"},
      {"the mark with blanks after it", u"до|%  \t|после", false, "до\n %  \t\nпосле"},
      {"a whole item of the mark", u"%", false, " %"},
      {"the mark in an html item", u"%", true, " %"},
      {"a mark with more on its line stays", u"до|100%|%%", false, "до\n100%\n%%"},
      {"a blank before the mark stays as it is", u" %", false, " %"},
      {"empty", u"", false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(FortuneEntryText(Cp(row.Item), row.Html), row.Text);
  }
}

TEST(FortuneText, FavouritesInTheOrderAddedWithAMarkBetween) {
  EXPECT_EQ(FavouritesAsFortunes({}), "");
  const std::vector<TFavourite> favourites = {
      MakeFavourite("verses", Cp(u"Стих|строка"), "header", "2024-01-02"),
      MakeFavourite("about", Cp(u"<b>Жирно</b>|x"), "html", "2024-01-01"),
      MakeFavourite("toasts", Cp(u"Тост"), "", "2024-01-03"),
  };
  EXPECT_EQ(FavouritesAsFortunes(favourites), "Стих\nстрока\n%\n<b>Жирно</b>|x\n%\nТост\n");
}

}  // namespace
}  // namespace pestrel
