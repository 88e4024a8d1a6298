// Finding the bases and keeping their catalogue.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace pestrel {

struct TOneBase {
  std::string Id;
  int32_t RecordOffset = 0;
  int32_t RecordSize = 0;
  int32_t BodySize = 0;
  int32_t HeaderSize = 0;
  std::string Header;
  std::string Name;
};

// Everything discovery learns, kept for the whole run. `ProgramPath` is the file discovery
// looked at; opening a base later reads from the same place.
struct TCatalogue {
  std::vector<TOneBase> Bases;
  bool EmbeddedMode = false;
  std::string ProgramPath;
};

// The offset at which the executable image of a file ends (PE or little-endian ELF), or -1.
int32_t ImageEnd(const std::string& path);

// Reads one record at the stream's position and appends it; false (nothing added) when no
// sane record starts there. `file_size` bounds every size the record claims.
bool ReadBaseRecord(std::istream& stream, int64_t file_size, TCatalogue& catalogue);

// Fills the catalogue from the program file at `program_path` (records appended after its
// image) or from the *.psl files in its folder. True when at least one base was found.
bool FindBases(const std::string& program_path, TCatalogue& catalogue);

// The folder part of a path, up to and including its last ":", "\" or "/".
std::string FolderOf(const std::string& path);

}  // namespace pestrel
