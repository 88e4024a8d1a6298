#include "bases/catalogue.h"

#include <filesystem>
#include <fstream>
#include <limits>

#include "bases/header.h"
#include "bases/record.h"

namespace pestrel {

namespace {

int64_t FileSize(std::istream& stream) {
  const std::streampos here = stream.tellg();
  stream.seekg(0, std::ios::end);
  const std::streamoff size = stream.tellg();
  stream.seekg(here);
  return size < 0 ? 0 : static_cast<int64_t>(size);
}

bool IsPslName(const std::string& name) {
  if (name.size() < 4) return false;
  // The handheld's file system ignored case, so "BASE.PSL" is a base file as well.
  return FoldAsciiCase(name.substr(name.size() - 4)) == ".psl";
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of(":\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool ReadBaseRecord(std::istream& stream, int64_t file_size, TCatalogue& catalogue) {
  const std::streamoff pos = stream.tellg();
  if (pos < 0) return false;
  std::string fixed(static_cast<size_t>(kFixedPartSize), '\0');
  stream.read(fixed.data(), kFixedPartSize);
  TRecordFixedPart part;
  if (stream.gcount() != kFixedPartSize || !ParseFixedPart(fixed, part)) return false;
  // Every size is checked against the file before anything is allocated from it.
  if (!RecordSizesSane(part, pos, file_size)) return false;
  std::string header(static_cast<size_t>(part.HeaderSize), '\0');
  stream.read(header.data(), part.HeaderSize);
  if (stream.gcount() != part.HeaderSize) return false;
  if (pos > std::numeric_limits<int32_t>::max()) return false;

  TOneBase base;
  base.RecordOffset = static_cast<int32_t>(pos);
  base.RecordSize = part.RecordSize;
  base.HeaderSize = part.HeaderSize;
  base.BodySize = part.BodySize;
  base.Id = HeaderValue(header, "id");
  base.Name = HeaderValue(header, "Name");
  base.Header = std::move(header);
  catalogue.Bases.push_back(std::move(base));
  return true;
}

bool FindBases(const std::string& program_path, TCatalogue& catalogue) {
  catalogue.ProgramPath = program_path;
  const int64_t end = ImageEnd(program_path);
  std::error_code error;
  const auto size = std::filesystem::file_size(program_path, error);
  const int64_t file_size = error ? 0 : static_cast<int64_t>(size);

  if (file_size > end + 2048) {
    catalogue.EmbeddedMode = true;
    std::ifstream file(program_path, std::ios::binary);
    if (file && end >= 0) {
      file.seekg(end);
      while (ReadBaseRecord(file, file_size, catalogue)) {
        const TOneBase& last = catalogue.Bases.back();
        file.clear();
        file.seekg(static_cast<std::streamoff>(last.RecordOffset) + last.RecordSize);
      }
    }
  } else {
    catalogue.EmbeddedMode = false;
    std::string folder = FolderOf(program_path);
    const std::filesystem::path dir =
        folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    // The folder's own listing order, unsorted, as the file system returns it.
    for (std::filesystem::directory_iterator it(dir, error), stop; !error && it != stop;
         it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (!IsPslName(name) || name.size() > 259) continue;
      std::error_code kind_error;
      if (it->is_directory(kind_error)) continue;
      std::ifstream file(it->path(), std::ios::binary);
      if (!file) continue;
      ReadBaseRecord(file, FileSize(file), catalogue);
    }
  }
  return !catalogue.Bases.empty();
}

}  // namespace pestrel
