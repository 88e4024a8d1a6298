// Picking up where the reader left off: per base, the seed of its reading order and the
// position, kept when a viewer closes and restored when the base is opened again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bases/body.h"
#include "bases/catalogue.h"
#include "bases/random.h"
#include "viewer/user_file.h"

namespace pestrel {

struct TReadingState;

inline constexpr std::string_view kPositionsFileName = "positions.tsv";
// The bounds of the file: places kept (one a base; keeping one more forgets the one kept
// first), bytes of one line (an id of up to about a thousand characters), bytes of the
// whole file, which so many lines always fit in. Reading stops at the first one passed
// (see TUserFileLimits).
inline constexpr size_t kMaxPositions = 10000;
inline constexpr size_t kMaxPositionLineBytes = 1024;
inline constexpr int64_t kMaxPositionsFileBytes =
    static_cast<int64_t>(kMaxPositions * (kMaxPositionLineBytes + 1));

struct TSavedPosition {
  uint32_t Seed = 0;     // the order is MakeOrder from a generator seeded with it
  int32_t Position = 1;  // Position when the viewer closed
  int32_t Count = 0;     // the base's items then; another count means another base
};

// The place's line of the file, without its line end.
std::string PositionLine(std::string_view base_id, const TSavedPosition& saved);

// The saved positions by base id. In the file, one line each: base id, seed, position,
// count, separated by TABs.
class TPositions {
 public:
  // Every well-formed line, in one pass and within the file's limits; a damaged one (other
  // than four fields, a bad id, a number that does not fit, a negative count, an id already
  // read) is skipped and counted. A missing file gives none.
  TUserFileReading Load(const std::string& path);
  bool Save(const std::string& path, std::string& error) const;
  // The bytes Save writes.
  std::string FileBytes() const;
  size_t SkippedLines() const { return skipped_lines_; }

  const TSavedPosition* Find(std::string_view base_id) const;
  // Keeps the place; a new one beyond kMaxPositions makes room by forgetting the place kept
  // first.
  void Remember(std::string_view base_id, const TSavedPosition& saved);

 private:
  std::vector<std::pair<std::string, TSavedPosition>> entries_;  // in the order first kept
  std::unordered_map<std::string, size_t> index_;                // id -> its entry
  size_t skipped_lines_ = 0;
};

// Puts `reading` back at the kept place when it still has the kept number of items (a place
// outside them is left alone). False when that number changed: the kept order and place are
// of another base then.
bool RestoreSavedPlace(const TSavedPosition& saved, TReadingState& reading);

// Opens base `index` with an order that can be rebuilt from its seed, kept in OrderSeed: the
// saved seed and position when `saved` is given and the base still has its item count,
// otherwise a new seed drawn from `random` and Position 1. Loading fails as
// LoadReadingState does.
bool LoadResumedReadingState(const TCatalogue& catalogue, int index, TRandom& random,
                             const TSavedPosition* saved, TReadingState& reading,
                             TLoadError* error = nullptr);

// What to keep for the base when its viewer closes.
TSavedPosition PositionToSave(const TReadingState& reading, uint32_t seed);

}  // namespace pestrel
