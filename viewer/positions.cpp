/*
 * Reads and writes the saved places as TAB-separated lines, and reopens a base at its saved place.
 * TPositions keeps entries_ in the order first kept, with index_ mapping each id to its slot in
 * entries_. Load fills both from the file, skipping and counting bad or repeated lines, and
 * FileBytes and Save write them back in that same order. LoadResumedReadingState builds the
 * reading order from a seed, either the saved one or a fresh one, and RestoreSavedPlace checks
 * that the item count still matches. When the count has changed, the order is remade from a new
 * seed, and OrderSeed records the seed the final order came from.
 */
#include "viewer/positions.h"

#include <charconv>

#include "bases/header.h"
#include "viewer/state.h"
#include "viewer/user_file.h"
#include "viewer/viewer.h"

namespace pestrel {

namespace {

// The whole field must be consumed, so "12x" fails. A value too large for TNumber gives
// result_out_of_range, so a seed of 4294967296 is refused.
template <typename TNumber>
bool ParseNumber(std::string_view field, TNumber& value) {
  const char* end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(field.data(), end, value);
  return !field.empty() && error == std::errc() && stop == end;
}

// Only Count must be non-negative; a negative Position is accepted here and later left alone by
// RestoreSavedPlace.
bool ParseLine(std::string_view line, std::string& id, TSavedPosition& saved) {
  const std::vector<std::string_view> fields = SplitFields(line);
  return fields.size() == 4 && ParseTextField(fields[0], id) &&
         ParseNumber(fields[1], saved.Seed) && ParseNumber(fields[2], saved.Position) &&
         ParseNumber(fields[3], saved.Count) && saved.Count >= 0;
}

}  // namespace

std::string PositionLine(std::string_view base_id, const TSavedPosition& saved) {
  return TextField(base_id) + '\t' + std::to_string(saved.Seed) + '\t' +
         std::to_string(saved.Position) + '\t' + std::to_string(saved.Count);
}

// Clearing first keeps a second Load from mixing two files. For a repeated id, the first line read
// wins and each later one counts as skipped.
TUserFileReading TPositions::Load(const std::string& path) {
  entries_.clear();
  index_.clear();
  skipped_lines_ = 0;
  return ReadUserFile(path, {kMaxPositions, kMaxPositionLineBytes, kMaxPositionsFileBytes},
                      [this](std::string_view line) {
                        std::string id;
                        TSavedPosition saved;
                        if (ParseLine(line, id, saved) && !index_.contains(id)) {
                          index_.emplace(id, entries_.size());
                          entries_.emplace_back(std::move(id), saved);
                          return true;
                        }
                        ++skipped_lines_;
                        return false;
                      });
}

// Lines keep the first-kept order, so after a save and a load, Remember still forgets the same
// place first.
std::string TPositions::FileBytes() const {
  std::string bytes;
  for (const auto& [id, saved] : entries_) bytes.append(PositionLine(id, saved)).append("\n");
  return bytes;
}

bool TPositions::Save(const std::string& path, std::string& error) const {
  return WriteUserFile(path, FileBytes(), error);
}

// The pointer goes into entries_ and holds only until the next Remember or Load, which can move or
// erase entries.
const TSavedPosition* TPositions::Find(std::string_view base_id) const {
  const auto found = index_.find(std::string(base_id));
  return found == index_.end() ? nullptr : &entries_[found->second].second;
}

void TPositions::Remember(std::string_view base_id, const TSavedPosition& saved) {
  if (const auto found = index_.find(std::string(base_id)); found != index_.end()) {
    entries_[found->second].second = saved;
    return;
  }
  // An id already kept was updated in its own slot above and never reaches this point. When the
  // list is full, the front entry is dropped and index_ is rebuilt, because every later slot
  // shifted down by one. With 10000 entries, a new id forgets entries_[0], renumbers the rest 0 to
  // 9998, and takes slot 9999.
  if (entries_.size() >= kMaxPositions) {
    entries_.erase(entries_.begin());
    index_.clear();
    for (size_t k = 0; k < entries_.size(); ++k) index_.emplace(entries_[k].first, k);
  }
  index_.emplace(std::string(base_id), entries_.size());
  entries_.emplace_back(std::string(base_id), saved);
}

bool RestoreSavedPlace(const TSavedPosition& saved, TReadingState& reading) {
  if (saved.Count != reading.Count()) return false;
  // With Count 5, a saved Position of 7 leaves Position as loaded and Resumed false, yet the
  // result is true, so the saved order stands.
  if (saved.Position >= 0 && saved.Position < reading.Count()) {
    reading.Position = saved.Position;
    reading.Resumed = true;
  }
  return true;
}

bool LoadResumedReadingState(const TCatalogue& catalogue, int index, TRandom& random,
                             const TSavedPosition* saved, TReadingState& reading,
                             TLoadError* error) {
  uint32_t seed = saved ? saved->Seed : random.Next();
  TRandom ordering(seed);
  const bool loaded = LoadReadingState(catalogue, index, ordering, reading, error);
  if (loaded && saved && !RestoreSavedPlace(*saved, reading)) {
    // The base has changed since: its old order and place mean nothing now.
    seed = random.Next();
    TRandom fresh(seed);
    // This guards HeaderValue against an index outside the catalogue; such a base gets empty
    // options.
    const bool known = index >= 0 && static_cast<size_t>(index) < catalogue.Bases.size();
    reading.Order =
        MakeOrder(reading.Count(), known ? HeaderValue(catalogue, index, "options") : "", fresh);
  }
  // This is set even when loading failed.
  reading.OrderSeed = seed;
  return loaded;
}

TSavedPosition PositionToSave(const TReadingState& reading, uint32_t seed) {
  return {seed, reading.Position, reading.Count()};
}

}  // namespace pestrel
