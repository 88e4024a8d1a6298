// Reading and inflating one base's body, and splitting it into its items.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bases/catalogue.h"
#include "bases/file.h"
#include "bases/items.h"
#include "bases/load_error.h"

namespace pestrel {

// How inflating a record's compressed body ended.
enum class TInflateEnd {
  kStreamEnded,  // the zlib stream ended within the body size
  kTooLong,      // it inflates to more than the body size
  kCutShort,     // the compressed bytes ran out before the stream ended
  kDamaged,      // zlib refused the data (ZlibMessage says why)
  kUnreadable,   // reading the file failed
  kOutOfMemory,
};

struct TInflatedBody {
  TInflateEnd End = TInflateEnd::kDamaged;
  std::string Body;         // what was inflated, at most the body size
  int64_t Consumed = 0;     // compressed bytes taken by the stream
  std::string ZlibMessage;  // for kDamaged
};

// Inflates the `compressed_size` bytes at `offset` of the file into at most `body_size`
// bytes. The compressed bytes are read a piece at a time and only until the stream ends,
// so memory follows the body size a record declares, whatever its compressed size claims.
TInflatedBody InflateRecordBody(const TRegularFile& file, int64_t offset, int64_t compressed_size,
                                int32_t body_size);

// InflateRecordBody for the record of `base` in `file`, as the reader takes a body: kNone
// with the body in `out`, else why not (`out` is then left as it was). `trailing`, when
// given, gets the number of the record's compressed bytes after the end of its zlib stream,
// which opening the base never reads.
TLoadError InflateBaseRecord(const TRegularFile& file, const TOneBase& base, std::string& out,
                             int64_t* trailing = nullptr);

// Reads the compressed body of base `index` from where discovery found it and inflates it.
// On failure `out` is left as it was and `error`, when given, says why.
bool LoadBaseBody(const TCatalogue& catalogue, int index, std::string& out,
                  TLoadError* error = nullptr);

// LoadBaseBody, then the body split into its items (at most kMaxItems). On failure `items`
// is left as it was. An allocation failure is reported as kOutOfMemory, never thrown.
bool LoadBaseItems(const TCatalogue& catalogue, int index, TItemList& items,
                   TLoadError* error = nullptr);
bool LoadBaseItems(const TOneBase& base, TItemList& items, TLoadError* error = nullptr);

}  // namespace pestrel
