#include "viewer/positions.h"

#include <charconv>

#include "bases/header.h"
#include "viewer/state.h"
#include "viewer/user_file.h"
#include "viewer/viewer.h"

namespace pestrel {

namespace {

template <typename TNumber>
bool ParseNumber(std::string_view field, TNumber& value) {
  const char* end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(field.data(), end, value);
  return !field.empty() && error == std::errc() && stop == end;
}

bool ParseLine(std::string_view line, std::string& id, TSavedPosition& saved) {
  const std::vector<std::string_view> fields = SplitFields(line);
  return fields.size() == 4 && ParseTextField(fields[0], id) &&
         ParseNumber(fields[1], saved.Seed) && ParseNumber(fields[2], saved.Position) &&
         ParseNumber(fields[3], saved.Count) && saved.Count >= 0;
}

}  // namespace

void TPositions::Load(const std::string& path) {
  entries_.clear();
  skipped_lines_ = 0;
  for (const std::string& line : ReadUserFileLines(path)) {
    std::string id;
    TSavedPosition saved;
    if (ParseLine(line, id, saved) && Find(id) == nullptr) {
      entries_.emplace_back(std::move(id), saved);
    } else {
      ++skipped_lines_;
    }
  }
}

bool TPositions::Save(const std::string& path, std::string& error) const {
  std::string bytes;
  for (const auto& [id, saved] : entries_) {
    bytes += TextField(id) + '\t' + std::to_string(saved.Seed) + '\t' +
             std::to_string(saved.Position) + '\t' + std::to_string(saved.Count) + '\n';
  }
  return WriteUserFile(path, bytes, error);
}

const TSavedPosition* TPositions::Find(std::string_view base_id) const {
  for (const auto& [id, saved] : entries_) {
    if (id == base_id) return &saved;
  }
  return nullptr;
}

void TPositions::Remember(std::string_view base_id, const TSavedPosition& saved) {
  for (auto& [id, kept] : entries_) {
    if (id == base_id) {
      kept = saved;
      return;
    }
  }
  entries_.emplace_back(std::string(base_id), saved);
}

bool RestoreSavedPlace(const TSavedPosition& saved, TReadingState& reading) {
  if (saved.Count != reading.Count()) return false;
  if (saved.Position >= 0 && saved.Position < reading.Count()) reading.Position = saved.Position;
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
    const bool known = index >= 0 && static_cast<size_t>(index) < catalogue.Bases.size();
    reading.Order =
        MakeOrder(reading.Count(), known ? HeaderValue(catalogue, index, "options") : "", fresh);
  }
  reading.OrderSeed = seed;
  return loaded;
}

TSavedPosition PositionToSave(const TReadingState& reading, uint32_t seed) {
  return {seed, reading.Position, reading.Count()};
}

}  // namespace pestrel
