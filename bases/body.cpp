#include "bases/body.h"

#include <zlib.h>

#include <filesystem>
#include <iterator>
#include <new>
#include <stdexcept>

#include "bases/file.h"
#include "bases/record.h"

namespace pestrel {

namespace {

bool IdNamesAFile(const std::string& id) {
  // The id comes from the file itself: it must not lead out of the program's folder.
  return id.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

TLoadError InflateBody(const TCatalogue& catalogue, int index, std::string& out) {
  if (index < 0 || static_cast<size_t>(index) >= catalogue.Bases.size()) {
    return TLoadError::kUnreadable;
  }
  const TOneBase& base = catalogue.Bases[static_cast<size_t>(index)];
  const std::string path = BaseFilePath(catalogue, index);
  if (path.empty()) return TLoadError::kUnreadable;
  TRegularFile file;
  switch (file.Open(path)) {
    case TRegularFile::TOpenResult::kOpened:
      break;
    case TRegularFile::TOpenResult::kNotRegularFile:
      return TLoadError::kNotRegularFile;
    case TRegularFile::TOpenResult::kCannotOpen:
      return TLoadError::kUnreadable;
  }
  if (base.BodySize > kMaxBodySize) return TLoadError::kBodyTooLarge;
  // The file may have changed since discovery: its sizes are checked again.
  const TRecordFixedPart part{base.RecordSize, base.HeaderSize, base.BodySize};
  if (!RecordSizesSane(part, base.RecordOffset, file.Size())) return TLoadError::kSizesChanged;
  const int64_t compressed_size =
      static_cast<int64_t>(base.RecordSize) - kFixedPartSize - base.HeaderSize;
  std::string compressed;
  if (!file.ReadAt(static_cast<int64_t>(base.RecordOffset) + kFixedPartSize + base.HeaderSize,
                   static_cast<size_t>(compressed_size), compressed)) {
    return TLoadError::kUnreadable;
  }

  std::string body(static_cast<size_t>(base.BodySize), '\0');
  uLongf body_size = static_cast<uLongf>(base.BodySize);
  const int rc = uncompress(reinterpret_cast<Bytef*>(body.data()), &body_size,
                            reinterpret_cast<const Bytef*>(compressed.data()),
                            static_cast<uLong>(compressed_size));
  if (rc == Z_MEM_ERROR) return TLoadError::kOutOfMemory;
  if (rc != Z_OK) return TLoadError::kDamaged;
  body.resize(body_size);
  out = std::move(body);
  return TLoadError::kNone;
}

bool Report(TLoadError result, TLoadError* error) {
  if (error) *error = result;
  return result == TLoadError::kNone;
}

struct TLoadErrorTexts {
  std::u16string_view Russian;
  std::string_view English;
};

// In the order of TLoadError.
constexpr TLoadErrorTexts kLoadErrorTexts[] = {
    {u"", ""},
    {u"Файл базы не найден или не читается.", "its file is missing or cannot be read"},
    {u"На месте файла базы — не обычный файл.", "its file is not a regular file"},
    {u"Файл базы изменился после запуска программы.",
     "the file changed: the record no longer fits in it"},
    {u"Данные базы повреждены.", "the compressed body is damaged"},
    {u"База слишком велика.", "the body size is over the limit"},
    {u"В базе слишком много записей.", "the body holds more items than the limit"},
    {u"Недостаточно памяти.", "out of memory"},
};
static_assert(std::size(kLoadErrorTexts) == static_cast<size_t>(TLoadError::kOutOfMemory) + 1);

const TLoadErrorTexts& TextsOf(TLoadError error) {
  return kLoadErrorTexts[static_cast<size_t>(error)];
}

}  // namespace

std::u16string_view LoadErrorText(TLoadError error) {
  return TextsOf(error).Russian;
}

std::string_view LoadErrorEnglish(TLoadError error) {
  return TextsOf(error).English;
}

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

bool LoadBaseBody(const TCatalogue& catalogue, int index, std::string& out, TLoadError* error) {
  TLoadError result = TLoadError::kOutOfMemory;
  try {
    result = InflateBody(catalogue, index, out);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Report(result, error);
}

bool LoadBaseItems(const TCatalogue& catalogue, int index, TItemList& items, TLoadError* error) {
  TLoadError result = TLoadError::kOutOfMemory;
  try {
    std::string body;
    result = InflateBody(catalogue, index, body);
    if (result == TLoadError::kNone && !TItemList::FromBody(std::move(body), kMaxItems, items)) {
      result = TLoadError::kTooManyItems;
    }
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Report(result, error);
}

}  // namespace pestrel
