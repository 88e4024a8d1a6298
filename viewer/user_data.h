// The reader's own files in the user's data folder, the favourites and the reading
// positions: read once at start, written whenever they change.
#pragma once

#include <string>

#include "viewer/favourites.h"
#include "viewer/positions.h"

namespace pestrel {

class TUserData {
 public:
  // Reads both files of `folder` ($XDG_DATA_HOME/pestrel); with an empty folder they are
  // kept in memory only, for this run.
  void Load(std::string folder);
  const std::string& Folder() const { return folder_; }

  TFavourites& Favourites() { return favourites_; }
  const TFavourites& Favourites() const { return favourites_; }
  TPositions& Positions() { return positions_; }
  const TPositions& Positions() const { return positions_; }

  // Write a file anew (true without a folder); false, with why in `error`, when it fails.
  bool SaveFavourites(std::string& error) const;
  bool SavePositions(std::string& error) const;

 private:
  std::string PathOf(std::string_view name) const;

  std::string folder_;
  TFavourites favourites_;
  TPositions positions_;
};

}  // namespace pestrel
