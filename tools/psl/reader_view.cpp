// psl search and psl show: the reader's own search and pages, on the terminal.
#include <string>
#include <vector>

#include "bases/header.h"
#include "bases/messages.h"
#include "bases/record.h"
#include "platform/memory.h"
#include "render/info_page.h"
#include "render/render.h"
#include "text/cp1251.h"
#include "text/html_sanitize.h"
#include "tools/psl/psl.h"
#include "tools/psl/support.h"
#include "viewer/all_bases.h"
#include "viewer/search.h"
#include "viewer/viewer.h"

namespace pestrel {

namespace {

// psl search FILE PATTERN: one base of the file, as the reader's search of an open base.
int SearchFile(const TParsedArgs& parsed, const TSearchMatcher& matcher, std::ostream& out) {
  // Search has already made sure there are two positionals, so the first is FILE. RecordsOrError,
  // SelectBase and LoadItemsOrError throw TUserError rather than return an empty or bad result.
  const std::string& path = parsed.Positional[0];
  const TCatalogue catalogue = RecordsOrError(path);
  const int index = SelectBase(catalogue, path, parsed.Value("--id"));
  const TItemList items = LoadItemsOrError(catalogue, index, path);
  const bool all = parsed.HasFlag("--all");
  bool found = false;
  // FindMatch returns the next matching index from its start, or a negative value. Without --all
  // the step sets -1, so the loop ends after the first match. With matches at 3 and 7, --all
  // prints 3, searches on from 4 to find 7, then finds none from 8.
  for (int32_t i = FindMatch(items, matcher, 0); i >= 0;
       i = all ? FindMatch(items, matcher, i + 1) : -1) {
    // Items are stored in cp1251; they are printed in UTF-8 with their "|" kept, as the help text
    // promises.
    out << i << '\t' << ReplaceControlCharacters(Cp1251ToUtf8(items[static_cast<size_t>(i)]))
        << '\n';
    found = true;
  }
  return found ? 0 : 1;
}

// psl search PATTERN: every base the reader lists, in the order of its list; each match as
// ID<TAB>INDEX<TAB>TEXT.
int SearchReaderBases(const TParsedArgs& parsed, const TSearchMatcher& matcher, std::ostream& out,
                      std::ostream& err) {
  const TCatalogue catalogue = ReaderCatalogue();
  if (catalogue.Bases.empty()) {
    throw TUserError(Tr("no bases found (name base files, or install some: see psl(1))"));
  }
  int only = -1;
  // -1 means every base. The empty path makes SelectBase's message carry no file name.
  if (parsed.Value("--id")) only = SelectBase(catalogue, "", parsed.Value("--id"));
  const TAllBasesMatches matches = SearchAllBases(
      catalogue, matcher, parsed.HasFlag("--all") ? TMatchesWanted::kEvery : TMatchesWanted::kFirst,
      only);
  // A base of the reader's list that cannot be opened is only reported (given is false), and the
  // search goes on with the others.
  for (const TUnsearchedBase& unsearched : matches.Unsearched) {
    ReportUnopened(catalogue, unsearched.BaseIndex, unsearched.Error, /*given=*/false, err);
  }
  for (const TBaseMatches& base : matches.Bases) {
    // TabField keeps an id from breaking the tab-separated columns.
    const std::string id =
        TabField(Cp1251ToUtf8(catalogue.Bases[static_cast<size_t>(base.BaseIndex)].Id));
    for (const int32_t i : base.Matches) {
      out << id << '\t' << i << '\t'
          << ReplaceControlCharacters(Cp1251ToUtf8(base.Items[static_cast<size_t>(i)])) << '\n';
    }
  }
  return matches.Bases.empty() ? 1 : 0;
}

int Search(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  const TParsedArgs parsed = ParseArgs(args, {{"--id", true}, {"--all", false}, {"--yo", false}});
  if (parsed.Positional.empty() || parsed.Positional.size() > 2) {
    throw TUserError(Tr("search takes PATTERN, or FILE and PATTERN"));
  }
  // The pattern is always the last positional, with or without FILE; SearchWord checks its
  // encoding and length before MakeSearchPattern shapes it.
  const std::string pattern = MakeSearchPattern(SearchWord(parsed.Positional.back(), "PATTERN"));
  const TSearchMatcher matcher(pattern, SearchFold(parsed.HasFlag("--yo")));
  const int status = parsed.Positional.size() == 2 ? SearchFile(parsed, matcher, out)
                                                   : SearchReaderBases(parsed, matcher, out, err);
  // Both search paths report an empty result the same way, with exit code 1.
  if (status != 0) err << kNothingFound << '\n';
  return status;
}

int Show(const TCommandArgs& args, std::ostream& out) {
  const TParsedArgs parsed = ParseArgs(args, {{"--id", true},
                                              {"--night", false},
                                              {"--mask", false},
                                              {"--text", false},
                                              {"--safe", false}});
  if (parsed.Positional.size() != 2) throw TUserError(Tr("show takes FILE and INDEX (or info)"));
  if (parsed.HasFlag("--text") && parsed.HasFlag("--safe")) {
    throw TUserError(Tr("--safe and --text exclude each other: --text prints the page's text"));
  }
  const std::string& path = parsed.Positional[0];

  TProgramState state;
  state.Catalogue = RecordsOrError(path);
  const int base = SelectBase(state.Catalogue, path, parsed.Value("--id"));
  state.Settings.NightMode = parsed.HasFlag("--night");
  // AntiMat is set to 1 or 0 from --mask alone; the base's obscene option is not consulted here.
  state.Settings.AntiMat = parsed.HasFlag("--mask") ? 1 : 0;
  const std::string options = HeaderValue(state.Catalogue, base, "options");
  // The html and header options come from the base's own header, so the page is framed as the
  // reader frames it for that base.
  state.Page.HtmlMode = HasOption(options, "html");
  state.Page.HeaderMode = HasOption(options, "header");

  TMemoryServices services;
  const std::string& which = parsed.Positional[1];
  if (which == "info") {
    RenderHtml(state.Settings, state.Page, services.View, BuildInfoPage(state.Catalogue, base));
  } else {
    TReadingState reading;
    reading.BaseIndex = base;
    reading.Items = LoadItemsOrError(state.Catalogue, base, path);
    if (reading.Items.empty()) {
      throw TUserError(
          Format(Tr("%s: the base has no items; only its info page can be shown"), path));
    }
    size_t used = 0;
    long index = -1;
    try {
      // std::stol accepts leading blanks and a sign and stops at the first non-digit. used must
      // cover the whole argument, so "12abc" fails. A number too large for long throws, and that
      // counts as not a number.
      index = std::stol(which, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // With 5 items, 0 to 4 are accepted and the message names 4 as the largest.
    if (used != which.size() || index < 0 || index >= reading.Count()) {
      throw TUserError(Format(Tr("%s: INDEX must be info or a number from 0 to %s, not '%s'"), path,
                              reading.Count() - 1, which));
    }
    TViewerLogic logic(state, services.Services(), std::move(reading));
    logic.ShowItem(static_cast<int32_t>(index));
  }
  // --text reads the page content kept in state.Page; the other two read the HTML captured by the
  // in-memory view.
  if (parsed.HasFlag("--text")) {
    out << ReplaceControlCharacters(TerminalText(state.Page.LastPage)) << '\n';
  } else if (parsed.HasFlag("--safe")) {
    out << EncodeUtf8(SanitizeHtml(services.View.Page)) << '\n';
  } else {
    out << EncodeUtf8(services.View.Page) << '\n';
  }
  return 0;
}

}  // namespace

int RunSearch(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  return GuardCommand(err, [&] { return Search(args, out, err); });
}

int RunShow(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  // Show is given no err: everything it has to report is thrown for GuardCommand.
  return GuardCommand(err, [&] { return Show(args, out); });
}

}  // namespace pestrel
