// The reader's own files in the user's data folder, the favourites and the reading
// positions: read once at start, and changed one favourite or one place at a time.
//
// Several readers may run at once (their single-instance channel can be refused), so a
// change never writes what this reader read at start: it takes the file's lock, reads the
// file again, makes its one change there and writes the file atomically. A file that is
// there but cannot be read whole is never written over: the change is refused instead.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "viewer/favourites.h"
#include "viewer/positions.h"

namespace pestrel {

enum class TUserChangeResult {
  kDone,        // made and written (without a folder: made for this run)
  kNotWritten,  // made for this run, but the file could not be written: tried again with
                // the next change
  // Refused, nothing changed:
  kUnreadable,  // the file is there but cannot be read; it is left as it is
  kOverLimit,   // the file passes its limits; it is left as it is
  kBusy,        // another reader held the file's lock for longer than kUserFileLockWaitMs
  kTooLong,     // the line would pass the file's line limit
  kFull,        // the file holds as many favourites, or as many bytes, as it may
};

struct TUserChange {
  TUserChangeResult Result = TUserChangeResult::kDone;
  std::string Error;  // the path and what happened, for all but kDone
};

class TUserData {
 public:
  // Reads both files of `folder` ($XDG_DATA_HOME/pestrel); with an empty folder they are
  // kept in memory only, for this run.
  void Load(std::string folder);
  const std::string& Folder() const { return folder_; }
  // One line for each file that was not read whole (for stderr: the reader has no log).
  const std::vector<std::string>& Warnings() const { return warnings_; }

  const TFavourites& Favourites() const { return favourites_; }
  const TPositions& Positions() const { return positions_; }

  // Makes `favourite` one (`wanted`) or takes it away, in the file as it is now; the
  // favourites are then those of the file, another reader's changes included.
  TUserChange SetFavourite(const TFavourite& favourite, bool wanted);
  // Keeps the place of base `base_id`, in the file as it is now.
  TUserChange KeepPosition(std::string_view base_id, const TSavedPosition& saved);

 private:
  std::string PathOf(std::string_view name) const;
  // The change `edit` (after those made for this run but not written yet), made to `kept`
  // through the file `name` as described at the top.
  template <class TFile, class TEdit>
  TUserChange Change(std::string_view name, TFile& kept, std::vector<TEdit>& unwritten, TEdit edit);

  std::string folder_;
  TFavourites favourites_;
  TPositions positions_;
  std::vector<std::string> warnings_;
  // Changes made for this run whose file could not be written yet.
  std::vector<std::pair<TFavourite, bool>> unwritten_favourites_;
  std::vector<std::pair<std::string, TSavedPosition>> unwritten_positions_;
};

}  // namespace pestrel
