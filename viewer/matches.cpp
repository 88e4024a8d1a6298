#include "viewer/matches.h"

#include <algorithm>

#include "render/obscene.h"
#include "render/render.h"
#include "text/cp1251.h"
#include "text/html_text.h"
#include "viewer/search.h"
#include "viewer/viewer.h"

namespace pestrel {

namespace {

constexpr char16_t kEllipsis = u'\u2026';
constexpr std::u16string_view kLineBreak = u" / ";
// How far a cut may move to fall between two words instead of inside one.
constexpr size_t kWordSlack = 12;

// What the page of an item text shows, as plain text (the text is masked already when the
// filter asks for it).
std::u16string ShownText(std::u16string_view text, TItemMode mode) {
  return HtmlToText(ItemPageContent(text, mode.Html, mode.Header, 0));
}

size_t CommonPrefix(std::u16string_view a, std::u16string_view b) {
  const size_t most = std::min(a.size(), b.size());
  size_t n = 0;
  while (n < most && a[n] == b[n]) ++n;
  return n;
}

struct TMarkedChar {
  char16_t Char;
  bool Marked;  // part of the match
  bool Anchor;  // where the match begins, also when it shows no character
};

bool IsBreak(char16_t c) {
  return c == u'\r' || c == u'\n';
}

// The shown text on one line: every run of line breaks, with the blanks around them, becomes
// " / "; runs at the start and at the end go. The marks go along with the characters; the
// anchor of a dropped run moves on to the next character (past the end: none has it).
std::vector<TMarkedChar> OneLine(const std::vector<TMarkedChar>& text) {
  std::vector<TMarkedChar> line;
  line.reserve(text.size());
  bool carried_anchor = false;
  for (size_t i = 0; i < text.size();) {
    if (!IsBreak(text[i].Char) && text[i].Char != u' ') {
      line.push_back(text[i]);
      line.back().Anchor = line.back().Anchor || carried_anchor;
      carried_anchor = false;
      ++i;
      continue;
    }
    size_t end = i;
    bool has_break = false;
    bool marked = false;
    bool anchor = carried_anchor;
    while (end < text.size() && (IsBreak(text[end].Char) || text[end].Char == u' ')) {
      has_break = has_break || IsBreak(text[end].Char);
      marked = marked || text[end].Marked;
      anchor = anchor || text[end].Anchor;
      ++end;
    }
    if (!has_break) {
      for (size_t k = i; k < end; ++k) {
        line.push_back({u' ', text[k].Marked, text[k].Anchor || (k == i && carried_anchor)});
      }
      carried_anchor = false;
    } else if (line.empty() || end == text.size()) {
      carried_anchor = anchor;  // leading or trailing breaks show nothing
    } else {
      for (size_t k = 0; k < kLineBreak.size(); ++k) {
        line.push_back({kLineBreak[k], marked, anchor && k == 0});
      }
      carried_anchor = false;
    }
    i = end;
  }
  return line;
}

}  // namespace

std::optional<std::u16string> FoundText(std::string_view item, TItemMode mode, int32_t antimat,
                                        const TSearchMatcher& matcher) {
  std::u16string text = DecodeCp1251(item);
  if (antimat == 1) MaskObsceneWords(text);
  const std::u16string shown = ShownText(text, mode);
  // The search compares code page bytes: the shown text as such, one byte for each UTF-16
  // unit, so that places carry over; a character the code page lacks matches no pattern byte.
  std::string bytes(shown.size(), '\x1A');
  for (size_t i = 0; i < shown.size(); ++i) {
    unsigned char byte = 0;
    if (UnicodeToCp1251(shown[i], byte) && byte != 0) bytes[i] = static_cast<char>(byte);
  }
  const std::optional<TMatchSpan> span = matcher.FirstMatch(bytes);
  if (!span) return std::nullopt;
  std::u16string_view match = std::u16string_view(shown).substr(span->Begin, span->Length);
  // A page shows a line break as the end of a line, not as a character to find.
  match = match.substr(0, match.find_first_of(u"\r\n"));
  if (match.empty()) return std::nullopt;
  return std::u16string(match);
}

TListedMatch MakeSnippet(std::string_view item, TMatchSpan span, TItemMode mode, int32_t antimat) {
  std::u16string text = DecodeCp1251(item);
  // The filter keeps the text's length, so the span still points at the same characters.
  if (antimat == 1) MaskObsceneWords(text);
  const size_t begin = std::min(span.Begin, text.size());
  const size_t end = std::min(begin + span.Length, text.size());
  const std::u16string_view whole(text);

  // HtmlToText reads its input once from the start, so a prefix of the item shows as the
  // same text up to where the prefix ends, apart from a tag or a reference the cut runs
  // through: the part both share places the match.
  const std::u16string shown = ShownText(whole, mode);
  const size_t shown_begin = CommonPrefix(ShownText(whole.substr(0, begin), mode), shown);
  const size_t shown_end =
      std::max(shown_begin, CommonPrefix(ShownText(whole.substr(0, end), mode), shown));

  std::vector<TMarkedChar> marked(shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    marked[i] = {shown[i], i >= shown_begin && i < shown_end, i == shown_begin};
  }
  const std::vector<TMarkedChar> line = OneLine(marked);

  // The match in the line: its marked characters, or the empty place of its anchor.
  size_t mark_begin = line.size();
  size_t mark_end = line.size();
  bool any_marked = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i].Marked) {
      if (!any_marked) mark_begin = i;
      any_marked = true;
      mark_end = i + 1;
    } else if (line[i].Anchor && !any_marked) {
      mark_begin = mark_end = i;
    }
  }

  // The window around it: the context on either side, a long match cut after its start.
  const size_t shown_mark_end = std::min(mark_end, mark_begin + kSnippetMaxMark);
  size_t from = mark_begin > kSnippetContext ? mark_begin - kSnippetContext : 0;
  size_t to = shown_mark_end < mark_end ? shown_mark_end
                                        : std::min(line.size(), mark_end + kSnippetContext);
  if (from > 0) {
    for (size_t k = from; k < std::min(from + kWordSlack, mark_begin); ++k) {
      if (line[k].Char == u' ') {
        from = k + 1;
        break;
      }
    }
    while (from < mark_begin && line[from].Char == u' ') ++from;
  }
  if (to < line.size() && to > shown_mark_end) {
    for (size_t k = to; k > std::max(to - std::min(to, kWordSlack), shown_mark_end); --k) {
      if (line[k - 1].Char == u' ') {
        to = k - 1;
        break;
      }
    }
    while (to > shown_mark_end && line[to - 1].Char == u' ') --to;
  }

  TListedMatch listed;
  if (from > 0) listed.Snippet.push_back(kEllipsis);
  listed.MarkBegin = listed.Snippet.size() + (mark_begin - from);
  listed.MarkLength = shown_mark_end - mark_begin;
  for (size_t i = from; i < to; ++i) listed.Snippet.push_back(line[i].Char);
  if (to < line.size()) listed.Snippet.push_back(kEllipsis);
  return listed;
}

std::vector<TListedMatch> ListMatches(const TReadingState& reading, TItemMode base_mode,
                                      std::string_view pattern, const TByteFold& fold,
                                      int32_t antimat) {
  const TSearchMatcher matcher(pattern, fold);
  std::vector<TListedMatch> list;
  for (size_t i = 0; i < reading.Items.size(); ++i) {
    const std::string_view item = reading.Items[i];
    const std::optional<TMatchSpan> span = matcher.FirstMatch(item);
    if (!span) continue;
    list.push_back(MakeSnippet(item, *span, reading.ItemMode(i, base_mode), antimat));
    list.back().Index = static_cast<int32_t>(i);
  }
  return list;
}

std::vector<TListedMatch> ListMatches(const TProgramState& state, const TReadingState& reading) {
  return ListMatches(reading, {state.Page.HtmlMode, state.Page.HeaderMode},
                     state.Search.SearchPattern, SearchFold(state.Settings.YoAsYe),
                     state.Settings.AntiMat);
}

std::optional<std::vector<TListedMatch>> FindAllItems(TProgramState& state,
                                                      const TReadingState& reading,
                                                      ISearchPrompt& prompt) {
  const std::optional<std::u16string> word = prompt.Run();
  if (!word) return std::nullopt;
  state.Search.SearchStart = 0;
  state.Search.SearchPattern = MakeSearchPattern(*word);
  return ListMatches(state, reading);
}

void ShowListedMatch(TViewerLogic& logic, TSearchState& search, int32_t index) {
  search.SearchStart = index + 1;
  logic.ShowFound(index);
}

}  // namespace pestrel
