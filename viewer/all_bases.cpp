#include "viewer/all_bases.h"

#include <algorithm>
#include <cstdint>

#include "bases/body.h"
#include "bases/header.h"
#include "bases/record.h"
#include "render/info_page.h"
#include "text/cp1251.h"

namespace pestrel {

size_t TAllBasesMatches::MatchCount() const {
  size_t count = 0;
  for (const TBaseMatches& base : Bases) count += base.Matches.size();
  return count;
}

TAllBasesMatches SearchAllBases(const TCatalogue& catalogue, const TSearchMatcher& matcher,
                                TMatchesWanted wanted, int32_t only_base) {
  TAllBasesMatches result;
  const auto count = static_cast<int32_t>(catalogue.Bases.size());
  for (int32_t index = 0; index < count; ++index) {
    if (only_base >= 0 && index != only_base) continue;
    TBaseMatches base;
    base.BaseIndex = index;
    TLoadError error = TLoadError::kNone;
    if (!LoadBaseItems(catalogue, index, base.Items, &error)) {
      result.Unsearched.push_back({index, error});
      continue;
    }
    for (int32_t i = FindMatch(base.Items, matcher, 0); i >= 0;
         i = wanted == TMatchesWanted::kEvery ? FindMatch(base.Items, matcher, i + 1) : -1) {
      base.Matches.push_back(i);
    }
    if (base.Matches.empty()) continue;
    result.Bases.push_back(std::move(base));
    if (wanted == TMatchesWanted::kFirst) break;
  }
  return result;
}

std::optional<std::vector<TBaseListedMatches>> FindInAllBases(TProgramState& state,
                                                              ISearchPrompt& prompt) {
  const std::optional<std::u16string> word = prompt.Run();
  if (!word) return std::nullopt;
  state.Search.SearchStart = 0;
  state.Search.SearchPattern = MakeSearchPattern(*word);
  const TSearchMatcher matcher(state.Search.SearchPattern, SearchFold(state.Settings.YoAsYe));
  TAllBasesMatches found = SearchAllBases(state.Catalogue, matcher, TMatchesWanted::kEvery);
  std::vector<TBaseListedMatches> list;
  list.reserve(found.Bases.size());
  for (const TBaseMatches& base : found.Bases) {
    const std::string options = HeaderValue(state.Catalogue, base.BaseIndex, "options");
    const TItemMode mode{HasOption(options, "html"), HasOption(options, "header")};
    TBaseListedMatches listed;
    listed.BaseIndex = base.BaseIndex;
    listed.Name = DecodeCp1251(state.Catalogue.Bases[static_cast<size_t>(base.BaseIndex)].Name);
    for (const int32_t index : base.Matches) {
      const std::string_view item = base.Items[static_cast<size_t>(index)];
      const std::optional<TMatchSpan> span = matcher.FirstMatch(item);
      if (!span) continue;
      listed.Matches.push_back(MakeSnippet(item, *span, mode, state.Settings.AntiMat));
      listed.Matches.back().Index = index;
    }
    list.push_back(std::move(listed));
  }
  return list;
}

std::u16string AllBasesCountText(size_t matches, size_t bases) {
  const auto number = [](size_t n) {
    return FormatGroupedNumber(static_cast<int32_t>(std::min<size_t>(n, INT32_MAX)));
  };
  const bool one = bases % 10 == 1 && bases % 100 != 11;
  return u"Найдено: " + number(matches) + u" в " + number(bases) + (one ? u" базе" : u" базах");
}

}  // namespace pestrel
