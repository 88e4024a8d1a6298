// The list of every match: each item of the open base that the search finds, as a short
// piece of plain text around its first match, with the match marked for the window to bold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"
#include "text/mask.h"
#include "viewer/search.h"
#include "viewer/state.h"

namespace pestrel {

class TViewerLogic;

// Characters of context kept before and after the match, and of the match itself, in a
// snippet; the rest is cut off and an ellipsis stands for it.
inline constexpr size_t kSnippetContext = 40;
inline constexpr size_t kSnippetMaxMark = 80;

struct TListedMatch {
  int32_t Index = 0;  // into Items, in stored order
  // The text the item's page shows, on one line: its line breaks as " / ", cut with "…"
  // around the match.
  std::u16string Snippet;
  // The matched part inside the snippet. Empty where the match lies in markup the page
  // does not show (a tag of an HTML item); it then stands where the markup was.
  size_t MarkBegin = 0;
  size_t MarkLength = 0;
};

// The first match of `matcher` in the text the page of a stored item shows (masked when
// `antimat` is 1), up to its first line break: the search found the item, the page shows
// this. Being the first match, it is also the first place the page's text holds these very
// characters, which is how a page view finds it. Nothing when the page shows no match (the
// item matched only in markup, or in a word the filter masks).
std::optional<std::u16string> FoundText(std::string_view item, TItemMode mode, int32_t antimat,
                                        const TSearchMatcher& matcher);

// The snippet of one item around the bytes [span.Begin, span.Begin + span.Length) of its
// stored text: the item as its page shows it (masked when `antimat` is 1, then as plain text
// through HtmlToText), and the match mapped onto that text.
TListedMatch MakeSnippet(std::string_view item, TMatchSpan span, TItemMode mode, int32_t antimat);

// Every item matching the stored `pattern`, in stored order, compared as the search compares
// (`fold`). Items take `base_mode` unless the reading state gives each its own.
std::vector<TListedMatch> ListMatches(const TReadingState& reading, TItemMode base_mode,
                                      std::string_view pattern, const TByteFold& fold,
                                      int32_t antimat);

// The list for the open viewer: the search state's pattern, the settings' "ё = е" option
// and filter mode, the open base's flags.
std::vector<TListedMatch> ListMatches(const TProgramState& state, const TReadingState& reading);

// "Найти все": asks for a word as "Найти" does and starts the search over with it. Nothing
// when the dialog was cancelled; otherwise the list, empty when nothing matched (the window
// then says "Ничего не найдено.").
std::optional<std::vector<TListedMatch>> FindAllItems(TProgramState& state,
                                                      const TReadingState& reading,
                                                      ISearchPrompt& prompt);

// Shows the item of a listed match; "Найти далее" goes on after it.
void ShowListedMatch(TViewerLogic& logic, TSearchState& search, int32_t index);

}  // namespace pestrel
