// Finding the bases and keeping their catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bases/file.h"
#include "bases/items.h"
#include "bases/load_error.h"

namespace pestrel {

// A record's header text with its lines found once, when the text is set: every lookup of a
// header value walks these lines instead of splitting the text again.
class THeaderText {
 public:
  THeaderText() = default;
  explicit THeaderText(std::string text) { *this = std::move(text); }
  THeaderText& operator=(std::string text);

  const std::string& Text() const { return text_; }
  size_t size() const { return text_.size(); }
  size_t LineCount() const { return lines_.size(); }
  std::string_view Line(size_t index) const {
    return std::string_view(text_).substr(lines_[index].Begin,
                                          lines_[index].End - lines_[index].Begin);
  }
  friend bool operator==(const THeaderText& header, std::string_view text) {
    return header.text_ == text;
  }

 private:
  std::string text_;
  std::vector<TTextSpan> lines_;
};

// Where discovery found a base. The places are read in this order.
enum class TBaseOrigin : uint8_t {
  kGiven,          // a file the user named: on the command line, handed over, dropped
  kAppended,       // a record appended to the program file
  kProgramFolder,  // a *.psl file beside a program that carries no records
  kUserFolder,     // a *.psl file of the user's own base folder
  kSystemFolder,   // a *.psl file of a base folder shared by every user
};

struct TOneBase {
  std::string Id;
  int32_t RecordOffset = 0;
  int32_t RecordSize = 0;
  int32_t BodySize = 0;
  int32_t HeaderSize = 0;
  THeaderText Header;
  std::string Name;
  // The file discovery read the record from, and what kind of place that was. Opening the
  // base reads its body from this very file: a base file is never looked for again by a
  // name rebuilt from its id, so a file renamed by its user opens as well.
  std::string Path;
  TBaseOrigin Origin = TBaseOrigin::kProgramFolder;
};

// Everything discovery learns, kept for the whole run. `EmbeddedMode` says whether the
// program's own place was its appended records (true) or the base files beside it.
struct TCatalogue {
  std::vector<TOneBase> Bases;
  bool EmbeddedMode = false;
  std::string ProgramPath;
};

// The places discovery reads, in order: the files the user named (each contributes its
// first record and must open whole, see CheckBaseFile), the program's own place (its
// appended records, else the *.psl files of its folder in the folder's own order), then the
// user's base folder and the shared ones, each in the order of its file names; from these
// folders a base whose id is already listed is skipped.
struct TBasePlaces {
  std::string ProgramPath;  // empty: none
  std::vector<std::string> Files;
  std::string UserFolder;  // empty: none
  std::vector<std::string> SystemFolders;
  // The reader's own files (favourites, reading positions), beside the user's base folder;
  // empty: kept in memory only. Discovery does not read it.
  std::string DataFolder;
};

// A file the user named that gives no base, and why.
struct TFileFailure {
  std::string Path;
  TLoadError Error = TLoadError::kNone;
};

// A program file carries bases when more than this many bytes follow its executable image;
// a few stray bytes after an image (a signature, padding) do not make it a base carrier.
inline constexpr int64_t kAppendedSlack = 2048;

// The offset at which the executable image of a file ends (PE or little-endian ELF), or -1
// (also for anything but a regular file).
int32_t ImageEnd(const std::string& path);
int32_t ImageEnd(const TRegularFile& file);

// Reads the record at `offset` of the file into `base` (its Path and Origin are left to the
// caller): kNone, or why no base starts there: kNotABase (no magic), kDamaged (sizes that
// cannot be true of this file), kUnreadable. The file's size bounds every size the record
// claims before anything is allocated from it.
TLoadError ReadRecordAt(const TRegularFile& file, int64_t offset, TOneBase& base);

// ReadRecordAt, appending the entry (with the file's path and `origin`); false, and nothing
// added, when no sane record starts there.
bool ReadBaseRecord(const TRegularFile& file, int64_t offset, TCatalogue& catalogue,
                    TBaseOrigin origin = TBaseOrigin::kAppended);

// Appends the records that follow one another from `offset` of the file, up to the first
// place where none starts. The number appended.
size_t ReadRecordsFrom(const TRegularFile& file, int64_t offset, TBaseOrigin origin,
                       TCatalogue& catalogue);

// Whether a program file of `file_size` bytes whose image ends at `image_end` carries
// appended records.
inline bool CarriesRecords(int64_t image_end, int64_t file_size) {
  return file_size > image_end + kAppendedSlack;
}

// Fills the catalogue from every place (see TBasePlaces). A named file that gives no base is
// reported in `failures` (when given) and skipped. True when at least one base was found.
bool FindBases(const TBasePlaces& places, TCatalogue& catalogue,
               std::vector<TFileFailure>* failures = nullptr);
// The program's own place only.
bool FindBases(const std::string& program_path, TCatalogue& catalogue);
// The user's base folder and the shared ones of `places` read again, as FindBases reads them
// after the places before them: the catalogue's entries from those folders make way for what
// the folders hold now; the other entries stay as they are.
void RereadBaseFolders(const TBasePlaces& places, TCatalogue& catalogue);

// Opens the file a base is read from: kNone, kNotRegularFile or kUnreadable.
TLoadError OpenBaseFile(const std::string& path, TRegularFile& file);

// The first record of the file at `path` as a catalogue entry of `origin`, checked the way
// opening it would be: kNone when it lists and opens whole (its body inflates and splits
// into items), else why not. A file the user names is taken only then.
TLoadError CheckBaseFile(const std::string& path, TBaseOrigin origin, TOneBase& base);

// The folder part of a path, up to and including its last ":", "\" or "/".
std::string FolderOf(const std::string& path);

}  // namespace pestrel
