#include "bases/body.h"

#include <zlib.h>

#include <new>
#include <stdexcept>

#include "bases/file.h"
#include "bases/record.h"

namespace pestrel {

namespace {

TLoadError InflateBody(const TOneBase& base, std::string& out) {
  TRegularFile file;
  if (const TLoadError error = OpenBaseFile(base.Path, file); error != TLoadError::kNone) {
    return error;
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

const TOneBase* BaseAt(const TCatalogue& catalogue, int index) {
  if (index < 0 || static_cast<size_t>(index) >= catalogue.Bases.size()) return nullptr;
  return &catalogue.Bases[static_cast<size_t>(index)];
}

}  // namespace

bool LoadBaseBody(const TCatalogue& catalogue, int index, std::string& out, TLoadError* error) {
  const TOneBase* base = BaseAt(catalogue, index);
  if (!base) return Report(TLoadError::kUnreadable, error);
  TLoadError result = TLoadError::kOutOfMemory;
  try {
    result = InflateBody(*base, out);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Report(result, error);
}

bool LoadBaseItems(const TOneBase& base, TItemList& items, TLoadError* error) {
  TLoadError result = TLoadError::kOutOfMemory;
  try {
    std::string body;
    result = InflateBody(base, body);
    if (result == TLoadError::kNone && !TItemList::FromBody(std::move(body), kMaxItems, items)) {
      result = TLoadError::kTooManyItems;
    }
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Report(result, error);
}

bool LoadBaseItems(const TCatalogue& catalogue, int index, TItemList& items, TLoadError* error) {
  const TOneBase* base = BaseAt(catalogue, index);
  if (!base) return Report(TLoadError::kUnreadable, error);
  return LoadBaseItems(*base, items, error);
}

}  // namespace pestrel
