// Adding a base file to the user's base folder: checked whole, written whole or not at all.
#pragma once

#include <string>

#include "bases/catalogue.h"
#include "bases/file.h"
#include "bases/load_error.h"

namespace pestrel {

// What happens when the folder already holds a file of the source's name.
enum class TNameClash {
  kNewName,  // the new file gets the first free name of "NAME-2.psl", "NAME-3.psl", ...
  kReplace,  // the new file replaces it (a regular file with write permission only)
};

enum class TInstallError {
  kNone,
  kNoFolder,     // no folder to install into (no HOME), or it cannot be made (Errno says why)
  kNotABase,     // the file gives no base the reader could open: LoadError says why
  kSameId,       // another file of the folder holds a base with this id: SameIdFile names it
  kCannotWrite,  // writing failed: Write says how
};

struct TInstallResult {
  TInstallError Error = TInstallError::kNone;
  TLoadError LoadError = TLoadError::kNone;
  TWriteResult Write;
  int Errno = 0;
  std::string Target;      // the file written, or the one that would have been
  std::string SameIdFile;  // for kSameId
  bool Renamed = false;    // a file of the source's name was there, so another name was taken
  bool Replaced = false;   // kReplace replaced a file of that name
  TOneBase Base;           // the installed base as discovery lists it from the folder
};

// Copies the first record of the base file `source` into `folder` (made when missing) under
// the source's file name (".psl" added when it lacks it). The record must read and open
// whole, as the reader would open it, and its zlib stream must fill it (see psl check); the
// copy is written beside its place, synced, checked again there, and only then renamed into
// place. A base whose id another file of the
// folder holds is refused: discovery would list only one of the two.
TInstallResult InstallBaseFile(const std::string& source, const std::string& folder,
                               TNameClash clash);

}  // namespace pestrel
