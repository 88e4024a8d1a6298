#include "viewer/user_data.h"

#include <utility>

namespace pestrel {

void TUserData::Load(std::string folder) {
  folder_ = std::move(folder);
  favourites_ = {};
  positions_ = {};
  if (folder_.empty()) return;
  favourites_.Load(PathOf(kFavouritesFileName));
  positions_.Load(PathOf(kPositionsFileName));
}

std::string TUserData::PathOf(std::string_view name) const {
  std::string path = folder_;
  if (!path.empty() && path.back() != '/') path += '/';
  return path.append(name);
}

bool TUserData::SaveFavourites(std::string& error) const {
  return folder_.empty() || favourites_.Save(PathOf(kFavouritesFileName), error);
}

bool TUserData::SavePositions(std::string& error) const {
  return folder_.empty() || positions_.Save(PathOf(kPositionsFileName), error);
}

}  // namespace pestrel
