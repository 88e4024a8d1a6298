#include "bases/body.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "bases/file.h"
#include "bases/record.h"

namespace pestrel {

namespace {

// Compressed bytes read at a time: a few reads for the largest real base, and a record that
// claims gigabytes of compressed data costs no more memory than its body.
constexpr size_t kCompressedPiece = 256 * 1024;

TLoadError InflateBody(const TOneBase& base, std::string& out) {
  TRegularFile file;
  if (const TLoadError error = OpenBaseFile(base.Path, file); error != TLoadError::kNone) {
    return error;
  }
  if (base.BodySize > kMaxBodySize) return TLoadError::kBodyTooLarge;
  // The file may have changed since discovery: its sizes are checked again.
  const TRecordFixedPart part{base.RecordSize, base.HeaderSize, base.BodySize};
  if (!RecordSizesSane(part, base.RecordOffset, file.Size())) return TLoadError::kSizesChanged;
  return InflateBaseRecord(file, base, out);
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

TInflatedBody InflateRecordBody(const TRegularFile& file, int64_t offset, int64_t compressed_size,
                                int32_t body_size) {
  TInflatedBody result;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    result.End = TInflateEnd::kOutOfMemory;
    return result;
  }
  // One byte more than the body size shows a body that is longer than it claims.
  std::string body(static_cast<size_t>(body_size) + 1, '\0');
  stream.next_out = reinterpret_cast<Bytef*>(body.data());
  stream.avail_out = static_cast<uInt>(body.size());
  std::string piece;
  int64_t left = compressed_size;
  for (;;) {
    if (stream.avail_in == 0) {
      if (left == 0) {
        result.End = TInflateEnd::kCutShort;
        break;
      }
      const auto size = static_cast<size_t>(std::min<int64_t>(left, kCompressedPiece));
      if (!file.ReadAt(offset + (compressed_size - left), size, piece)) {
        result.End = TInflateEnd::kUnreadable;
        break;
      }
      left -= static_cast<int64_t>(size);
      stream.next_in = reinterpret_cast<Bytef*>(piece.data());
      stream.avail_in = static_cast<uInt>(size);
    }
    const int rc = inflate(&stream, Z_NO_FLUSH);
    if (stream.total_out > static_cast<uLong>(body_size)) {
      result.End = TInflateEnd::kTooLong;
      break;
    }
    if (rc == Z_STREAM_END) {
      result.End = TInflateEnd::kStreamEnded;
      break;
    }
    if (rc == Z_MEM_ERROR) {
      result.End = TInflateEnd::kOutOfMemory;
      break;
    }
    // Z_BUF_ERROR with input left would mean no progress at all: zlib never gives it then.
    if ((rc != Z_OK && rc != Z_BUF_ERROR) || (rc == Z_BUF_ERROR && stream.avail_in > 0)) {
      result.End = TInflateEnd::kDamaged;
      result.ZlibMessage = stream.msg ? stream.msg : "no detail";
      break;
    }
  }
  result.Consumed = static_cast<int64_t>(stream.total_in);
  body.resize(std::min<size_t>(stream.total_out, static_cast<size_t>(body_size)));
  inflateEnd(&stream);
  result.Body = std::move(body);
  return result;
}

TLoadError InflateBaseRecord(const TRegularFile& file, const TOneBase& base, std::string& out,
                             int64_t* trailing) {
  const int64_t compressed =
      static_cast<int64_t>(base.RecordSize) - kFixedPartSize - base.HeaderSize;
  TInflatedBody inflated = InflateRecordBody(
      file, static_cast<int64_t>(base.RecordOffset) + kFixedPartSize + base.HeaderSize, compressed,
      base.BodySize);
  switch (inflated.End) {
    case TInflateEnd::kStreamEnded:
      // Bytes after the end of the stream inside the record are not read: a body that
      // inflates whole is taken, as a one-call inflation takes it.
      if (trailing) *trailing = compressed - inflated.Consumed;
      out = std::move(inflated.Body);
      return TLoadError::kNone;
    case TInflateEnd::kUnreadable:
      return TLoadError::kUnreadable;
    case TInflateEnd::kOutOfMemory:
      return TLoadError::kOutOfMemory;
    case TInflateEnd::kTooLong:
    case TInflateEnd::kCutShort:
    case TInflateEnd::kDamaged:
      break;
  }
  return TLoadError::kDamaged;
}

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
