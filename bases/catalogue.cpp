#include "bases/catalogue.h"

#include <filesystem>
#include <limits>

#include "bases/header.h"
#include "bases/record.h"

namespace pestrel {

namespace {

bool IsPslName(const std::string& name) {
  if (name.size() < 4) return false;
  // The handheld's file system ignored case, so "BASE.PSL" is a base file as well.
  return FoldAsciiCase(name.substr(name.size() - 4)) == ".psl";
}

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

bool ReadBaseRecord(const TRegularFile& file, int64_t offset, TCatalogue& catalogue) {
  char fixed[kFixedPartSize];
  TRecordFixedPart part;
  if (!file.ReadAt(offset, fixed, sizeof fixed) ||
      !ParseFixedPart(std::string_view(fixed, sizeof fixed), part)) {
    return false;
  }
  // Every size is checked against the file and the limits before anything is allocated
  // from it.
  if (!RecordSizesSane(part, offset, file.Size())) return false;
  if (offset > std::numeric_limits<int32_t>::max()) return false;
  std::string header;
  if (!file.ReadAt(offset + kFixedPartSize, static_cast<size_t>(part.HeaderSize), header)) {
    return false;
  }

  TOneBase base;
  base.RecordOffset = static_cast<int32_t>(offset);
  base.RecordSize = part.RecordSize;
  base.HeaderSize = part.HeaderSize;
  base.BodySize = part.BodySize;
  base.Header = std::move(header);
  base.Id = HeaderValue(base.Header, "id");
  base.Name = HeaderValue(base.Header, "Name");
  catalogue.Bases.push_back(std::move(base));
  return true;
}

bool FindBases(const std::string& program_path, TCatalogue& catalogue) {
  catalogue.ProgramPath = program_path;
  TRegularFile program;
  const bool program_open = program.Open(program_path) == TRegularFile::TOpenResult::kOpened;
  const int64_t end = program_open ? ImageEnd(program) : -1;
  const int64_t file_size = program_open ? program.Size() : 0;

  if (file_size > end + 2048) {
    catalogue.EmbeddedMode = true;
    if (end >= 0) {
      int64_t offset = end;
      while (ReadBaseRecord(program, offset, catalogue)) {
        const TOneBase& last = catalogue.Bases.back();
        offset = static_cast<int64_t>(last.RecordOffset) + last.RecordSize;
      }
    }
  } else {
    catalogue.EmbeddedMode = false;
    std::string folder = FolderOf(program_path);
    const std::filesystem::path dir =
        folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    std::error_code error;
    // The folder's own listing order, unsorted, as the file system returns it.
    for (std::filesystem::directory_iterator it(dir, error), stop; !error && it != stop;
         it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (!IsPslName(name) || name.size() > 259) continue;
      // Folders, FIFOs and device nodes are refused by the open itself, without blocking.
      TRegularFile file;
      if (file.Open(it->path().string()) != TRegularFile::TOpenResult::kOpened) continue;
      ReadBaseRecord(file, 0, catalogue);
    }
  }
  return !catalogue.Bases.empty();
}

}  // namespace pestrel
