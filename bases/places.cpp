/*
 * Derives the folders where bases are looked for from the XDG base directory variables. DataHome
 * picks the user's data root, and Under and BasesUnder join names onto a folder. SystemBaseFolders
 * splits the data-dirs list. OwnBasePlaces reads the environment and fills a TBasePlaces from
 * these.
 */
#include "bases/places.h"

#include <cstdlib>
#include <string_view>

namespace pestrel {

namespace {

constexpr std::string_view kReaderFolder = "pestrel";
constexpr std::string_view kBasesUnder = "pestrel/bases";
constexpr const char* kDefaultDataDirs = "/usr/local/share:/usr/share";

// Relative paths in the XDG variables are invalid and ignored.
bool IsAbsolute(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

// A slash is added only when the folder lacks one, so "/data/" and "/data" both give
// "/data/pestrel". Every caller passes an absolute folder, so `folder` is never empty here.
std::string Under(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.back() != '/') path += '/';
  return path.append(name);
}

std::string BasesUnder(std::string_view folder) {
  return Under(folder, kBasesUnder);
}

// $XDG_DATA_HOME, or its default under $HOME; empty when neither is absolute.
std::string DataHome(const char* data_home, const char* home) {
  if (data_home && IsAbsolute(data_home)) return data_home;
  // HOME=/home/u gives /home/u/.local/share; a relative XDG_DATA_HOME falls through to this line
  // too.
  if (home && IsAbsolute(home)) return std::string(home) + "/.local/share";
  return {};
}

}  // namespace

std::string UserDataFolder(const char* data_home, const char* home) {
  const std::string folder = DataHome(data_home, home);
  return folder.empty() ? folder : Under(folder, kReaderFolder);
}

std::string UserBaseFolder(const char* data_home, const char* home) {
  const std::string folder = DataHome(data_home, home);
  return folder.empty() ? folder : BasesUnder(folder);
}

std::vector<std::string> SystemBaseFolders(const char* data_dirs) {
  const std::string_view list = data_dirs && *data_dirs ? data_dirs : kDefaultDataDirs;
  std::vector<std::string> folders;
  size_t start = 0;
  // The <= keeps the entry after a final colon: "/a:" yields "/a" and then "", and "/a::/b" yields
  // "/a", "", "/b". The empty entries fail IsAbsolute and are skipped, and the loop ends once
  // start passes the end.
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view entry = list.substr(start, end - start);
    if (IsAbsolute(entry)) folders.push_back(BasesUnder(entry));
    start = end + 1;
  }
  return folders;
}

TBasePlaces OwnBasePlaces(std::string program_path, std::vector<std::string> files) {
  TBasePlaces places;
  places.ProgramPath = std::move(program_path);
  places.Files = std::move(files);
  places.UserFolder = UserBaseFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  places.SystemFolders = SystemBaseFolders(std::getenv("XDG_DATA_DIRS"));
  places.DataFolder = UserDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  return places;
}

}  // namespace pestrel
