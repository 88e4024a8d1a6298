/*
 * Helpers shared by the psl commands. Each reports a failure by throwing TUserError with a ready
 * message instead of returning a code, so callers use results without checking them. A command
 * parses its arguments with ParseArgs, reads files through OpenForReading, and goes from a path to
 * a base by calling RecordsOrError, SelectBase and LoadItemsOrError in that order. ReaderCatalogue
 * supplies the bases the reader lists instead. Output is shaped by TabField for tab-separated
 * columns, by JsonString for JSON and by TerminalText for plain text.
 */
#include "tools/psl/support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "bases/body.h"
#include "bases/file.h"
#include "bases/messages.h"
#include "bases/places.h"
#include "platform/services.h"
#include "text/cp1251.h"
#include "text/html_text.h"
#include "viewer/search.h"

namespace pestrel {

bool TParsedArgs::HasFlag(std::string_view name) const {
  return std::find(Flags.begin(), Flags.end(), name) != Flags.end();
}

std::optional<std::string> TParsedArgs::Value(std::string_view name) const {
  auto it = Values.find(name);
  if (it == Values.end()) return std::nullopt;
  return it->second;
}

// Short options take their value from the next argument; long ones take it from there too, or from
// "--name=value". The last matching spec in known wins, and an option given twice is refused.
// Example: {"--id", "x", "a.psl", "--all"} gives Values {--id: x}, Flags {--all} and Positional
// {a.psl}; "--all=1" is refused as taking no value.
TParsedArgs ParseArgs(const std::vector<std::string>& args,
                      std::initializer_list<TOptionSpec> known) {
  TParsedArgs parsed;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is shorter than 2 and counts as a positional, as does everything after "--".
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      parsed.Positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inline_value;
    // Only long options split at "=": "-o=x" is looked up whole and refused as unknown.
    if (arg.starts_with("--")) {
      if (size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        inline_value = arg.substr(eq + 1);
      }
    }
    const TOptionSpec* option = nullptr;
    for (const TOptionSpec& candidate : known) {
      if (candidate.Name == name) option = &candidate;
    }
    if (!option) throw TUserError(Format(Tr("unknown option %s"), name));
    if (parsed.Values.contains(name) || parsed.HasFlag(name)) {
      throw TUserError(Format(Tr("option %s given twice"), name));
    }
    if (!option->TakesValue) {
      if (inline_value) throw TUserError(Format(Tr("option %s takes no value"), name));
      parsed.Flags.push_back(name);
      continue;
    }
    if (!inline_value) {
      if (i + 1 >= args.size()) throw TUserError(Format(Tr("option %s needs a value"), name));
      // The next argument is taken as the value even when it starts with "-", so "--id --all" sets
      // the id to "--all".
      inline_value = args[++i];
    }
    parsed.Values.emplace(name, *inline_value);
  }
  return parsed;
}

// A FIFO would block the read until someone writes to it, a device may never end.
TRegularFile OpenForReading(const std::string& path) {
  TRegularFile file;
  switch (file.Open(path)) {
    case TRegularFile::TOpenResult::kOpened:
      break;
    case TRegularFile::TOpenResult::kCannotOpen:
      throw TUserError(
          Format(Tr("%s: cannot open: %s"), path, std::string(std::strerror(file.OpenErrno()))));
    case TRegularFile::TOpenResult::kNotRegularFile: {
      std::error_code error;
      // The error_code form of is_directory never throws; a failed test reports the path as not a
      // regular file.
      if (std::filesystem::is_directory(path, error))
        throw TUserError(Format(Tr("%s: is a folder"), path));
      throw TUserError(Format(Tr("%s: is not a regular file"), path));
    }
  }
  return file;
}

std::string ReadWholeFile(const std::string& path) {
  const TRegularFile file = OpenForReading(path);
  std::string bytes;
  // The whole file is read in one call from offset 0; any failure ends in TUserError.
  if (!file.ReadAt(0, static_cast<size_t>(file.Size()), bytes)) {
    throw TUserError(Format(Tr("%s: cannot read"), path));
  }
  return bytes;
}

namespace {

unsigned DefaultMode(const std::string& path) {
  struct stat info {};
  // A regular file being replaced keeps its permission bits, setuid, setgid and sticky included
  // (07777). A new path, or one that is no regular file, gets NewFileMode().
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  return NewFileMode();
}

}  // namespace

void CheckReplaceable(const std::string& path) {
  if (const TWriteFailure failure = WhyNotReplaceable(path); failure != TWriteFailure::kNone) {
    throw TUserError(path + ": " + WriteFailureText(failure, 0));
  }
}

void RefuseOutputAmongInputs(const std::string& output, const std::vector<std::string>& inputs) {
  struct stat out {};
  // With no output file yet there is nothing it could clash with; an input that cannot be stat'ed
  // is passed over.
  if (::stat(output.c_str(), &out) != 0) return;
  for (const std::string& input : inputs) {
    struct stat in {};
    // The same file under any name: compared by device and inode.
    if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
      throw TUserError(
          Format(Tr("%s: is also an input (%s); write to another file"), output, input));
    }
  }
}

void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         std::optional<unsigned> mode) {
  // The qualified name picks the four-argument overload, not this function. An explicit mode wins
  // over DefaultMode.
  const TWriteResult result = pestrel::WriteFileAtomically(
      path, bytes, mode ? *mode : DefaultMode(path), TReplace::kAllowed);
  if (result.Failure != TWriteFailure::kNone) {
    throw TUserError(path + ": " + WriteFailureText(result.Failure, result.Errno));
  }
}

int64_t RecordsStart(int32_t image_end, int64_t file_size) {
  // Records start at image_end only when it is not negative and the file goes on past it. For
  // example, image_end 1000 in a 5000-byte file gives 1000, but in a 1000-byte file it gives 0; a
  // negative image_end also gives 0, and the file is then read from its start.
  return image_end >= 0 && file_size > image_end ? image_end : 0;
}

TCatalogue ReadAllRecords(const std::string& path) {
  TCatalogue catalogue;
  const TRegularFile file = OpenForReading(path);
  const int64_t start = RecordsStart(ImageEnd(file), file.Size());
  // A nonzero start marks the records as appended to a program; from 0 they are taken as a given
  // base file.
  ReadRecordsFrom(file, start, start > 0 ? TBaseOrigin::kAppended : TBaseOrigin::kGiven, catalogue);
  return catalogue;
}

TCatalogue RecordsOrError(const std::string& path) {
  TCatalogue catalogue = ReadAllRecords(path);
  if (catalogue.Bases.empty()) {
    throw TUserError(Format(Tr("%s: no base record (psl check tells why)"), path));
  }
  return catalogue;
}

// Without an id the first record is chosen. Ids are stored in cp1251 and compared in UTF-8, and
// the first equal one wins; known gathers every id, as "a, b", for the message.
int SelectBase(const TCatalogue& catalogue, const std::string& path,
               const std::optional<std::string>& id) {
  if (!id) return 0;
  int index = -1;
  std::string known;
  for (size_t i = 0; i < catalogue.Bases.size(); ++i) {
    const std::string base_id = Cp1251ToUtf8(catalogue.Bases[i].Id);
    if (index < 0 && base_id == *id) index = static_cast<int>(i);
    known += (i ? ", " : "") + base_id;
  }
  if (index < 0) {
    const std::string message = Format(Tr("no base with id '%s' (ids: %s)"), *id, known);
    throw TUserError(path.empty() ? message : path + ": " + message);
  }
  return index;
}

namespace {

std::string CannotOpenText(const std::string& path, std::string_view id, TLoadError error) {
  return Format(Tr("%s: base '%s' cannot be opened: %s (psl check tells more)"), path,
                Cp1251ToUtf8(id), Tr(LoadErrorEnglish(error)));
}

}  // namespace

TItemList LoadItemsOrError(const TCatalogue& catalogue, int index, const std::string& path) {
  TItemList items;
  TLoadError error = TLoadError::kNone;
  if (!LoadBaseItems(catalogue, index, items, &error)) {
    throw TUserError(CannotOpenText(path, catalogue.Bases[static_cast<size_t>(index)].Id, error));
  }
  return items;
}

void ReportUnopened(const TCatalogue& catalogue, int index, TLoadError error, bool given,
                    std::ostream& err) {
  const TOneBase& base = catalogue.Bases[static_cast<size_t>(index)];
  // A base the user named makes the command fail; one taken from a list is reported on err and
  // left out.
  if (given) throw TUserError(CannotOpenText(base.Path, base.Id, error));
  err << "psl: "
      << Format(Tr("%s: base '%s' cannot be opened; left out"), base.Path, Cp1251ToUtf8(base.Id))
      << '\n';
}

TCatalogue ReaderCatalogue() {
  const std::string self = OwnExecutablePath();
  TCatalogue catalogue;
  // When the program's own path is unknown, an empty path is passed on instead of "pestrel" in
  // psl's folder.
  FindBases(OwnBasePlaces(self.empty() ? std::string() : FolderOf(self) + "pestrel"), catalogue);
  return catalogue;
}

std::u16string SearchWord(const std::string& utf8, const char* what) {
  // Length is counted in UTF-16 code units of the decoded word.
  std::u16string word;
  if (!DecodeUtf8(utf8, word)) throw TUserError(Format(Tr("%s is not valid UTF-8"), what));
  // The reader's search field takes no more.
  if (word.size() > kMaxSearchWordLength) {
    throw TUserError(Format(Tr("%s is longer than %s characters"), what, kMaxSearchWordLength));
  }
  return word;
}

std::string TabField(std::string_view utf8) {
  std::string text(utf8);
  for (char& c : text) {
    // Tabs and line breaks become blanks before control characters are replaced, so a field never
    // adds a column or a line.
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return ReplaceControlCharacters(text);
}

namespace {

std::string JsonEscape(unsigned code) {
  static constexpr char kHex[] = "0123456789abcdef";
  return std::string("\\u00") + kHex[code >> 4] + kHex[code & 0xF];
}

}  // namespace

std::string JsonString(std::string_view text) {
  // File names are bytes; what is not UTF-8 in them would make the whole output invalid
  // JSON.
  const std::string utf8 = ReplaceInvalidUtf8(text);
  std::string out = "\"";
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const auto byte = static_cast<unsigned char>(c);
    // The C1 controls (U+0080 to U+009F, two bytes in UTF-8) are escaped as the C0 ones are,
    // so that no control character reaches a terminal raw.
    if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      out += JsonEscape(static_cast<unsigned char>(utf8[++i]));
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // DEL and the remaining C0 controls are escaped; every other byte, multi-byte UTF-8
        // included, is copied as it is.
        if (byte < 0x20 || byte == 0x7F) {
          out += JsonEscape(byte);
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string TerminalText(std::u16string_view page_content) {
  const std::u16string text = HtmlToText(page_content);
  std::u16string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the CR of a CR LF pair is dropped, giving LF line ends; a lone CR stays.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    lines.push_back(text[i]);
  }
  return EncodeUtf8(lines);
}

}  // namespace pestrel
