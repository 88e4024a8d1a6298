// The search over every base of the catalogue, which the terminal's psl search and the
// window's search of all bases share: grouped by base in the catalogue's order, each base's
// matches in stored order, as the search of one open base finds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bases/catalogue.h"
#include "tests/bases/fixtures.h"
#include "tests/support/cp1251.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "viewer/all_bases.h"
#include "viewer/search.h"

namespace pestrel {
namespace {

using testing::Cp;
using testing::MakeRecord;
using testing::TTempDir;
using testing::WriteFile;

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

}  // namespace
}  // namespace pestrel
