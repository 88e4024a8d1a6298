/*
 * Keeps the favourites and saved places in memory and carries each change into their files under a
 * lock. Load reads both files once and collects their warnings. SetFavourite and KeepPosition
 * check the line length, then pass an edit to Change, which locks the file, rereads it, replays
 * the edits not yet written, applies the new one, checks the size and writes. Without a folder, or
 * where the file's place cannot be written, the edit goes only to the copy in memory. With a
 * folder it is also queued, so the next successful write carries it.
 */
#include "viewer/user_data.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "bases/file.h"
#include "viewer/user_file.h"

namespace pestrel {

namespace {

using TFavouriteEdit = std::pair<TFavourite, bool>;
using TPositionEdit = std::pair<std::string, TSavedPosition>;

// Removing always succeeds, even for a favourite that is not there. Adding one already kept gives
// kDone without a second copy; only a new one at kMaxFavourites is refused.
TUserChangeResult Apply(TFavourites& favourites, const TFavouriteEdit& edit) {
  const auto& [favourite, wanted] = edit;
  if (!wanted) {
    favourites.Remove(favourite.BaseId, favourite.Text);
    return TUserChangeResult::kDone;
  }
  if (favourites.Contains(favourite.BaseId, favourite.Text)) return TUserChangeResult::kDone;
  if (favourites.Items().size() >= kMaxFavourites) return TUserChangeResult::kFull;
  favourites.Add(favourite);
  return TUserChangeResult::kDone;
}

// A place is never refused: Remember forgets the earliest one to make room.
TUserChangeResult Apply(TPositions& positions, const TPositionEdit& edit) {
  positions.Remember(edit.first, edit.second);
  return TUserChangeResult::kDone;
}

// Never a file that the next start would not read whole. Places never pass their size limit:
// so many lines of their longest fit in it.
bool FitsItsSizeLimit(const TFavourites&, const std::string& bytes) {
  return static_cast<int64_t>(bytes.size()) <= kMaxFavouritesFileBytes;
}

bool FitsItsSizeLimit(const TPositions&, const std::string&) {
  return true;
}

std::string FullText(const std::string& path) {
  return path + ": it holds as many favourites as it may (" + std::to_string(kMaxFavourites) +
         " of at most " + std::to_string(kMaxFavouritesFileBytes) + " bytes in all)";
}

}  // namespace

// Queued unwritten edits are dropped along with everything else read before.
void TUserData::Load(std::string folder) {
  folder_ = std::move(folder);
  favourites_ = {};
  positions_ = {};
  warnings_.clear();
  unwritten_favourites_.clear();
  unwritten_positions_.clear();
  if (folder_.empty()) return;
  for (const TUserFileReading& reading : {favourites_.Load(PathOf(kFavouritesFileName)),
                                          positions_.Load(PathOf(kPositionsFileName))}) {
    if (!reading.Warning.empty()) warnings_.push_back(reading.Warning);
  }
}

// A folder of "/d" or "/d/" with "positions.tsv" both give "/d/positions.tsv".
std::string TUserData::PathOf(std::string_view name) const {
  std::string path = folder_;
  if (!path.empty() && path.back() != '/') path += '/';
  return path.append(name);
}

TUserChange TUserData::SetFavourite(const TFavourite& favourite, bool wanted) {
  // Only an addition is checked, so an overlong favourite can still be taken away.
  if (wanted && FavouriteLine(favourite).size() > kMaxFavouriteLineBytes) {
    return {TUserChangeResult::kTooLong, "the favourite's line would be longer than " +
                                             std::to_string(kMaxFavouriteLineBytes) + " bytes"};
  }
  return Change(kFavouritesFileName, favourites_, unwritten_favourites_,
                TFavouriteEdit(favourite, wanted));
}

TUserChange TUserData::KeepPosition(std::string_view base_id, const TSavedPosition& saved) {
  if (PositionLine(base_id, saved).size() > kMaxPositionLineBytes) {
    return {TUserChangeResult::kTooLong, "the base's id is too long for a line of " +
                                             std::to_string(kMaxPositionLineBytes) + " bytes"};
  }
  return Change(kPositionsFileName, positions_, unwritten_positions_,
                TPositionEdit(std::string(base_id), saved));
}

template <class TFile, class TEdit>
TUserChange TUserData::Change(std::string_view name, TFile& kept, std::vector<TEdit>& unwritten,
                              TEdit edit) {
  const std::string path = PathOf(name);
  // Made for this run only: without a folder, or where the file cannot be written at all.
  const auto for_this_run = [&](std::string error) -> TUserChange {
    // The edit is applied to a copy, so a refused edit leaves `kept` as it was.
    TFile changed = kept;
    if (Apply(changed, edit) != TUserChangeResult::kDone ||
        !FitsItsSizeLimit(changed, changed.FileBytes())) {
      return {TUserChangeResult::kFull, FullText(path)};
    }
    kept = std::move(changed);
    // Without a folder there is no file to write later, so nothing is queued and the result is
    // kDone.
    if (folder_.empty()) return {};
    unwritten.push_back(std::move(edit));
    return {TUserChangeResult::kNotWritten, std::move(error)};
  };
  if (folder_.empty()) return for_this_run({});
  if (!MakePrivateFolder(folder_)) {
    return for_this_run(folder_ + ": cannot make the folder: " + std::strerror(errno));
  }
  TUserFileLock lock;
  switch (lock.Take(path, kUserFileLockWaitMs)) {
    case TUserFileLock::TResult::kLocked:
      break;
    case TUserFileLock::TResult::kCannotOpen:
      // No lock can be made beside it, so the file cannot be replaced there either.
      return for_this_run(path + ".lock: cannot make the lock file: " + std::strerror(errno));
    case TUserFileLock::TResult::kBusy:
      // The edit is neither made nor queued here.
      return {TUserChangeResult::kBusy, path + ": another program has held its lock (" + path +
                                            ".lock) for more than " +
                                            std::to_string(kUserFileLockWaitMs) + " ms"};
  }
  TFile current;
  // Rereading takes in another reader's changes made since start.
  const TUserFileReading reading = current.Load(path);
  switch (reading.State) {
    case TUserFileState::kMissing:
    case TUserFileState::kRead:
      break;
    // A file that could not be read whole is refused rather than replaced by a partial copy.
    case TUserFileState::kUnreadable:
      return {TUserChangeResult::kUnreadable, reading.Warning};
    case TUserFileState::kOverLimit:
      return {TUserChangeResult::kOverLimit, reading.Warning};
  }
  // Edits that failed to write before are replayed first, so the new file holds them too; their
  // results are not checked.
  for (const TEdit& earlier : unwritten) Apply(current, earlier);
  if (Apply(current, edit) != TUserChangeResult::kDone) {
    return {TUserChangeResult::kFull, FullText(path)};
  }
  const std::string bytes = current.FileBytes();
  if (!FitsItsSizeLimit(current, bytes)) return {TUserChangeResult::kFull, FullText(path)};
  std::string error;
  const bool written = WriteUserFile(path, bytes, error);
  // Memory takes the reread file plus the edits even when writing fails, and the edit waits in
  // `unwritten` for the next change.
  kept = std::move(current);
  if (!written) {
    unwritten.push_back(std::move(edit));
    return {TUserChangeResult::kNotWritten, error};
  }
  // The written bytes included every queued edit, so the queue is emptied.
  unwritten.clear();
  return {};
}

}  // namespace pestrel
