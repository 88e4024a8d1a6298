#include "bases/catalogue.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "bases/body.h"
#include "bases/header.h"
#include "bases/record.h"

namespace pestrel {

namespace {

// One read takes the fixed part and a header of up to this size at once: a real header is a
// few hundred bytes, so a base costs one read, and a record appended among large ones does
// not copy much of its body for nothing.
constexpr size_t kFirstReadSize = 1024;

// The extension is matched without regard to case: "BASE.PSL" is a base file as well.
bool IsPslName(const char* name, size_t length) {
  if (length < 4) return false;
  const char* tail = name + length - 4;
  return tail[0] == '.' && FoldAsciiChar(tail[1]) == 'p' && FoldAsciiChar(tail[2]) == 's' &&
         FoldAsciiChar(tail[3]) == 'l';
}

// The *.psl names of a folder, in the folder's own listing order. Folders named like a base
// are refused later by the open itself, without blocking.
std::vector<std::string> PslNames(DIR* folder) {
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_type == DT_DIR) continue;
    const size_t length = std::strlen(entry->d_name);
    // A base file's name holds at most 259 characters; a longer one is not listed.
    if (length > 259 || !IsPslName(entry->d_name, length)) continue;
    names.emplace_back(entry->d_name, length);
  }
  return names;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + '/' + name;
}

class TDiscovery {
 public:
  TDiscovery(TCatalogue& catalogue, std::vector<TFileFailure>* failures)
      : catalogue_(catalogue), failures_(failures) {}

  void ReadGivenFiles(const std::vector<std::string>& files) {
    std::unordered_set<std::string> read;
    for (const std::string& path : files) {
      if (!read.insert(path).second) continue;  // a file named twice lists once
      TOneBase base;
      const TLoadError error = CheckBaseFile(path, TBaseOrigin::kGiven, base);
      if (error == TLoadError::kNone) {
        catalogue_.Bases.push_back(std::move(base));
      } else if (failures_) {
        failures_->push_back({path, error});
      }
    }
  }

  void ReadProgramPlace(const std::string& program_path) {
    catalogue_.ProgramPath = program_path;
    TRegularFile program;
    const bool open = program.Open(program_path) == TRegularFile::TOpenResult::kOpened;
    const int64_t end = open ? ImageEnd(program) : -1;
    if (CarriesRecords(end, open ? program.Size() : 0)) {
      catalogue_.EmbeddedMode = true;
      if (end >= 0) ReadRecordsFrom(program, end, TBaseOrigin::kAppended, catalogue_);
      return;
    }
    catalogue_.EmbeddedMode = false;
    const std::string folder = FolderOf(program_path);
    // The folder's own listing order, unsorted, as the file system returns it.
    ReadFolder(folder.empty() ? std::string(".") : folder, TBaseOrigin::kProgramFolder,
               /*sorted=*/false, /*skip_listed_ids=*/false);
  }

  void ReadBaseFolder(const std::string& folder, TBaseOrigin origin) {
    if (folder.empty()) return;
    ReadFolder(folder, origin, /*sorted=*/true, /*skip_listed_ids=*/true);
  }

 private:
  void ReadFolder(const std::string& folder, TBaseOrigin origin, bool sorted,
                  bool skip_listed_ids) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    std::vector<std::string> names = PslNames(listing);
    // Byte order of the names: the same list on every start, whatever the locale.
    if (sorted) std::sort(names.begin(), names.end());
    if (skip_listed_ids) RememberListedIds();
    const int folder_fd = ::dirfd(listing);
    for (const std::string& name : names) {
      TRegularFile file;
      if (file.OpenAt(folder_fd, name.c_str(), JoinPath(folder, name)) !=
          TRegularFile::TOpenResult::kOpened) {
        continue;
      }
      // A base file contributes at most one base, its first record.
      if (!ReadBaseRecord(file, 0, catalogue_, origin)) continue;
      if (skip_listed_ids && !listed_ids_.insert(catalogue_.Bases.back().Id).second) {
        catalogue_.Bases.pop_back();  // the first place wins
      }
    }
    ::closedir(listing);
  }

  // The ids of every entry so far; kept up to date from then on.
  void RememberListedIds() {
    for (; ids_known_ < catalogue_.Bases.size(); ++ids_known_) {
      listed_ids_.insert(catalogue_.Bases[ids_known_].Id);
    }
    ids_known_ = SIZE_MAX;
  }

  TCatalogue& catalogue_;
  std::vector<TFileFailure>* failures_;
  std::unordered_set<std::string> listed_ids_;
  size_t ids_known_ = 0;
};

}  // namespace

THeaderText& THeaderText::operator=(std::string text) {
  std::vector<TTextSpan> lines;
  SplitLineSpans(text, SIZE_MAX, lines);
  text_ = std::move(text);
  lines_ = std::move(lines);
  return *this;
}

std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of(":\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

TLoadError ReadRecordAt(const TRegularFile& file, int64_t offset, TOneBase& base) {
  if (offset < 0 || offset > file.Size()) return TLoadError::kNotABase;
  // The fixed part and, most often, the whole header in one read.
  char bytes[kFixedPartSize + kFirstReadSize];
  const auto first = static_cast<size_t>(std::min<int64_t>(file.Size() - offset, sizeof bytes));
  if (first < 4) return TLoadError::kNotABase;
  if (!file.ReadAt(offset, bytes, first)) return TLoadError::kUnreadable;
  TRecordFixedPart part;
  if (!ParseFixedPart(std::string_view(bytes, first), part)) {
    return std::memcmp(bytes, kRecordMagic, 4) == 0 ? TLoadError::kDamaged : TLoadError::kNotABase;
  }
  // Every size is checked against the file and the limits before anything is allocated
  // from it.
  if (!RecordSizesSane(part, offset, file.Size())) return TLoadError::kDamaged;
  if (offset > std::numeric_limits<int32_t>::max()) return TLoadError::kDamaged;
  const auto header_size = static_cast<size_t>(part.HeaderSize);
  std::string header;
  if (header_size <= first - static_cast<size_t>(kFixedPartSize)) {
    header.assign(bytes + kFixedPartSize, header_size);
  } else if (!file.ReadAt(offset + kFixedPartSize, header_size, header)) {
    return TLoadError::kUnreadable;
  }

  base.RecordOffset = static_cast<int32_t>(offset);
  base.RecordSize = part.RecordSize;
  base.HeaderSize = part.HeaderSize;
  base.BodySize = part.BodySize;
  base.Header = std::move(header);
  base.Id = HeaderValue(base.Header, "id");
  base.Name = HeaderValue(base.Header, "Name");
  return TLoadError::kNone;
}

bool ReadBaseRecord(const TRegularFile& file, int64_t offset, TCatalogue& catalogue,
                    TBaseOrigin origin) {
  TOneBase base;
  if (ReadRecordAt(file, offset, base) != TLoadError::kNone) return false;
  base.Path = file.Path();
  base.Origin = origin;
  catalogue.Bases.push_back(std::move(base));
  return true;
}

size_t ReadRecordsFrom(const TRegularFile& file, int64_t offset, TBaseOrigin origin,
                       TCatalogue& catalogue) {
  size_t read = 0;
  while (ReadBaseRecord(file, offset, catalogue, origin)) {
    ++read;
    const TOneBase& last = catalogue.Bases.back();
    // A sane record holds at least its fixed part, so the scan always moves forward.
    offset = static_cast<int64_t>(last.RecordOffset) + last.RecordSize;
  }
  return read;
}

TLoadError OpenBaseFile(const std::string& path, TRegularFile& file) {
  switch (file.Open(path)) {
    case TRegularFile::TOpenResult::kOpened:
      return TLoadError::kNone;
    case TRegularFile::TOpenResult::kNotRegularFile:
      return TLoadError::kNotRegularFile;
    case TRegularFile::TOpenResult::kCannotOpen:
      break;
  }
  return TLoadError::kUnreadable;
}

TLoadError CheckBaseFile(const std::string& path, TBaseOrigin origin, TOneBase& base) {
  TRegularFile file;
  if (const TLoadError error = OpenBaseFile(path, file); error != TLoadError::kNone) {
    return error;
  }
  TOneBase found;
  if (const TLoadError error = ReadRecordAt(file, 0, found); error != TLoadError::kNone) {
    return error;
  }
  found.Path = path;
  found.Origin = origin;
  TItemList items;
  TLoadError error = TLoadError::kNone;
  if (!LoadBaseItems(found, items, &error)) return error;
  base = std::move(found);
  return TLoadError::kNone;
}

bool FindBases(const TBasePlaces& places, TCatalogue& catalogue,
               std::vector<TFileFailure>* failures) {
  TDiscovery discovery(catalogue, failures);
  discovery.ReadGivenFiles(places.Files);
  if (!places.ProgramPath.empty()) discovery.ReadProgramPlace(places.ProgramPath);
  discovery.ReadBaseFolder(places.UserFolder, TBaseOrigin::kUserFolder);
  for (const std::string& folder : places.SystemFolders) {
    discovery.ReadBaseFolder(folder, TBaseOrigin::kSystemFolder);
  }
  return !catalogue.Bases.empty();
}

void RereadBaseFolders(const TBasePlaces& places, TCatalogue& catalogue) {
  std::erase_if(catalogue.Bases, [](const TOneBase& base) {
    return base.Origin == TBaseOrigin::kUserFolder || base.Origin == TBaseOrigin::kSystemFolder;
  });
  TDiscovery discovery(catalogue, nullptr);
  discovery.ReadBaseFolder(places.UserFolder, TBaseOrigin::kUserFolder);
  for (const std::string& folder : places.SystemFolders) {
    discovery.ReadBaseFolder(folder, TBaseOrigin::kSystemFolder);
  }
}

bool FindBases(const std::string& program_path, TCatalogue& catalogue) {
  TDiscovery(catalogue, nullptr).ReadProgramPlace(program_path);
  return !catalogue.Bases.empty();
}

}  // namespace pestrel
