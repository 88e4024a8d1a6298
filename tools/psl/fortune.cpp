// psl fortune: a random item of the bases as plain text, for a terminal (a line in ~/.bashrc).
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bases/body.h"
#include "bases/cp1251.h"
#include "bases/header.h"
#include "bases/places.h"
#include "bases/random.h"
#include "bases/record.h"
#include "platform/services.h"
#include "render/render.h"
#include "tools/psl/psl.h"
#include "tools/psl/support.h"

namespace pestrel {

namespace {

// One base of those given: where it was read from, and its items once loaded.
struct TFortuneBase {
  std::string Path;
  const TCatalogue* Catalogue = nullptr;
  int Index = 0;
  TItemList Items;
};

// The bases the reader lists, as `pestrel --list-bases` lists them: those of the reader
// beside psl (appended to it, or the *.psl files beside it), then the user's base folder and
// the system's, an id found again there left out.
TCatalogue ReaderCatalogue() {
  const std::string self = OwnExecutablePath();
  TCatalogue catalogue;
  FindBases(OwnBasePlaces(self.empty() ? std::string() : FolderOf(self) + "pestrel"), catalogue);
  return catalogue;
}

uint32_t ParseUnsigned(const std::string& text, const char* what) {
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) {
    throw TUserError(std::string(what) + " must be a whole number from 0 to 4294967295, not '" +
                     text + "'");
  }
  return value;
}

// The copy text of the item's page as the reader renders it, with LF line ends. The content
// is made as the renderers make it, without the page's pauses for the viewer control.
std::string FortuneText(const TCatalogue& catalogue, int index, std::string_view item, bool mask) {
  const std::string options = HeaderValue(catalogue, index, "options");
  return TerminalText(ItemPageContent(DecodeCp1251(item), HasOption(options, "html"),
                                      HasOption(options, "header"), mask ? 1 : 0));
}

int Fortune(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  const TParsedArgs parsed =
      ParseArgs(args, {{"--mask", false}, {"--base", true}, {"--seed", true}, {"-n", true}});
  const bool mask = parsed.HasFlag("--mask");
  const uint32_t wanted = parsed.Value("-n") ? ParseUnsigned(*parsed.Value("-n"), "-n") : 1;
  if (wanted == 0) throw TUserError("-n must be at least 1");
  const std::optional<std::string> only = parsed.Value("--base");

  std::vector<TCatalogue> catalogues;
  std::vector<std::string> paths;
  const bool given = !parsed.Positional.empty();
  if (given) {
    for (const std::string& path : parsed.Positional) {
      catalogues.push_back(RecordsOrError(path));
      paths.push_back(path);
    }
  } else {
    if (TCatalogue listed = ReaderCatalogue(); !listed.Bases.empty()) {
      catalogues.push_back(std::move(listed));
    }
  }

  // Every base once: a later file given with an id already listed is the same base again
  // (the reader's list has left those out already).
  std::vector<TFortuneBase> bases;
  std::set<std::string> ids;
  std::string known;
  for (size_t c = 0; c < catalogues.size(); ++c) {
    for (size_t b = 0; b < catalogues[c].Bases.size(); ++b) {
      const std::string id = Cp1251ToUtf8(catalogues[c].Bases[b].Id);
      if (!ids.insert(id).second && given) continue;
      known += (known.empty() ? "" : ", ") + id;
      if (only && id != *only) continue;
      bases.push_back({given ? paths[c] : catalogues[c].Bases[b].Path,
                       &catalogues[c],
                       static_cast<int>(b),
                       {}});
    }
  }
  if (catalogues.empty()) {
    throw TUserError("no bases found (name base files, or install some: see psl(1))");
  }
  if (bases.empty()) throw TUserError("no base with id '" + *only + "' (ids: " + known + ")");

  // Items are counted over all bases together, so each item is as likely as any other,
  // whatever the size of its base.
  std::vector<uint32_t> ends;  // items in bases[0..k]
  uint64_t total = 0;
  for (TFortuneBase& base : bases) {
    if (given) {
      base.Items = LoadItemsOrError(*base.Catalogue, base.Index, base.Path);
    } else if (!LoadBaseItems(*base.Catalogue, base.Index, base.Items)) {
      err << "psl: " << base.Path << ": base '"
          << Cp1251ToUtf8(base.Catalogue->Bases[base.Index].Id) << "' cannot be opened; left out\n";
    }
    total += base.Items.size();
    if (total > UINT32_MAX) throw TUserError("more than 4294967295 items");
    ends.push_back(static_cast<uint32_t>(total));
  }

  TRandom random(parsed.Value("--seed") ? ParseUnsigned(*parsed.Value("--seed"), "--seed")
                                        : std::random_device()());
  // A shuffle that stops once enough items are printed: every item comes up at most once.
  // Empty items (which show no page of their own) and texts printed already are passed over.
  std::vector<uint32_t> order(static_cast<size_t>(total));
  for (uint32_t k = 0; k < total; ++k) order[k] = k;
  std::set<std::string> printed;
  for (uint32_t k = 0; k < total && printed.size() < wanted; ++k) {
    std::swap(order[k], order[k + random.Random(static_cast<uint32_t>(total) - k)]);
    const size_t b =
        static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), order[k]) - ends.begin());
    const uint32_t first = b == 0 ? 0 : ends[b - 1];
    const std::string_view item = bases[b].Items[order[k] - first];
    if (item.empty()) continue;
    std::string text = FortuneText(*bases[b].Catalogue, bases[b].Index, item, mask);
    if (text.empty() || !printed.insert(text).second) continue;
    if (printed.size() > 1) out << "%\n";
    out << ReplaceControlCharacters(text) << '\n';
  }
  if (printed.empty()) throw TUserError("the bases hold no item with text");
  return 0;
}

}  // namespace

int RunFortune(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  return GuardCommand(err, [&] { return Fortune(args, out, err); });
}

}  // namespace pestrel
