// psl search and psl show: the reader's own search and pages, on the terminal.
#include <string>
#include <vector>

#include "bases/cp1251.h"
#include "bases/header.h"
#include "bases/record.h"
#include "platform/memory.h"
#include "render/html_sanitize.h"
#include "render/info_page.h"
#include "render/render.h"
#include "tools/psl/psl.h"
#include "tools/psl/support.h"
#include "viewer/search.h"
#include "viewer/viewer.h"

namespace pestrel {

namespace {

// The reader's message for a search without result, also the exit reason here.
constexpr std::string_view kNothingFound = "Ничего не найдено.";

std::u16string Utf8Argument(const std::string& text, const char* what) {
  std::u16string out;
  if (!DecodeUtf8(text, out)) throw TUserError(std::string(what) + " is not valid UTF-8");
  return out;
}

int Search(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  const TParsedArgs parsed = ParseArgs(args, {{"--id", true}, {"--all", false}, {"--yo", false}});
  if (parsed.Positional.size() != 2) throw TUserError("search takes FILE and PATTERN");
  const std::string& path = parsed.Positional[0];
  const TCatalogue catalogue = RecordsOrError(path);
  const int index = SelectBase(catalogue, path, parsed.Value("--id"));
  const TItemList items = LoadItemsOrError(catalogue, index, path);
  const std::u16string word = Utf8Argument(parsed.Positional[1], "PATTERN");
  // The reader's search field takes no more.
  if (word.size() > kMaxSearchWordLength) {
    throw TUserError("PATTERN is longer than " + std::to_string(kMaxSearchWordLength) +
                     " characters");
  }
  const std::string pattern = MakeSearchPattern(word);

  const bool all = parsed.HasFlag("--all");
  const TSearchMatcher matcher(pattern, SearchFold(parsed.HasFlag("--yo")));
  bool found = false;
  for (int32_t i = FindMatch(items, matcher, 0); i >= 0;
       i = all ? FindMatch(items, matcher, i + 1) : -1) {
    out << i << '\t' << ReplaceControlCharacters(Cp1251ToUtf8(items[static_cast<size_t>(i)]))
        << '\n';
    found = true;
  }
  if (!found) {
    err << kNothingFound << '\n';
    return 1;
  }
  return 0;
}

int Show(const TCommandArgs& args, std::ostream& out) {
  const TParsedArgs parsed = ParseArgs(args, {{"--id", true},
                                              {"--night", false},
                                              {"--mask", false},
                                              {"--text", false},
                                              {"--safe", false}});
  if (parsed.Positional.size() != 2) throw TUserError("show takes FILE and INDEX (or info)");
  if (parsed.HasFlag("--text") && parsed.HasFlag("--safe")) {
    throw TUserError("--safe and --text exclude each other: --text prints the page's text");
  }
  const std::string& path = parsed.Positional[0];

  TProgramState state;
  state.Catalogue = RecordsOrError(path);
  const int base = SelectBase(state.Catalogue, path, parsed.Value("--id"));
  state.Settings.NightMode = parsed.HasFlag("--night");
  state.Settings.AntiMat = parsed.HasFlag("--mask") ? 1 : 0;
  const std::string options = HeaderValue(state.Catalogue, base, "options");
  state.Page.HtmlMode = HasOption(options, "html");
  state.Page.HeaderMode = HasOption(options, "header");

  TMemoryHtmlViewer html;
  const std::string& which = parsed.Positional[1];
  if (which == "info") {
    RenderHtml(state.Settings, state.Page, html, BuildInfoPage(state.Catalogue, base));
  } else {
    TReadingState reading;
    reading.BaseIndex = base;
    reading.Items = LoadItemsOrError(state.Catalogue, base, path);
    if (reading.Items.empty()) {
      throw TUserError(path + ": the base has no items; only its info page can be shown");
    }
    size_t used = 0;
    long index = -1;
    try {
      index = std::stol(which, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != which.size() || index < 0 || index >= reading.Count()) {
      throw TUserError(path + ": INDEX must be info or a number from 0 to " +
                       std::to_string(reading.Count() - 1) + ", not '" + which + "'");
    }
    TMemoryMessageBox messages;
    TMemorySettingsStore store;
    TMemorySearchPrompt prompt;
    TMemoryClipboard clipboard;
    TViewerLogic logic(state, {html, messages, store, prompt, clipboard}, std::move(reading));
    logic.ShowItem(static_cast<int32_t>(index));
  }
  if (parsed.HasFlag("--text")) {
    out << ReplaceControlCharacters(TerminalText(state.Page.LastPage)) << '\n';
  } else if (parsed.HasFlag("--safe")) {
    out << EncodeUtf8(SanitizeHtml(html.Page)) << '\n';
  } else {
    out << EncodeUtf8(html.Page) << '\n';
  }
  return 0;
}

}  // namespace

int RunSearch(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  return GuardCommand(err, [&] { return Search(args, out, err); });
}

int RunShow(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  return GuardCommand(err, [&] { return Show(args, out); });
}

}  // namespace pestrel
