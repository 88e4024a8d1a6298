// psl fortune: a random item of the bases as plain text, for a terminal (a line in ~/.bashrc),
// with the options of fortune(6) that make sense for bases.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bases/body.h"
#include "bases/header.h"
#include "bases/messages.h"
#include "bases/random.h"
#include "bases/record.h"
#include "render/render.h"
#include "text/cp1251.h"
#include "tools/psl/psl.h"
#include "tools/psl/support.h"
#include "viewer/all_bases.h"
#include "viewer/search.h"

namespace pestrel {

namespace {

// The length in characters of the plain text up to which an item is short (fortune's own).
constexpr uint32_t kDefaultShortLength = 160;

// One base of those fortune chooses from, its items once loaded.
struct TFortuneBase {
  int Index = 0;  // into the fortune's catalogue
  std::string Id;
  bool Mask = false;
  TItemList Items;
};

enum class TLengthFilter { kAny, kShort, kLong };

uint32_t ParseUnsigned(const std::string& text, const char* what) {
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) {
    throw TUserError(
        Format(Tr("%s must be a whole number from 0 to 4294967295, not '%s'"), what, text));
  }
  return value;
}

bool IsBlankLine(std::string_view line) {
  if (line.empty()) return false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ' || line[i] == '\t') continue;
    // U+00A0, the no-break space a base may hold as such.
    if (line.substr(i, 2) == "\xC2\xA0") {
      ++i;
      continue;
    }
    return false;
  }
  return true;
}

// The page's text without the lines that hold only blanks: the space a page shows after a
// line break of the source, kept by the copy text, is nothing to print on a line of its own.
std::string WithoutBlankLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool first = true;
  for (size_t from = 0; from <= text.size();) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(from, end - from);
    if (!IsBlankLine(line)) {
      if (!first) out.push_back('\n');
      out.append(line);
      first = false;
    }
    from = end + 1;
  }
  return out;
}

// Characters of UTF-8 text: every byte that does not continue a sequence starts one.
size_t CharacterCount(std::string_view utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// What fortune prints for an item: the copy text of the page the reader shows for it, with
// LF line ends and no line of only blanks, masked as the filter masks when `mask` is set.
std::string FortuneText(const TCatalogue& catalogue, int index, std::string_view item, bool mask) {
  const std::string options = HeaderValue(catalogue, index, "options");
  return WithoutBlankLines(TerminalText(ItemPageContent(
      DecodeCp1251(item), HasOption(options, "html"), HasOption(options, "header"), mask ? 1 : 0)));
}

struct TFortuneOptions {
  TLengthFilter Length = TLengthFilter::kAny;
  uint32_t ShortLength = kDefaultShortLength;
  bool NameBase = false;            // -c
  bool BasesEquallyLikely = false;  // -e
  uint32_t Count = 1;
};

// The text to print for the stored item `stored` of `base`, or nothing when it is passed
// over: empty, or not of the length asked for.
std::optional<std::string> Candidate(const TCatalogue& catalogue, const TFortuneBase& base,
                                     std::string_view stored, const TFortuneOptions& options) {
  if (stored.empty()) return std::nullopt;
  std::string text = FortuneText(catalogue, base.Index, stored, base.Mask);
  if (text.empty()) return std::nullopt;
  const bool is_short = CharacterCount(text) <= options.ShortLength;
  if ((options.Length == TLengthFilter::kShort && !is_short) ||
      (options.Length == TLengthFilter::kLong && is_short)) {
    return std::nullopt;
  }
  return text;
}

// A shuffle of 0..size-1 drawn one element at a time: each comes up once, in random order.
class TLazyShuffle {
 public:
  explicit TLazyShuffle(uint32_t size) : size_(size) {}
  bool Done() const { return next_ >= size_; }
  uint32_t Next(TRandom& random) {
    if (order_.empty()) {
      order_.resize(size_);
      for (uint32_t k = 0; k < size_; ++k) order_[k] = k;
    }
    std::swap(order_[next_], order_[next_ + random.Random(size_ - next_)]);
    return order_[next_++];
  }

 private:
  uint32_t size_;
  uint32_t next_ = 0;
  std::vector<uint32_t> order_;
};

// Prints up to options.Count different items, "%" lines between them. Every item of all the
// bases is equally likely, or with -e every base (then every item of it).
void PrintRandomItems(const TCatalogue& catalogue, const std::vector<TFortuneBase>& bases,
                      const TFortuneOptions& options, TRandom& random, std::ostream& out) {
  std::set<std::string> printed;
  const auto print = [&](const TFortuneBase& base, std::string text) {
    if (!printed.insert(text).second) return;
    if (printed.size() > 1) out << "%\n";
    if (options.NameBase) out << '(' << ReplaceControlCharacters(base.Id) << ")\n%\n";
    out << ReplaceControlCharacters(text) << '\n';
  };

  if (options.BasesEquallyLikely) {
    // A base is chosen among those that may still give an item; one that turns out to hold
    // none (left) is dropped and the choice made again, so every base that holds an item of
    // the length asked for is equally likely.
    std::vector<TLazyShuffle> shuffles;
    std::vector<size_t> active;
    for (size_t b = 0; b < bases.size(); ++b) {
      shuffles.emplace_back(static_cast<uint32_t>(bases[b].Items.size()));
      if (!bases[b].Items.empty()) active.push_back(b);
    }
    while (printed.size() < options.Count && !active.empty()) {
      const size_t slot = random.Random(static_cast<uint32_t>(active.size()));
      const size_t b = active[slot];
      std::optional<std::string> text;
      while (!text && !shuffles[b].Done()) {
        const uint32_t item = shuffles[b].Next(random);
        text = Candidate(catalogue, bases[b], bases[b].Items[item], options);
        if (text && printed.contains(*text)) text.reset();
      }
      if (text) print(bases[b], std::move(*text));
      if (shuffles[b].Done()) active.erase(active.begin() + static_cast<std::ptrdiff_t>(slot));
    }
    return;
  }

  // Items are counted over all bases together, so each item is as likely as any other,
  // whatever the size of its base.
  std::vector<uint32_t> ends;  // items in bases[0..k]
  uint64_t total = 0;
  for (const TFortuneBase& base : bases) {
    total += base.Items.size();
    if (total > UINT32_MAX) throw TUserError(Tr("more than 4294967295 items"));
    ends.push_back(static_cast<uint32_t>(total));
  }
  TLazyShuffle shuffle(static_cast<uint32_t>(total));
  while (printed.size() < options.Count && !shuffle.Done()) {
    const uint32_t k = shuffle.Next(random);
    const auto b =
        static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), k) - ends.begin());
    const uint32_t first = b == 0 ? 0 : ends[b - 1];
    if (std::optional<std::string> text =
            Candidate(catalogue, bases[b], bases[b].Items[k - first], options)) {
      print(bases[b], std::move(*text));
    }
  }
}

// -m: every matching item of every base, each followed by a "%" line; before the first of a
// base, "(ID)" and a "%" line on `err`, so that the output alone is a fortune file.
bool PrintMatches(const TCatalogue& catalogue, const std::vector<TFortuneBase>& bases,
                  const std::string& word, bool given, const TFortuneOptions& options,
                  std::ostream& out, std::ostream& err) {
  const TSearchMatcher matcher(MakeSearchPattern(SearchWord(word, "-m")));
  bool found = false;
  for (const TFortuneBase& base : bases) {
    const TAllBasesMatches matches =
        SearchAllBases(catalogue, matcher, TMatchesWanted::kEvery, base.Index);
    for (const TUnsearchedBase& unsearched : matches.Unsearched) {
      ReportUnopened(catalogue, unsearched.BaseIndex, unsearched.Error, given, err);
    }
    bool named = false;
    for (const TBaseMatches& hits : matches.Bases) {
      for (const int32_t item : hits.Matches) {
        const std::optional<std::string> text =
            Candidate(catalogue, base, hits.Items[static_cast<size_t>(item)], options);
        if (!text) continue;
        if (!named) {
          // The name and the items stay in order where both streams go to one place.
          out.flush();
          err << '(' << ReplaceControlCharacters(base.Id) << ")\n%\n";
          err.flush();
          named = true;
        }
        out << ReplaceControlCharacters(*text) << "\n%\n";
        found = true;
      }
    }
  }
  return found;
}

// fortune's flags of one letter may be written together, "-sc" for "-s -c".
TCommandArgs WithFlagsApart(const TCommandArgs& args) {
  constexpr std::string_view kFlags = "slcef";
  TCommandArgs apart;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      apart.insert(apart.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    const bool bundle = arg.size() > 2 && arg[0] == '-' && arg[1] != '-' &&
                        arg.find_first_not_of(kFlags, 1) == std::string::npos;
    if (!bundle) {
      apart.push_back(arg);
      // The value of an option that takes one is never a bundle.
      if ((arg == "-n" || arg == "-m" || arg == "--count" || arg == "--base" || arg == "--seed") &&
          i + 1 < args.size()) {
        apart.push_back(args[++i]);
      }
      continue;
    }
    for (size_t k = 1; k < arg.size(); ++k) apart.push_back({'-', arg[k]});
  }
  return apart;
}

int Fortune(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  const TParsedArgs parsed = ParseArgs(WithFlagsApart(args), {{"-s", false},
                                                              {"-l", false},
                                                              {"-n", true},
                                                              {"-c", false},
                                                              {"-e", false},
                                                              {"-m", true},
                                                              {"-f", false},
                                                              {"--count", true},
                                                              {"--mask", false},
                                                              {"--no-mask", false},
                                                              {"--base", true},
                                                              {"--seed", true}});
  TFortuneOptions options;
  if (parsed.HasFlag("-s") && parsed.HasFlag("-l")) {
    throw TUserError(Tr("-s and -l exclude each other: an item is either short or long"));
  }
  if (parsed.HasFlag("-s")) options.Length = TLengthFilter::kShort;
  if (parsed.HasFlag("-l")) options.Length = TLengthFilter::kLong;
  if (parsed.Value("-n")) options.ShortLength = ParseUnsigned(*parsed.Value("-n"), "-n");
  options.NameBase = parsed.HasFlag("-c");
  options.BasesEquallyLikely = parsed.HasFlag("-e");
  if (parsed.Value("--count")) {
    options.Count = ParseUnsigned(*parsed.Value("--count"), "--count");
    if (options.Count == 0) throw TUserError(Tr("--count must be at least 1"));
  }
  if (parsed.HasFlag("--mask") && parsed.HasFlag("--no-mask")) {
    throw TUserError(Tr("--mask and --no-mask exclude each other"));
  }
  const std::optional<std::string> pattern = parsed.Value("-m");
  if (pattern) {
    for (const char* option : {"--count", "--seed", "-c", "-e", "-f"}) {
      if (parsed.HasFlag(option) || parsed.Value(option)) {
        throw TUserError(Format(Tr("-m prints every matching item; %s does not go with it"),
                                std::string(option)));
      }
    }
  }
  const std::optional<std::string> only = parsed.Value("--base");

  // The bases to choose from, as one catalogue: the files given, or those the reader lists.
  const bool given = !parsed.Positional.empty();
  TCatalogue catalogue;
  if (given) {
    // Every base once: a later record with an id listed already is the same base again (the
    // reader's list leaves those out already).
    std::set<std::string> ids;
    for (const std::string& path : parsed.Positional) {
      for (TOneBase& base : RecordsOrError(path).Bases) {
        if (ids.insert(base.Id).second) catalogue.Bases.push_back(std::move(base));
      }
    }
  } else {
    catalogue = ReaderCatalogue();
    if (catalogue.Bases.empty()) {
      throw TUserError(Tr("no bases found (name base files, or install some: see psl(1))"));
    }
  }

  std::vector<TFortuneBase> bases;
  std::string known;
  for (size_t b = 0; b < catalogue.Bases.size(); ++b) {
    const TOneBase& entry = catalogue.Bases[b];
    const std::string id = Cp1251ToUtf8(entry.Id);
    known += (known.empty() ? "" : ", ") + id;
    if (only && id != *only) continue;
    const bool obscene = HasOption(HeaderValue(entry.Header, "options"), "obscene");
    bases.push_back({static_cast<int>(b),
                     id,
                     parsed.HasFlag("--mask") || (obscene && !parsed.HasFlag("--no-mask")),
                     {}});
  }
  if (bases.empty()) {
    throw TUserError(Format(Tr("no base with id '%s' (ids: %s)"), *only, known));
  }

  if (parsed.HasFlag("-f")) {
    // The bases fortune would choose from, without reading their items (the completion of
    // --base asks for them).
    for (const TFortuneBase& base : bases) {
      out << TabField(base.Id) << '\t'
          << TabField(Cp1251ToUtf8(catalogue.Bases[static_cast<size_t>(base.Index)].Name)) << '\n';
    }
    return 0;
  }

  if (pattern) {
    if (!PrintMatches(catalogue, bases, *pattern, given, options, out, err)) {
      err << kNothingFound << '\n';
      return 1;
    }
    return 0;
  }

  for (TFortuneBase& base : bases) {
    TLoadError error = TLoadError::kNone;
    if (!LoadBaseItems(catalogue, base.Index, base.Items, &error)) {
      ReportUnopened(catalogue, base.Index, error, given, err);
    }
  }
  TRandom random(parsed.Value("--seed") ? ParseUnsigned(*parsed.Value("--seed"), "--seed")
                                        : std::random_device()());
  std::ostringstream printed;
  PrintRandomItems(catalogue, bases, options, random, printed);
  if (printed.str().empty()) {
    throw TUserError(
        options.Length == TLengthFilter::kAny ? Tr("the bases hold no item with text")
        : options.Length == TLengthFilter::kShort
            ? Format(Tr("the bases hold no item of at most %s characters"), options.ShortLength)
            : Format(Tr("the bases hold no item of more than %s characters"), options.ShortLength));
  }
  out << printed.str();
  return 0;
}

}  // namespace

int RunFortune(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  return GuardCommand(err, [&] { return Fortune(args, out, err); });
}

}  // namespace pestrel
