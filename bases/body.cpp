#include "bases/body.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "bases/record.h"

namespace pestrel {

namespace {

bool IdNamesAFile(const std::string& id) {
  // The id comes from the file itself: it must not lead out of the program's folder.
  return id.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

}  // namespace

std::string BaseFilePath(const TCatalogue& catalogue, int index) {
  const TOneBase& base = catalogue.Bases.at(static_cast<size_t>(index));
  if (catalogue.EmbeddedMode) return catalogue.ProgramPath;
  if (!IdNamesAFile(base.Id)) return {};
  const std::string folder = FolderOf(catalogue.ProgramPath);
  const std::string exact = folder + base.Id + ".psl";
  std::error_code error;
  if (std::filesystem::exists(exact, error)) return exact;
  // Discovery matched "*.psl" without regard to case, as the handheld did; opening finds
  // the same file the same way.
  const std::string wanted = FoldAsciiCase(base.Id + ".psl");
  const std::filesystem::path dir =
      folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
  for (std::filesystem::directory_iterator it(dir, error), stop; !error && it != stop;
       it.increment(error)) {
    if (FoldAsciiCase(it->path().filename().string()) == wanted) return it->path().string();
  }
  return exact;
}

bool LoadBaseBody(const TCatalogue& catalogue, int index, std::string& out) {
  if (index < 0 || static_cast<size_t>(index) >= catalogue.Bases.size()) return false;
  const TOneBase& base = catalogue.Bases[static_cast<size_t>(index)];
  const std::string path = BaseFilePath(catalogue, index);
  if (path.empty()) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const std::streamoff file_size = file.tellg();
  if (file_size < 0) return false;

  // The file may have changed since discovery: its sizes are checked again.
  TRecordFixedPart part{base.RecordSize, base.HeaderSize, base.BodySize};
  if (!RecordSizesSane(part, base.RecordOffset, file_size)) return false;
  const int64_t compressed_size =
      static_cast<int64_t>(base.RecordSize) - kFixedPartSize - base.HeaderSize;
  std::string compressed(static_cast<size_t>(compressed_size), '\0');
  file.seekg(static_cast<std::streamoff>(base.RecordOffset) + kFixedPartSize + base.HeaderSize);
  file.read(compressed.data(), compressed_size);
  if (file.gcount() != compressed_size) return false;

  std::string body(static_cast<size_t>(base.BodySize), '\0');
  uLongf body_size = static_cast<uLongf>(base.BodySize);
  const int rc = uncompress(reinterpret_cast<Bytef*>(body.data()), &body_size,
                            reinterpret_cast<const Bytef*>(compressed.data()),
                            static_cast<uLong>(compressed_size));
  if (rc != Z_OK) return false;
  body.resize(body_size);
  out = std::move(body);
  return true;
}

}  // namespace pestrel
