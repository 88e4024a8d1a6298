// Finding the bases and keeping their catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bases/file.h"
#include "bases/items.h"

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

struct TOneBase {
  std::string Id;
  int32_t RecordOffset = 0;
  int32_t RecordSize = 0;
  int32_t BodySize = 0;
  int32_t HeaderSize = 0;
  THeaderText Header;
  std::string Name;
};

// Everything discovery learns, kept for the whole run. `ProgramPath` is the file discovery
// looked at; opening a base later reads from the same place.
struct TCatalogue {
  std::vector<TOneBase> Bases;
  bool EmbeddedMode = false;
  std::string ProgramPath;
};

// The offset at which the executable image of a file ends (PE or little-endian ELF), or -1
// (also for anything but a regular file).
int32_t ImageEnd(const std::string& path);
int32_t ImageEnd(const TRegularFile& file);

// Reads one record at `offset` of the file and appends it; false (nothing added) when no
// sane record starts there. The file's size bounds every size the record claims.
bool ReadBaseRecord(const TRegularFile& file, int64_t offset, TCatalogue& catalogue);

// Fills the catalogue from the program file at `program_path` (records appended after its
// image) or from the *.psl files in its folder. True when at least one base was found.
bool FindBases(const std::string& program_path, TCatalogue& catalogue);

// The folder part of a path, up to and including its last ":", "\" or "/".
std::string FolderOf(const std::string& path);

}  // namespace pestrel
