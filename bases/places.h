// Where the bases of this user are: the folders the XDG base directory variables name.
#pragma once

#include <string>
#include <vector>

#include "bases/catalogue.h"

namespace pestrel {

// The reader's folder in the user's data: pestrel under $XDG_DATA_HOME, or under
// $HOME/.local/share when that is unset, empty or relative. Empty when neither gives an
// absolute path. Null arguments stand for unset variables.
std::string UserDataFolder(const char* data_home, const char* home);

// The folder of the user's own bases: pestrel/bases under $XDG_DATA_HOME, or under
// $HOME/.local/share when that is unset, empty or relative. Empty when neither gives an
// absolute path. Null arguments stand for unset variables.
std::string UserBaseFolder(const char* data_home, const char* home);

// pestrel/bases under each absolute folder of $XDG_DATA_DIRS, in its order
// (/usr/local/share:/usr/share when unset or empty); relative entries are ignored.
std::vector<std::string> SystemBaseFolders(const char* data_dirs);

// Every place of this process: the program file at `program_path`, the files the user
// named, and the base folders and the data folder its environment gives.
TBasePlaces OwnBasePlaces(std::string program_path, std::vector<std::string> files = {});

}  // namespace pestrel
