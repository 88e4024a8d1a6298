/*
 * Tests the favourites list end to end. Add, Remove, Toggle and Contains key each favourite by
 * base id and text together, and ItemTextHash hashes the stored cp1251 bytes. Save writes one
 * escaped tab-separated line per favourite, and Load reads it back, skipping and counting damaged
 * lines. FavouritesCatalogueEntry and FavouritesReadingState let the list be viewed as one more
 * base through TViewerLogic. The reading tests check that its pages match the pages of the bases
 * the items came from, and that they survive those bases changing or being deleted.
 */
#include "viewer/favourites.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bases/body.h"
#include "bases/header.h"
#include "bases/record.h"
#include "platform/memory.h"
#include "render/info_page.h"
#include "tests/bases/fixtures.h"
#include "tests/support/cp1251.h"
#include "tests/support/rows.h"
#include "text/cp1251.h"
#include "viewer/viewer.h"

namespace pestrel {
namespace {

using testing::Cp;
using testing::PrintTo;  // found by argument lookup for the rows below
namespace fs = std::filesystem;

using testing::ReadFile;
using testing::WriteFile;
using TTempFolder = testing::TTempDir;

// Collects the stored text of each favourite in the order Items() gives, so the checks below
// compare order as well as content.
std::vector<std::string> Texts(const TFavourites& favourites) {
  std::vector<std::string> texts;
  for (const TFavourite& favourite : favourites.Items()) texts.push_back(favourite.Text);
  return texts;
}

// Formats ItemTextHash the way the file's hash field holds it: 16 lowercase hex digits,
// zero-padded, so a hash of 0x1 becomes "0000000000000001". The 17-byte buffer fits the 16 digits
// and snprintf's terminator.
std::string HashField(const std::string& cp1251) {
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(ItemTextHash(cp1251)));
  return hash;
}

// Three known values fix the hash to FNV-1a over the bytes as given. The two case variants differ,
// so no case folding happens before hashing.
TEST(ViewerFavouritesTest, HashIsFnv1aOfTheStoredBytes) {
  EXPECT_EQ(ItemTextHash(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(ItemTextHash("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(ItemTextHash("foobar"), 0x85944171f73967e8ull);
  EXPECT_NE(ItemTextHash(Cp(u"Кот")), ItemTextHash(Cp(u"кот")));
}

TEST(ViewerFavouritesTest, AddRemoveAndContainsKeepTheOrderOfAdding) {
  TFavourites favourites;
  EXPECT_TRUE(favourites.Add(MakeFavourite("toasts", Cp(u"За дружбу!"), "", "2025-01-02")));
  EXPECT_TRUE(favourites.Add(MakeFavourite("jokes", Cp(u"Анекдот"), "obscene", "2025-01-03")));
  EXPECT_TRUE(favourites.Add(MakeFavourite("toasts", Cp(u"За хозяйку!"), "", "2025-01-04")));
  // The same text in another base is another favourite; the same one again is not added.
  EXPECT_TRUE(favourites.Add(MakeFavourite("jokes", Cp(u"За дружбу!"), "", "2025-01-05")));
  // A repeat of an existing pair is refused even with a later date, and the first entry keeps its
  // place and date.
  EXPECT_FALSE(favourites.Add(MakeFavourite("toasts", Cp(u"За дружбу!"), "", "2025-02-01")));
  // An empty text is never added.
  EXPECT_FALSE(favourites.Add(MakeFavourite("toasts", "", "", "2025-02-01")));
  EXPECT_EQ(Texts(favourites), (std::vector<std::string>{Cp(u"За дружбу!"), Cp(u"Анекдот"),
                                                         Cp(u"За хозяйку!"), Cp(u"За дружбу!")}));
  EXPECT_TRUE(favourites.Contains("toasts", Cp(u"За хозяйку!")));
  EXPECT_FALSE(favourites.Contains("jokes", Cp(u"За хозяйку!")));

  // Remove reports whether anything went. The second call finds nothing, and the same text under
  // "jokes" stays because both id and text must match.
  EXPECT_TRUE(favourites.Remove("toasts", Cp(u"За дружбу!")));
  EXPECT_FALSE(favourites.Remove("toasts", Cp(u"За дружбу!")));
  EXPECT_TRUE(favourites.Contains("jokes", Cp(u"За дружбу!")));
  EXPECT_EQ(Texts(favourites),
            (std::vector<std::string>{Cp(u"Анекдот"), Cp(u"За хозяйку!"), Cp(u"За дружбу!")}));

  // Toggle adds an absent favourite and returns true, and removes a present one and returns false.
  const TFavourite again = MakeFavourite("toasts", Cp(u"За дружбу!"), "", "2025-03-01");
  EXPECT_TRUE(favourites.Toggle(again));
  EXPECT_EQ(favourites.Items().back().Added, "2025-03-01");  // added anew goes last
  EXPECT_FALSE(favourites.Toggle(again));
  EXPECT_FALSE(favourites.Contains("toasts", Cp(u"За дружбу!")));
}

TEST(ViewerFavouritesTest, FileRoundTripKeepsEveryByteOfTextAndId) {
  TTempFolder folder;
  // Tabs, line feeds, backslashes, the line separator, escapes written as text, every
  // cp1251 byte above 0x7F.
  std::string all_high;
  // Every byte from 0x80 to 0xFF, so every high cp1251 byte must survive the file's text encoding.
  for (int b = 0x80; b <= 0xFF; ++b) all_high.push_back(static_cast<char>(b));
  // Besides tabs and a line feed, the second text holds literal backslash-t and backslash-n pairs
  // that must not be read back as escapes.
  const std::vector<std::string> texts = {Cp(u"Первая|вторая\tпосле табуляции"), "a\\b\\tc\\n\nd",
                                          all_high, Cp(u"<b>жирный</b>")};
  TFavourites favourites;
  favourites.Add(MakeFavourite("base_1", texts[0], "header", "2024-12-31"));
  // The id also holds a tab and a trailing backslash, so ids are escaped the same way as texts.
  favourites.Add(MakeFavourite("odd\tid\\", texts[1], "", "2025-01-01"));
  favourites.Add(MakeFavourite(Cp(u"база"), texts[2], "obscene header", "2025-01-02"));
  favourites.Add(MakeFavourite("html_base", texts[3], "HTML, obscene", "2025-01-03"));
  const std::string path = folder / "favourites.tsv";
  std::string error;
  ASSERT_TRUE(favourites.Save(path, error)) << error;

  const std::string bytes = ReadFile(path);
  // The first line shows the field order: id, hash of the cp1251 bytes, text as UTF-8, date, then
  // options. The tab is written as backslash-t, and the pipe stays as it is.
  EXPECT_EQ(
      bytes.substr(0, bytes.find('\n') + 1),
      "base_1\t" + HashField(texts[0]) + "\tПервая|вторая\\tпосле табуляции\t2024-12-31\theader\n");
  // In the id, the tab becomes backslash-t and the backslash is doubled.
  EXPECT_NE(bytes.find("odd\\tid\\\\\t"), std::string::npos);
  // Each stored backslash is doubled first, so the literal backslash-t reads back as a backslash
  // and a t, never as a tab. The real line feed becomes backslash-n.
  EXPECT_NE(bytes.find("\ta\\\\b\\\\tc\\\\n\\nd\t"), std::string::npos);
  // The options given as "HTML, obscene" are written as lowercase words joined by a bare comma.
  EXPECT_NE(bytes.find("\thtml,obscene\n"), std::string::npos);

  TFavourites loaded;
  loaded.Load(path);
  EXPECT_EQ(loaded.SkippedLines(), 0u);
  ASSERT_EQ(loaded.Items().size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    const TFavourite& was = favourites.Items()[k];
    const TFavourite& is = loaded.Items()[k];
    EXPECT_EQ(is.BaseId, was.BaseId) << k;
    EXPECT_EQ(is.Text, was.Text) << k;
    EXPECT_EQ(is.Hash, ItemTextHash(was.Text)) << k;
    EXPECT_EQ(is.Added, was.Added) << k;
    // The three flags come from the options string passed to MakeFavourite and must come back
    // unchanged.
    EXPECT_EQ(std::tuple(is.Html, is.Header, is.Obscene),
              std::tuple(was.Html, was.Header, was.Obscene))
        << k;
  }
  EXPECT_TRUE(loaded.Items()[3].Html);
  // "obscene header" sets both flags, showing that option words may be separated by a space.
  EXPECT_TRUE(loaded.Items()[2].Obscene && loaded.Items()[2].Header);
}

TEST(ViewerFavouritesTest, SaveMakesPrivateFoldersAndLeavesNoTemporaryFile) {
  TTempFolder folder;
  const std::string path = folder / "data/pestrel/favourites.tsv";
  TFavourites favourites;
  favourites.Add(MakeFavourite("toasts", Cp(u"За дружбу!"), "", "2025-01-02"));
  std::string error;
  ASSERT_TRUE(favourites.Save(path, error)) << error;
  struct stat info {};
  // Save created both missing folders. Only the permission bits are compared: owner-only access.
  ASSERT_EQ(::stat((folder / "data/pestrel").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A second save over the existing file still leaves the folder holding only the target file.
  ASSERT_TRUE(favourites.Save(path, error)) << error;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder / "data/pestrel")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"favourites.tsv"}));

  // A file where the folder should be: the save fails and says why.
  WriteFile(folder / "blocked", "");
  // A plain file stands where a folder must be created, so Save returns false and its error text
  // names the offending path.
  EXPECT_FALSE(favourites.Save(folder / "blocked/favourites.tsv", error));
  EXPECT_NE(error.find("blocked"), std::string::npos) << error;

  TFavourites missing;
  // A missing file is not damage: it loads as an empty list with no skipped lines.
  missing.Load(folder / "none.tsv");
  EXPECT_TRUE(missing.Items().empty());
  EXPECT_EQ(missing.SkippedLines(), 0u);
}

// One case: Name labels the test, Line is placed between two good lines, and Kept says whether
// Load should accept it.
struct TLineRow {
  const char* Name;
  std::string Line;
  bool Kept;
};

class FavouritesLineTest : public ::testing::TestWithParam<TLineRow> {};

// A line of the file; the hash is that of `hash_of` (UTF-8), which is the text field
// unescaped when the line is well formed.
std::string Line(const std::string& id, const std::string& text_field, const std::string& date,
                 const std::string& words, const std::string& hash_of) {
  // The hash field is computed from the cp1251 bytes of hash_of, as ItemTextHash sees stored text.
  // Passing a hash_of that differs from the unescaped text field makes a line whose hash does not
  // match.
  std::u16string text;
  DecodeUtf8(hash_of, text);
  return id + "\t" + HashField(Cp(text)) + "\t" + text_field + "\t" + date + "\t" + words;
}

// A damaged line among good ones is skipped; the good ones load, and the next save writes
// them alone.
TEST_P(FavouritesLineTest, DamagedLineIsSkippedAndTheFileRewrittenCleanly) {
  const TLineRow& row = GetParam();
  TTempFolder folder;
  const std::string path = folder / "favourites.tsv";
  // These text fields are UTF-8 as the file holds them. Load must turn them into the cp1251 that
  // the checks below compare against.
  const std::string first = Line("toasts", "За дружбу!", "2025-01-02", "", "За дружбу!");
  const std::string last = Line("jokes", "Анекдот", "2025-01-03", "obscene", "Анекдот");
  WriteFile(path, first + "\n" + row.Line + "\n" + last + "\n");
  TFavourites favourites;
  favourites.Load(path);
  // Accepting the middle line gives three items. Rejecting it gives two and one skipped line.
  EXPECT_EQ(favourites.Items().size(), row.Kept ? 3u : 2u);
  EXPECT_EQ(favourites.SkippedLines(), row.Kept ? 0u : 1u);
  EXPECT_EQ(favourites.Items().front().Text, Cp(u"За дружбу!"));
  EXPECT_EQ(favourites.Items().back().Text, Cp(u"Анекдот"));
  // The damaged line disturbs neither neighbour: the last line still carries its obscene flag.
  EXPECT_TRUE(favourites.Items().back().Obscene);
  std::string error;
  // Save writes only the loaded items, so a skipped line is gone from the rewritten file, which is
  // then the two good lines byte for byte.
  ASSERT_TRUE(favourites.Save(path, error)) << error;
  TFavourites reloaded;
  reloaded.Load(path);
  EXPECT_EQ(reloaded.Items().size(), favourites.Items().size());
  EXPECT_EQ(reloaded.SkippedLines(), 0u);
  if (!row.Kept) {
    EXPECT_EQ(ReadFile(path), first + "\n" + last + "\n");
  }
}

// Rows name their cases through TRowName. An unknown option word and a trailing CR are tolerated.
// A line is rejected when it has other than five fields, a hash that is not 16 hex digits, or a
// hash that does not match the text. It is also rejected for an unknown escape, a lone trailing
// backslash, bytes that are not UTF-8, a character cp1251 lacks, an empty text, or a CR even when
// escaped. A date not in year-month-day form, month 13, or a repeat of the first line's id and
// text rejects it too.
INSTANTIATE_TEST_SUITE_P(
    ViewerRows, FavouritesLineTest,
    ::testing::Values(
        TLineRow{"WellFormed", Line("x", "Кот", "2025-01-01", "html", "Кот"), true},
        TLineRow{"UnknownOptionWordIgnored", Line("x", "Кот", "2025-01-01", "html,sparkles", "Кот"),
                 true},
        TLineRow{"CrLfLineEnd", Line("x", "Кот", "2025-01-01", "", "Кот") + "\r", true},
        TLineRow{"FourFields", "x\t0000000000000000\tКот\t2025-01-01", false},
        TLineRow{"SixFields", Line("x", "Кот", "2025-01-01", "", "Кот") + "\tmore", false},
        TLineRow{"HashNotHex", "x\t00000000000000zz\tКот\t2025-01-01\t", false},
        TLineRow{"HashTooShort", "x\t0abc\tКот\t2025-01-01\t", false},
        TLineRow{"TextCutAfterItsHash", Line("x", "Ко", "2025-01-01", "", "Кот"), false},
        TLineRow{"UnknownEscape", Line("x", "К\\qот", "2025-01-01", "", "Кqот"), false},
        TLineRow{"BackslashAtTheEnd", Line("x\\", "Кот", "2025-01-01", "", "Кот"), false},
        TLineRow{"NotUtf8", Line("x", "\xCA\xEE\xF2", "2025-01-01", "", "Кот"), false},
        TLineRow{"NotInCp1251", Line("x", "К\xE2\x98\x83т", "2025-01-01", "", "Кт"), false},
        TLineRow{"EmptyText", Line("x", "", "2025-01-01", "", ""), false},
        TLineRow{"CarriageReturnInText", Line("x", "К\\rот", "2025-01-01", "", "К\rот"), false},
        TLineRow{"DateInBaseHeaderStyle", Line("x", "Кот", "01.01.2025", "", "Кот"), false},
        TLineRow{"MonthThirteen", Line("x", "Кот", "2025-13-01", "", "Кот"), false},
        TLineRow{"RepeatedFavourite", Line("toasts", "За дружбу!", "2025-05-05", "", "За дружбу!"),
                 false}),
    testing::TRowName());

// --- The favourites as a base ---------------------------------------------------------------

TEST(ViewerFavouritesBaseTest, CatalogueEntryNamesThemAndCountsThem) {
  TFavourites favourites;
  favourites.Add(MakeFavourite("toasts", Cp(u"Тост"), "", "2025-03-09"));
  favourites.Add(MakeFavourite("jokes", Cp(u"Шутка"), "", "2025-11-20"));
  favourites.Add(MakeFavourite("verses", Cp(u"Стих"), "header", "2025-06-01"));
  TCatalogue catalogue;
  // The entry is built from the items alone, with no base file behind it.
  catalogue.Bases.push_back(FavouritesCatalogueEntry(favourites.Items()));
  const TOneBase& entry = catalogue.Bases[0];
  EXPECT_EQ(entry.Id, kFavouritesBaseId);
  EXPECT_EQ(entry.Name, Cp(u"Избранное"));
  EXPECT_EQ(HeaderValue(catalogue, 0, "name"), Cp(u"Избранное"));
  // Count is the number of items. The date is the latest Added date turned into day.month.year:
  // 2025-11-20 wins over 2025-06-01, although the latter was added after it.
  EXPECT_EQ(HeaderValue(catalogue, 0, "Count"), "3");
  EXPECT_EQ(HeaderValue(catalogue, 0, "date"), "20.11.2025");  // the last one added
  // No favourite here carries obscene, so neither does the entry.
  EXPECT_FALSE(HasOption(HeaderValue(catalogue, 0, "options"), "obscene"));
  // The info page is built from the entry as for any base, with its name as the heading and its
  // count in the list.
  const std::u16string page = BuildInfoPage(catalogue, 0);
  EXPECT_NE(page.find(u"<h3 align=center>Избранное</h3>"), std::u16string::npos)
      << EncodeUtf8(page);
  EXPECT_NE(page.find(u"<li>В базе 3 записи.</li>"), std::u16string::npos) << EncodeUtf8(page);
  EXPECT_NE(page.find(u"<li>База обновлена 20.11.2025</li>"), std::u16string::npos);

  // A base id read from any record ends at the line's CR, so it never equals the entry's.
  TCatalogue read;
  const std::string record =
      BuildRecord("id=" + std::string(kFavouritesBaseId) + "\r\nname=x\r\n", "item\r\n");
  TTempFolder folder;
  WriteFile(folder / "f.psl", record);
  ASSERT_TRUE(FindBases(folder / "program", read));
  EXPECT_NE(read.Bases[0].Id, kFavouritesBaseId);

  // One obscene favourite, here with the word capitalised, gives the whole entry the obscene
  // option. Its date of 2025-01-01 is earlier, so the entry's date stays 20.11.2025.
  favourites.Add(MakeFavourite("jokes", Cp(u"Грубая шутка"), "Obscene", "2025-01-01"));
  catalogue.Bases[0] = FavouritesCatalogueEntry(favourites.Items());
  EXPECT_TRUE(HasOption(HeaderValue(catalogue, 0, "options"), "obscene"));
  EXPECT_EQ(HeaderValue(catalogue, 0, "date"), "20.11.2025");
}

// A fixture with real base files, so that bases can change and go.
class ViewerFavouritesReadingTest : public ::testing::Test {
 protected:
  // Writes a base file named after its id, with id, name and options header lines and one cp1251
  // item per CRLF line.
  void WriteBase(const std::string& id, const std::string& options,
                 const std::vector<std::u16string>& items) {
    std::string body;
    for (const std::u16string& item : items) body += Cp(item) + "\r\n";
    WriteFile(folder_ / (id + ".psl"),
              BuildRecord("id=" + id + "\r\nname=" + id + "\r\noptions=" + options + "\r\n", body));
  }

  // FindBases' result is not checked here. The tests check the count of bases found instead.
  TCatalogue Discover() {
    TCatalogue catalogue;
    FindBases(folder_ / "program", catalogue);
    return catalogue;
  }

  // The page a viewer shows for item `index` of `reading` in `catalogue`, with the filter
  // mode given.
  std::u16string PageOf(TCatalogue catalogue, TReadingState reading, int32_t index,
                        int32_t antimat) {
    // The viewer writes its page to the memory harness, so the harness's page is what this item
    // would show.
    TProgramState state;
    state.Catalogue = std::move(catalogue);
    TMemoryServices harness;
    TViewerLogic viewer(state, harness.Services(), std::move(reading));
    viewer.Show();
    // The filter mode is set after Show and before ShowItem, so the item's page is drawn with it.
    state.Settings.AntiMat = antimat;
    viewer.ShowItem(index);
    EXPECT_EQ(viewer.ShownItem(), index);
    return harness.View.Page;
  }

  TTempFolder folder_;
  // A fixed seed keeps every LoadReadingState call here repeatable.
  TRandom random_{7};
};

TEST_F(ViewerFavouritesReadingTest, EachFavouriteShowsAsItsOwnBaseShowsIt) {
  // One base per option. The items hold a pipe and angle brackets, so heading splitting and markup
  // handling must match between the base and the favourites.
  WriteBase("plain", "obscene", {u"Эта сука | не <лает>", u"Второй"});
  WriteBase("html", "html", {u"<b>Жирный</b>|сука", u"x"});
  WriteBase("header", "header", {u"Заголовок|строка", u"y"});
  const TCatalogue catalogue = Discover();
  ASSERT_EQ(catalogue.Bases.size(), 3u);

  TFavourites favourites;
  std::vector<std::pair<int, int32_t>> origins;  // base index, item index
  for (size_t b = 0; b < catalogue.Bases.size(); ++b) {
    TReadingState reading;
    // Loading each base gives its first item exactly as stored, and that item becomes the
    // favourite with its base's options.
    ASSERT_TRUE(LoadReadingState(catalogue, static_cast<int>(b), random_, reading));
    favourites.Add(MakeFavourite(catalogue.Bases[b].Id, reading.Items[0],
                                 HeaderValue(catalogue, static_cast<int>(b), "options"),
                                 "2025-01-01"));
    origins.emplace_back(static_cast<int>(b), 0);
  }

  TCatalogue with_favourites = catalogue;
  with_favourites.Bases.push_back(FavouritesCatalogueEntry(favourites.Items()));
  const auto favourites_index = static_cast<int32_t>(with_favourites.Bases.size() - 1);
  // Under both filter modes, favourite k must render exactly as its own base renders item 0.
  for (int32_t antimat : {0, 1}) {
    for (size_t k = 0; k < origins.size(); ++k) {
      TReadingState own;
      ASSERT_TRUE(LoadReadingState(catalogue, origins[k].first, random_, own));
      const std::u16string expected = PageOf(catalogue, std::move(own), origins[k].second, antimat);
      EXPECT_EQ(
          PageOf(with_favourites, FavouritesReadingState(favourites.Items(), favourites_index),
                 static_cast<int32_t>(k), antimat),
          expected)
          << "favourite " << k << ", filter " << antimat;
    }
  }
}

TEST_F(ViewerFavouritesReadingTest, OpensAtTheFirstAndStepsInTheOrderAdded) {
  TFavourites favourites;
  for (const char16_t* text : {u"Первое", u"Второе", u"Третье", u"Четвёртое"}) {
    favourites.Add(MakeFavourite("toasts", Cp(text), "", "2025-01-01"));
  }
  TProgramState state;
  state.Catalogue.Bases.push_back(FavouritesCatalogueEntry(favourites.Items()));
  TMemoryServices harness;
  // Builds a fresh viewer over the favourites entry, which is base index 0 here.
  const auto open = [&] {
    return TViewerLogic(state, harness.Services(), FavouritesReadingState(favourites.Items(), 0));
  };
  TViewerLogic viewer = open();
  viewer.Show();
  // Show opens on the info page, with no item shown, and the page counts four records.
  EXPECT_EQ(viewer.ShownItem(), -1);
  EXPECT_NE(state.Page.LastPage.find(u"В базе 4 записи."), std::u16string::npos);
  std::vector<std::u16string> shown;
  // Five steps over four items: they come in the order added, then wrap round to the first.
  for (int step = 0; step < 5; ++step) {
    viewer.NextItem();
    shown.push_back(state.Page.LastPage);
  }
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"Первое", u"Второе", u"Третье", u"Четвёртое",
                                                u"Первое"}));
  TViewerLogic again = open();
  again.Show();
  // From the info page, stepping back goes to the last favourite.
  again.PreviousItem();
  EXPECT_EQ(state.Page.LastPage, u"Четвёртое");
  // No filter choice is offered for this list, whose favourites carry no options.
  EXPECT_FALSE(again.FilterOffered());
}

TEST_F(ViewerFavouritesReadingTest, FavouriteOutlivesItsBaseChangingAndGoing) {
  WriteBase("toasts", "header", {u"За дружбу!|До дна", u"За хозяйку!", u"За гостей!"});
  TCatalogue catalogue = Discover();
  TReadingState reading;
  ASSERT_TRUE(LoadReadingState(catalogue, 0, random_, reading));
  TFavourites favourites;
  // Items 0 and 2 become favourites, both with the header option.
  favourites.Add(MakeFavourite("toasts", reading.Items[0], "header", "2025-01-01"));
  favourites.Add(MakeFavourite("toasts", reading.Items[2], "header", "2025-01-01"));
  const std::string path = folder_ / "favourites.tsv";
  std::string error;
  ASSERT_TRUE(favourites.Save(path, error)) << error;

  // Reordered and with one item rewritten: the untouched one is still recognised as a
  // favourite wherever it now stands; the rewritten one is a new item, and the favourite
  // keeps the old text.
  WriteBase("toasts", "header", {u"За гостей!", u"За дружбу! До дна!", u"За хозяйку!"});
  catalogue = Discover();
  ASSERT_TRUE(LoadReadingState(catalogue, 0, random_, reading));
  TFavourites loaded;
  loaded.Load(path);
  EXPECT_TRUE(loaded.Contains("toasts", reading.Items[0]));
  EXPECT_FALSE(loaded.Contains("toasts", reading.Items[1]));
  // The saved favourite keeps the old text, pipe and all, even though the base no longer holds it.
  EXPECT_EQ(loaded.Items()[0].Text, Cp(u"За дружбу!|До дна"));

  // Gone: the favourites still show their items, with the base's heading.
  fs::remove(folder_ / "toasts.psl");
  // The reading state is built from the loaded items alone, with the base file already deleted.
  TReadingState from_favourites = FavouritesReadingState(loaded.Items(), 0);
  TCatalogue only_favourites;
  only_favourites.Bases.push_back(FavouritesCatalogueEntry(loaded.Items()));
  // The header option stored with the favourite still splits the text at the pipe into heading and
  // body.
  EXPECT_EQ(PageOf(only_favourites, std::move(from_favourites), 0, 0),
            u"<html><body><h3 align=center>За дружбу!</h3>До дна</html></body>");
}

}  // namespace
}  // namespace pestrel
