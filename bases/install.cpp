#include "bases/install.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <string_view>

#include "bases/body.h"
#include "bases/record.h"

namespace pestrel {

namespace {

// Discovery skips longer names.
constexpr size_t kMaxNameLength = 259;
// Tried before giving up on a free name.
constexpr int kMaxNameTries = 1000;

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts UTF-8 text to at most `length` bytes without splitting a character.
std::string CutUtf8(std::string text, size_t length) {
  if (text.size() <= length) return text;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  text.resize(length);
  return text;
}

// The stem and extension the installed file is named after: the source's own name, with
// ".psl" added when it has no such extension (discovery lists only *.psl).
struct TFileName {
  std::string Stem;
  std::string Extension;

  std::string With(int number) const {
    const std::string suffix = number > 1 ? "-" + std::to_string(number) : std::string();
    return CutUtf8(Stem, kMaxNameLength - suffix.size() - Extension.size()) + suffix + Extension;
  }
};

TFileName NameFor(const std::string& source) {
  std::string name = FileNameOf(source);
  if (name.size() >= 4 && FoldAsciiCase(std::string_view(name).substr(name.size() - 4)) == ".psl") {
    return {name.substr(0, name.size() - 4), name.substr(name.size() - 4)};
  }
  return {std::move(name), ".psl"};
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + '/' + name;
}

// Whether the record's body opens whole (it inflates to its body size and splits into at
// most kMaxItems items) and fills its record: bytes after the zlib stream, which opening the
// base never reads, would be copied for nothing, and a record may claim 2 GiB of them that
// a sparse file of a few kilobytes holds.
TLoadError CheckWholeBody(const TRegularFile& file, const TOneBase& base) {
  std::string body;
  int64_t trailing = 0;
  if (const TLoadError error = InflateBaseRecord(file, base, body, &trailing);
      error != TLoadError::kNone) {
    return error;
  }
  if (trailing > 0) return TLoadError::kDamaged;
  TItemList items;
  if (!TItemList::FromBody(std::move(body), kMaxItems, items)) {
    return TLoadError::kTooManyItems;
  }
  return TLoadError::kNone;
}

TLoadError CheckWholeBodyOrMemory(const TRegularFile& file, const TOneBase& base) {
  try {
    return CheckWholeBody(file, base);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return TLoadError::kOutOfMemory;
}

}  // namespace

TInstallResult InstallBaseFile(const std::string& source, const std::string& folder,
                               TNameClash clash) {
  TInstallResult result;
  // The record as the reader will list it, and its bytes, read once: what is checked is
  // what is written.
  TRegularFile file;
  TOneBase base;
  std::string bytes;
  result.LoadError = OpenBaseFile(source, file);
  if (result.LoadError == TLoadError::kNone) result.LoadError = ReadRecordAt(file, 0, base);
  // The body must open whole before anything is read for the copy.
  if (result.LoadError == TLoadError::kNone) result.LoadError = CheckWholeBodyOrMemory(file, base);
  if (result.LoadError == TLoadError::kNone &&
      !file.ReadAt(0, static_cast<size_t>(base.RecordSize), bytes)) {
    result.LoadError = TLoadError::kUnreadable;
  }
  base.Path = source;
  if (result.LoadError != TLoadError::kNone) {
    result.Error = TInstallError::kNotABase;
    return result;
  }

  if (!MakePrivateFolder(folder)) {
    result.Error = TInstallError::kNoFolder;
    result.Errno = errno;
    return result;
  }
  const TFileName name = NameFor(source);
  // Another file of the folder with this id would hide the new base, or be hidden by it.
  TBasePlaces places;
  places.UserFolder = folder;
  TCatalogue installed;
  FindBases(places, installed);
  for (const TOneBase& other : installed.Bases) {
    const bool replaced = clash == TNameClash::kReplace && FileNameOf(other.Path) == name.With(1);
    if (other.Id == base.Id && !replaced) {
      result.Error = TInstallError::kSameId;
      result.SameIdFile = other.Path;
      return result;
    }
  }

  const auto accept = [&result](const std::string& written) {
    TOneBase check;
    result.LoadError = CheckBaseFile(written, TBaseOrigin::kUserFolder, check);
    return result.LoadError == TLoadError::kNone;
  };
  const unsigned mode = NewFileMode();
  for (int number = 1; number <= kMaxNameTries; ++number) {
    result.Target = Join(folder, name.With(number));
    struct stat existing {};
    const bool exists = ::lstat(result.Target.c_str(), &existing) == 0;
    const TReplace replace =
        clash == TNameClash::kReplace && number == 1 ? TReplace::kAllowed : TReplace::kNever;
    result.Write = WriteFileAtomically(result.Target, bytes, mode, replace, accept);
    if (result.Write.Failure == TWriteFailure::kExists && replace == TReplace::kNever) {
      result.Renamed = true;
      continue;
    }
    if (result.Write.Failure != TWriteFailure::kNone) {
      result.Error = result.Write.Failure == TWriteFailure::kRefused ? TInstallError::kNotABase
                                                                     : TInstallError::kCannotWrite;
      return result;
    }
    result.Replaced = exists && replace == TReplace::kAllowed;
    base.Path = result.Target;
    base.Origin = TBaseOrigin::kUserFolder;
    result.Base = std::move(base);
    return result;
  }
  result.Error = TInstallError::kCannotWrite;
  result.Write = {TWriteFailure::kExists, EEXIST};
  return result;
}

}  // namespace pestrel
