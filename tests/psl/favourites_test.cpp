// psl favourites: the reader's favourites as fortune text that strfile and psl import-fortune
// take, and as JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bases/body.h"
#include "tests/psl/psl_test_support.h"
#include "text/cp1251.h"
#include "tools/psl/support.h"
#include "viewer/favourites.h"

namespace pestrel {
namespace {

using psltest::Psl;
using psltest::ToCp1251;

class PslFavouritesTest : public ::testing::Test {
 protected:
  PslFavouritesTest() : home_("XDG_DATA_HOME", dir_ / "data") {}

  std::string FavouritesPath() const { return dir_ / "data/pestrel/favourites.tsv"; }

  // The file as the reader writes it.
  void Keep(const std::vector<TFavourite>& kept) {
    TFavourites favourites;
    for (const TFavourite& favourite : kept) ASSERT_TRUE(favourites.Add(favourite));
    std::string error;
    ASSERT_TRUE(favourites.Save(FavouritesPath(), error)) << error;
  }

  static TFavourite Favourite(const std::string& base, const std::string& text_utf8,
                              const std::string& options) {
    return MakeFavourite(ToCp1251(base), ToCp1251(text_utf8), options, "2024-02-23");
  }

  // The items of the base that import-fortune makes of `fortunes`, in UTF-8.
  std::vector<std::string> Imported(const std::string& fortunes, const std::string& options) {
    const std::string text = dir_ / "favourites.txt";
    const std::string base = dir_ / "favourites.psl";
    psltest::WriteFile(text, fortunes);
    const auto run = Psl({"import-fortune", text, "--id", "favourites", "--name", "Избранное",
                          "--options", options, "-o", base});
    EXPECT_EQ(run.Code, 0) << run.Err;
    const TCatalogue catalogue = ReadAllRecords(base);
    TItemList items;
    EXPECT_TRUE(LoadBaseItems(catalogue, 0, items));
    std::vector<std::string> texts;
    for (const std::string_view item : items) texts.push_back(Cp1251ToUtf8(item));
    return texts;
  }

  psltest::TTempDir dir_;
  psltest::TEnvironment home_;
};

// What psl favourites prints, packed again by psl import-fortune, gives the same items, in
// the order they were added; an HTML favourite, whose "|" means nothing, keeps its "|".
TEST_F(PslFavouritesTest, TheExportReadBackByImportFortuneGivesTheSameItems) {
  const std::vector<std::string> texts = {
      "Тост за хозяек!",
      "Стих в три строки|вторая строка|третья",
      "Первая строка — заголовок|текст под ним",
      "С пустой строкой||между строфами",
      "Вот сука, а не комар!",
  };
  Keep({Favourite("23_toasts", texts[0], ""), Favourite("23_verses", texts[1], "header"),
        Favourite("23_games", texts[2], "header"), Favourite("23_verses", texts[3], "header"),
        Favourite("23_anec", texts[4], "obscene")});
  const auto run = Psl({"favourites"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out,
            "Тост за хозяек!\n%\nСтих в три строки\nвторая строка\nтретья\n%\n"
            "Первая строка — заголовок\nтекст под ним\n%\nС пустой строкой\n\nмежду строфами\n%\n"
            "Вот сука, а не комар!\n");
  EXPECT_EQ(Imported(run.Out, ""), texts);

  Keep({Favourite("23_about", "<p>Абзац|с чертой</p>", "html")});
  const auto html = Psl({"favourites"});
  EXPECT_EQ(html.Out, "<p>Абзац|с чертой</p>\n");
  EXPECT_EQ(Imported(html.Out, "html"), std::vector<std::string>{"<p>Абзац|с чертой</p>"});
}

// A line of an item that would read as the "%" between items gets a blank before it: the
// item stays one item, and only that line changes.
TEST_F(PslFavouritesTest, ALinePercentStaysInsideItsItem) {
  Keep({Favourite("a", "До|%|после", ""), Favourite("a", "Второй", "")});
  const auto run = Psl({"favourites"});
  EXPECT_EQ(run.Out, "До\n %\nпосле\n%\nВторой\n");
  EXPECT_EQ(Imported(run.Out, ""), (std::vector<std::string>{"До| %|после", "Второй"}));
}

// As cat does: the bytes for a pipe or a file, U+FFFD on a terminal; JSON escapes them.
TEST_F(PslFavouritesTest, ControlCharactersReachNoTerminal) {
  Keep({MakeFavourite("a", "x\x1b]0;owned\x07y", "", "2024-02-23")});
  EXPECT_EQ(Psl({"favourites"}).Out, "x\x1b]0;owned\x07y\n");
  EXPECT_EQ(psltest::PslOnTerminal({"favourites"}).Out, "x\xEF\xBF\xBD]0;owned\xEF\xBF\xBDy\n");
  EXPECT_NE(Psl({"favourites", "--json"}).Out.find("x\\u001b]0;owned\\u0007y"), std::string::npos);
}

TEST_F(PslFavouritesTest, JsonForScripts) {
  Keep({Favourite("23_verses", "Стих|строка \"в кавычках\"", "header obscene"),
        Favourite("23_about", "<b>Жирно</b>", "html")});
  const auto run = Psl({"favourites", "--json"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "[\n"
            "  {\"base\": \"23_verses\", \"text\": \"Стих|строка \\\"в кавычках\\\"\", \"added\": "
            "\"2024-02-23\", \"html\": false, \"header\": true, \"obscene\": true},\n"
            "  {\"base\": \"23_about\", \"text\": \"<b>Жирно</b>\", \"added\": \"2024-02-23\", "
            "\"html\": true, \"header\": false, \"obscene\": false}\n"
            "]\n");
}

TEST_F(PslFavouritesTest, NoFavouritesAndAFileThatCannotBeRead) {
  const auto none = Psl({"favourites"});
  EXPECT_EQ(none.Code, 0);
  EXPECT_EQ(none.Out, "");
  EXPECT_EQ(none.Err,
            "psl: " + FavouritesPath() + ": no favourites (the reader keeps them there)\n");
  EXPECT_EQ(Psl({"favourites", "--json"}).Out, "[]\n");

  // A folder where the file should be: said as the reader says it, and an error.
  std::filesystem::create_directories(FavouritesPath());
  const auto folder = Psl({"favourites"});
  EXPECT_EQ(folder.Code, 1);
  EXPECT_EQ(folder.Out, "");
  EXPECT_EQ(folder.Err, "psl: " + FavouritesPath() +
                            ": is not a regular file; it is not read, nor written over\n");

  EXPECT_EQ(Psl({"favourites", "x.psl"}).Err, "psl: favourites takes no FILE\n");
}

}  // namespace
}  // namespace pestrel
