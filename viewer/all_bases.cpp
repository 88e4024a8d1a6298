#include "viewer/all_bases.h"

#include "bases/body.h"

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

}  // namespace pestrel
