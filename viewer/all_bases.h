// Search over every base of the catalogue, the way the search of one base goes: each base's
// stored items in stored order, the bases in the catalogue's order (the order of the list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bases/catalogue.h"
#include "bases/items.h"
#include "bases/load_error.h"
#include "viewer/search.h"

namespace pestrel {

// The matches of one base: its catalogue index, its items as loaded (to show a match, or to
// cut a snippet around it) and the indexes of the matching ones, in stored order.
struct TBaseMatches {
  int32_t BaseIndex = 0;
  TItemList Items;
  std::vector<int32_t> Matches;
};

// A base that could not be opened for the search, and why; the search goes on without it.
struct TUnsearchedBase {
  int32_t BaseIndex = 0;
  TLoadError Error = TLoadError::kNone;
};

struct TAllBasesMatches {
  std::vector<TBaseMatches> Bases;  // those with at least one match, in catalogue order
  std::vector<TUnsearchedBase> Unsearched;
  size_t MatchCount() const;
};

enum class TMatchesWanted {
  kFirst,  // the first match only: that of the first base in the catalogue's order holding one
  kEvery,
};

// Searches every base of `catalogue` with `matcher`, or only the base at `only_base` when it
// is not negative. Each base is loaded as opening it would load it; a base is held in the
// result only while it has a match.
TAllBasesMatches SearchAllBases(const TCatalogue& catalogue, const TSearchMatcher& matcher,
                                TMatchesWanted wanted, int32_t only_base = -1);

}  // namespace pestrel
