// Search over every base of the catalogue, the way the search of one base goes: each base's
// stored items in stored order, the bases in the catalogue's order (the order of the list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bases/catalogue.h"
#include "bases/items.h"
#include "bases/load_error.h"
#include "platform/services.h"
#include "viewer/matches.h"
#include "viewer/search.h"
#include "viewer/state.h"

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

// One base's part of the window's list of matches across every base: the base (its catalogue
// index and name) and its matches as the list of one open base gives them.
struct TBaseListedMatches {
  int32_t BaseIndex = 0;
  std::u16string Name;
  std::vector<TListedMatch> Matches;
};

// "Найти во всех базах": asks for a word as "Найти" does and makes it the search's, from
// the start, so that "Найти далее" goes on within a base opened from the list. Nothing when
// the dialog was cancelled; otherwise each base with a match in the list's order, its
// matches in stored order with their snippets (each base's own way of showing its items,
// the settings' "ё = е" and filter mode); empty when nothing matched. A base that cannot be
// read is passed over.
std::optional<std::vector<TBaseListedMatches>> FindInAllBases(TProgramState& state,
                                                              ISearchPrompt& prompt);

// The line above that list: "Найдено: 12 в 3 базах" ("в 1 базе", "в 21 базе").
std::u16string AllBasesCountText(size_t matches, size_t bases);

}  // namespace pestrel
