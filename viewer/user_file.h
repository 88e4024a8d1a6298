// The reader's own files in the user's data folder (favourites, reading positions): lines of
// tab-separated fields, read leniently within their limits, changed under a lock and
// replaced atomically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pestrel {

// A cp1251 text (a base id, an item) as a field: UTF-8, with "\", TAB, CR and LF written as
// "\\", "\t", "\r" and "\n", so that a line holds exactly its fields.
std::string TextField(std::string_view cp1251);
// The reverse: false when the field holds an unknown escape, is not UTF-8, or holds a
// character that cp1251 cannot hold or a zero (which would end an item).
bool ParseTextField(std::string_view field, std::string& cp1251);

// The fields of a line, split at every TAB.
std::vector<std::string_view> SplitFields(std::string_view line);

// The bounds of one of these files. Reading stops at the first one passed: the rest of the
// file is ignored, with one warning, and the file is not written over while it is so (what
// was not read would be lost).
struct TUserFileLimits {
  size_t Entries = 0;     // lines taken as entries
  size_t LineBytes = 0;   // bytes of a line, its line end not counted
  int64_t FileBytes = 0;  // bytes of the whole file
};

enum class TUserFileState {
  kMissing,     // there is no file: nothing in it can be lost
  kRead,        // read whole
  kUnreadable,  // there, but not a regular file or not readable
  kOverLimit,   // read up to one of its limits, the rest ignored
};

struct TUserFileReading {
  TUserFileState State = TUserFileState::kMissing;
  // For kUnreadable and kOverLimit: the path and what happened, one line for stderr.
  std::string Warning;
};

// Reads the file in one pass, a piece at a time, and hands every non-empty line to `take`
// (LF ends a line; a CR before it is dropped, for a file edited elsewhere); `take` says
// whether the line made an entry. A missing file (or a missing folder on its path) gives
// kMissing and no line.
TUserFileReading ReadUserFile(const std::string& path, const TUserFileLimits& limits,
                              const std::function<bool(std::string_view line)>& take);

// How long a change waits for another reader's change to the same file.
inline constexpr int kUserFileLockWaitMs = 1000;

// An exclusive lock for changing the file at `path`, taken on the file PATH.lock beside it:
// the atomic replacement of the file makes a new one, so a lock on the file itself would
// stay with the old one. The lock file is left in place (removing it would let two
// processes lock two different files of that name).
class TUserFileLock {
 public:
  enum class TResult { kLocked, kCannotOpen, kBusy };
  TUserFileLock() = default;
  TUserFileLock(const TUserFileLock&) = delete;
  TUserFileLock& operator=(const TUserFileLock&) = delete;
  ~TUserFileLock();
  // Waits up to `wait_ms` for the lock; kCannotOpen leaves why in errno.
  TResult Take(const std::string& path, int wait_ms);

 private:
  int fd_ = -1;
};

// Replaces the file atomically; missing folders on its path are made private to the user
// (0700), as the user's data folders are. False, with why in `error`, when that fails.
bool WriteUserFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace pestrel
