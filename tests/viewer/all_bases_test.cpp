// The search over every base of the catalogue, which the terminal's psl search and the
// window's search of all bases share: grouped by base in the catalogue's order, each base's
// matches in stored order, as the search of one open base finds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bases/catalogue.h"
#include "platform/memory.h"
#include "tests/bases/fixtures.h"
#include "tests/support/cp1251.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "text/cp1251.h"
#include "viewer/all_bases.h"
#include "viewer/search.h"
#include "viewer/state.h"

namespace pestrel {
namespace {

using testing::Cp;
using testing::MakeRecord;
using testing::TTempDir;
using testing::WriteFile;

// A listed match as "index: snippet" with the mark in brackets.
std::string Listed(const TListedMatch& match) {
  std::u16string text = match.Snippet;
  text.insert(match.MarkBegin + match.MarkLength, u"]");
  text.insert(match.MarkBegin, u"[");
  return std::to_string(match.Index) + ": " + EncodeUtf8(text);
}

// Base index and item indexes of each base that matched.
using TGroups = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

TGroups Groups(const TAllBasesMatches& matches) {
  TGroups groups;
  for (const TBaseMatches& base : matches.Bases) {
    // The items held are the base's own: each match is one of them.
    for (const int32_t item : base.Matches) {
      EXPECT_LT(static_cast<size_t>(item), base.Items.size());
    }
    groups.emplace_back(base.BaseIndex, base.Matches);
  }
  return groups;
}

class AllBasesSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Listed in the order of the file names: anec, broken, games, toasts.
    WriteFile(
        dir_ / "1.psl",
        MakeRecord("anec", "A", {Cp(u"Ёлка в казарме"), Cp(u"Про сержанта"), Cp(u"Снова ёлка")}));
    std::string broken = MakeRecord("broken", "B", {Cp(u"Ёлка в сломанной")});
    for (size_t i = broken.size() - 6; i < broken.size(); ++i) broken[i] = '\xFF';
    WriteFile(dir_ / "2.psl", broken);
    WriteFile(dir_ / "3.psl", MakeRecord("games", "G", {Cp(u"Игра без неё")}));
    WriteFile(dir_ / "4.psl", MakeRecord("toasts", "T", {Cp(u"За ёлку!"), Cp(u"За елку")}));
    TBasePlaces places;
    places.UserFolder = dir_ / "";
    ASSERT_TRUE(FindBases(places, catalogue_));
    ASSERT_EQ(catalogue_.Bases.size(), 4u);
  }

  TAllBasesMatches Search(std::u16string_view word, TMatchesWanted wanted, bool yo = false,
                          int32_t only = -1) {
    return SearchAllBases(catalogue_, TSearchMatcher(MakeSearchPattern(word), SearchFold(yo)),
                          wanted, only);
  }

  TTempDir dir_;
  TCatalogue catalogue_;
};

TEST_F(AllBasesSearch, GroupsEveryMatchByBaseInTheCatalogueOrder) {
  struct Row {
    const char* Name;
    std::u16string Word;
    TMatchesWanted Wanted;
    bool Yo;
    int32_t Only;
    TGroups Expected;
    size_t Count;
    bool BrokenSearched;
  };
  const std::vector<Row> rows = {
      {"every", u"ёлк", TMatchesWanted::kEvery, false, -1, {{0, {0, 2}}, {3, {0}}}, 3, true},
      {"yo as ye", u"ЕЛК", TMatchesWanted::kEvery, true, -1, {{0, {0, 2}}, {3, {0, 1}}}, 4, true},
      {"ye is not yo", u"елк", TMatchesWanted::kEvery, false, -1, {{3, {1}}}, 1, true},
      {"first only", u"ёлк", TMatchesWanted::kFirst, false, -1, {{0, {0}}}, 1, false},
      {"first of a later base", u"неё", TMatchesWanted::kFirst, false, -1, {{2, {0}}}, 1, true},
      {"wildcards", u"за*!", TMatchesWanted::kEvery, false, -1, {{3, {0}}}, 1, true},
      {"one base", u"ёлк", TMatchesWanted::kEvery, false, 3, {{3, {0}}}, 1, false},
      {"nothing", u"генерал", TMatchesWanted::kEvery, false, -1, {}, 0, true},
      {"empty word", u"", TMatchesWanted::kEvery, false, -1, {}, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const TAllBasesMatches matches = Search(row.Word, row.Wanted, row.Yo, row.Only);
    EXPECT_EQ(Groups(matches), row.Expected);
    EXPECT_EQ(matches.MatchCount(), row.Count);
    // The damaged base is passed over with why, and the search goes on after it.
    if (row.BrokenSearched) {
      ASSERT_EQ(matches.Unsearched.size(), 1u);
      EXPECT_EQ(matches.Unsearched[0].BaseIndex, 1);
      EXPECT_EQ(matches.Unsearched[0].Error, TLoadError::kDamaged);
    } else {
      EXPECT_TRUE(matches.Unsearched.empty());
    }
  }
}

// The window's list: the dialog's word becomes the search's, and each base with a match comes
// with its name and its snippets, as the list of one base gives them.
TEST_F(AllBasesSearch, TheWindowsListGroupsSnippetsUnderTheBasesNames) {
  TProgramState state;
  state.Catalogue = catalogue_;
  state.Search = {Cp(u"ПРО"), 2};
  TMemorySearchPrompt prompt;
  prompt.Cancel();
  EXPECT_FALSE(FindInAllBases(state, prompt));
  EXPECT_EQ(state.Search.SearchPattern, Cp(u"ПРО"));
  EXPECT_EQ(state.Search.SearchStart, 2);

  prompt.Answer(u"ёлк");
  const auto list = FindInAllBases(state, prompt);
  ASSERT_TRUE(list);
  EXPECT_EQ(state.Search.SearchPattern, Cp(u"ЁЛК"));
  EXPECT_EQ(state.Search.SearchStart, 0);
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (const TBaseListedMatches& base : *list) {
    std::vector<std::string> lines;
    for (const TListedMatch& match : base.Matches) lines.push_back(Listed(match));
    groups.emplace_back(std::to_string(base.BaseIndex) + " " + EncodeUtf8(base.Name), lines);
  }
  EXPECT_EQ(groups,
            (std::vector<std::pair<std::string, std::vector<std::string>>>{
                {"0 A", {"0: [Ёлк]а в казарме", "2: Снова [ёлк]а"}}, {"3 T", {"0: За [ёлк]у!"}}}));

  // The settings' options apply as in one base.
  state.Settings.YoAsYe = true;
  prompt.Answer(u"елку");
  const auto yo = FindInAllBases(state, prompt);
  ASSERT_TRUE(yo);
  ASSERT_EQ(yo->size(), 1u);
  EXPECT_EQ(yo->front().Matches.size(), 2u);

  prompt.Answer(u"генерал");
  const auto none = FindInAllBases(state, prompt);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(AllBasesCount, SaysHowManyMatchesInHowManyBases) {
  const struct {
    size_t Matches;
    size_t Bases;
    const char16_t* Text;
  } rows[] = {
      {1, 1, u"Найдено: 1 в 1 базе"},          {5, 2, u"Найдено: 5 в 2 базах"},
      {11, 11, u"Найдено: 11 в 11 базах"},     {12345, 21, u"Найдено: 12 345 в 21 базе"},
      {300, 111, u"Найдено: 300 в 111 базах"}, {40, 5, u"Найдено: 40 в 5 базах"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(EncodeUtf8(AllBasesCountText(row.Matches, row.Bases)), EncodeUtf8(row.Text))
        << row.Matches << " " << row.Bases;
  }
}

}  // namespace
}  // namespace pestrel
