// psl web: the web reader as a static site, with the bases to publish.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "bases/catalogue.h"
#include "bases/load_error.h"
#include "bases/messages.h"
#include "platform/memory.h"
#include "platform/services.h"
#include "text/cp1251.h"
#include "tools/psl/psl.h"
#include "tools/psl/support.h"
#include "viewer/library.h"

namespace pestrel {

namespace {

namespace fs = std::filesystem;

// The site's own list of its files and bases, read by its page and its service worker; psl
// writes it anew for every site.
constexpr std::string_view kSiteList = "site.js";
constexpr std::string_view kBasesFolder = "bases";
// The line of the list naming the bases, as psl writes it.
constexpr std::string_view kBasesLine = "  \"bases\": [";

// The installed site beside the installed psl: BINDIR/../share/pestrel/web.
std::string DefaultAppFolder() {
  const std::string program = OwnExecutablePath();
  if (program.empty()) return {};
  return (fs::path(program).parent_path().parent_path() / "share" / "pestrel" / "web").string();
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonList(const std::vector<std::string>& texts, std::string_view indent) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    out += indent;
    out += JsonString(texts[i]);
  }
  return out + (texts.empty() ? "]" : "\n" + std::string(indent.substr(2)) + "]");
}

// The names of the bases a site lists, in its order, from the list psl wrote for it.
std::vector<std::string> ListedBases(const fs::path& app) {
  const std::string list = ReadWholeFile((app / kSiteList).string());
  const size_t line = list.find(kBasesLine);
  if (line == std::string::npos)
    throw TUserError(Format(Tr("%s lists no bases"), (app / kSiteList).string()));
  const size_t end = list.find(']', line);
  std::vector<std::string> names;
  for (size_t at = list.find('"', line + kBasesLine.size()); at < end;
       at = list.find('"', at + 1)) {
    const size_t close = list.find('"', at + 1);
    names.push_back(list.substr(at + 1, close - at - 1));
    at = close;
  }
  return names;
}

// 64-bit FNV-1a over the site's files, names and contents: the version the service worker
// keeps the site under, new whenever any file changes.
class TSiteHash {
 public:
  void Add(std::string_view bytes) {
    for (const char c : bytes) {
      hash_ ^= static_cast<unsigned char>(c);
      hash_ *= 0x100000001b3ULL;
    }
    hash_ ^= 0xFF;  // ends a piece, so that moving bytes between pieces changes the hash
    hash_ *= 0x100000001b3ULL;
  }
  std::string Hex() const {
    constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(hash_ >> shift) & 0xF];
    return out;
  }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ULL;
};

int Web(const TCommandArgs& args, std::ostream& out) {
  const TParsedArgs parsed = ParseArgs(args, {{"--app", true}});
  if (parsed.Positional.empty())
    throw TUserError(Tr("web takes OUTDIR and optionally BASE.psl files"));
  const fs::path target = parsed.Positional[0];
  const std::vector<std::string> given(parsed.Positional.begin() + 1, parsed.Positional.end());

  const fs::path app = parsed.Value("--app").value_or(DefaultAppFolder());
  if (app.empty() || !fs::is_regular_file(app / "index.html") ||
      !fs::is_regular_file(app / "pestrel_core.wasm")) {
    throw TUserError(
        Format(Tr("no web reader found in '%s' (install the pestrel package, or name the site's "
                  "folder with --app)"),
               app.string()));
  }
  std::error_code same_error;
  if (fs::exists(target) && fs::equivalent(target, app, same_error)) {
    throw TUserError(Tr("OUTDIR is the web reader's own folder"));
  }

  // The bases: those given, each checked as the reader checks a file the user adds, or the
  // ones the reader's folder lists.
  std::vector<std::string> sources;
  if (given.empty()) {
    for (const std::string& name : ListedBases(app)) {
      sources.push_back((app / kBasesFolder / name).string());
    }
  } else {
    sources = given;
  }
  if (sources.empty()) throw TUserError(Tr("no bases to publish"));
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const std::string& source : sources) {
    TOneBase base;
    const TLoadError error = CheckBaseFile(source, TBaseOrigin::kGiven, base);
    if (error != TLoadError::kNone) {
      throw TUserError(source + ": " + Tr(LoadErrorEnglish(error)));
    }
    // A name that needs no escaping in an address.
    std::string name = fs::path(source).filename().string();
    for (char& c : name) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
      if (!plain) c = '_';
    }
    if (name.size() < 5 || name.substr(name.size() - 4) != ".psl") name += ".psl";
    if (!seen.insert(name).second) {
      throw TUserError(
          Format(Tr("%s: another base of the site has the file name %s"), source, name));
    }
    names.push_back(name);
  }

  // The reader's files as they are, then the bases; the list last, naming them all.
  fs::create_directories(target / kBasesFolder);
  TSiteHash hash;
  std::vector<std::string> files;
  std::vector<fs::path> app_files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(app)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(app);
    if (relative == kSiteList || *relative.begin() == kBasesFolder) continue;
    app_files.push_back(relative);
  }
  // One order on every machine, so that the same site gets the same version.
  std::sort(app_files.begin(), app_files.end());
  for (const fs::path& relative : app_files) {
    const std::string bytes = ReadWholeFile((app / relative).string());
    fs::create_directories((target / relative).parent_path());
    WriteFileAtomically((target / relative).string(), bytes);
    files.push_back(relative.generic_string());
    hash.Add(files.back());
    hash.Add(bytes);
  }
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string bytes = ReadWholeFile(sources[i]);
    const std::string relative = std::string(kBasesFolder) + "/" + names[i];
    WriteFileAtomically((target / relative).string(), bytes);
    files.push_back(relative);
    hash.Add(relative);
    hash.Add(bytes);
  }
  files.emplace_back(kSiteList);

  // The list as the reader shows it for these bases, so that the page can draw it while
  // the core is still loading.
  TProgramState state;
  TMemoryMessageBox messages;
  TLibraryLogic library(state, messages);
  TBasePlaces places;
  places.Files = sources;
  library.FindBases(places);
  std::string rows = "[";
  const std::vector<std::u16string> lines = library.Lines();
  for (int row = 0; row < library.RowCount(); ++row) {
    rows += row == 0 ? "\n" : ",\n";
    rows += "    {\"name\": " + JsonString(EncodeUtf8(lines[static_cast<size_t>(row)])) +
            ", \"info\": " + JsonString(EncodeUtf8(library.InfoLabelText(row))) + "}";
  }
  rows += "\n  ]";

  std::string list = "// Written by psl web: the site's files and bases.\nself.PESTREL_SITE = {\n";
  list += "  \"version\": " + JsonString(hash.Hex()) + ",\n";
  list +=
      std::string(kBasesLine).substr(0, kBasesLine.size() - 1) + JsonList(names, "    ") + ",\n";
  list += "  \"rows\": " + rows + ",\n";
  list += "  \"files\": " + JsonList(files, "    ") + "\n};\n";
  WriteFileAtomically((target / kSiteList).string(), list);
  out << Format(
             TrPlural("%1$s: %2$s base, %3$s files", "%1$s: %2$s bases, %3$s files", names.size()),
             target.string(), names.size(), files.size())
      << '\n';
  return 0;
}

}  // namespace

int RunWeb(const TCommandArgs& args, std::ostream& out, std::ostream& err) {
  return GuardCommand(err, [&] { return Web(args, out); });
}

}  // namespace pestrel
