/*
 * Converts cp1251 text to and from escaped UTF-8 fields, splits lines at tabs, reads a user file
 * in bounded pieces, locks it through a lock file beside it, and writes it back whole.
 * ReadUserFile hands each non-empty line to the caller's callback. Its result says whether the
 * file was missing, read whole, unreadable or cut at a limit. The lock is released only when the
 * TUserFileLock object is destroyed, so it covers whatever reading and writing happen while that
 * object lives.
 */
#include "viewer/user_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "bases/file.h"
#include "text/cp1251.h"

namespace pestrel {

// Converts to UTF-8 first and escapes afterwards, so the four escaped bytes are looked for in the
// UTF-8 text. A multibyte UTF-8 sequence never holds them, since all its bytes have the high bit
// set. Example: a, TAB, b becomes a, backslash, t, b.
std::string TextField(std::string_view cp1251) {
  const std::string utf8 = Cp1251ToUtf8(cp1251);
  std::string field;
  field.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '\\':
        field += "\\\\";
        break;
      case '\t':
        field += "\\t";
        break;
      case '\r':
        field += "\\r";
        break;
      case '\n':
        field += "\\n";
        break;
      default:
        field += c;
    }
  }
  return field;
}

// Undoes the escapes first, then decodes the UTF-8, checks the text for a zero and encodes it to
// cp1251. Every backslash must be followed by a backslash, t, r or n. A field ending in a lone
// backslash fails at the check below, and a backslash before x fails in the default case.
bool ParseTextField(std::string_view field, std::string& cp1251) {
  std::string utf8;
  utf8.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      utf8 += field[i];
      continue;
    }
    // A backslash as the last byte has nothing to escape.
    if (++i == field.size()) return false;
    switch (field[i]) {
      case '\\':
        utf8 += '\\';
        break;
      case 't':
        utf8 += '\t';
        break;
      case 'r':
        utf8 += '\r';
        break;
      case 'n':
        utf8 += '\n';
        break;
      default:
        return false;
    }
  }
  std::u16string text;
  if (!DecodeUtf8(utf8, text) || text.find(u'\0') != std::u16string::npos) return false;
  return EncodeCp1251(text, cp1251);
}

// The views point into `line`, which must outlive them. A line with k tabs gives k+1 fields: an
// empty line gives one empty field, and "a" followed by a TAB gives "a" and "".
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t from = 0;;) {
    const size_t tab = line.find('\t', from);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(from));
      return fields;
    }
    fields.push_back(line.substr(from, tab - from));
    from = tab + 1;
  }
}

namespace {

// Bytes read at a time: a line longer than this is put together from several pieces.
constexpr size_t kReadPiece = 256 * 1024;

}  // namespace

// Reads at most limits.FileBytes bytes, kReadPiece at a time, into `piece`. A line wholly inside
// one piece is passed as a view into it; a line crossing pieces is gathered in `line` and passed
// when its LF arrives. A stop for a limit ends reading at once, and only over() and read failures
// change State from kRead.
TUserFileReading ReadUserFile(const std::string& path, const TUserFileLimits& limits,
                              const std::function<bool(std::string_view line)>& take) {
  TUserFileReading result;
  TRegularFile file;
  switch (file.Open(path)) {
    case TRegularFile::TOpenResult::kOpened:
      break;
    case TRegularFile::TOpenResult::kNotRegularFile:
      result.State = TUserFileState::kUnreadable;
      result.Warning = path + ": is not a regular file; it is not read, nor written over";
      return result;
    case TRegularFile::TOpenResult::kCannotOpen:
      // A missing file or folder leaves State at its default kMissing and Warning empty.
      if (file.OpenErrno() == ENOENT || file.OpenErrno() == ENOTDIR) return result;
      result.State = TUserFileState::kUnreadable;
      result.Warning = path + ": cannot be read (" + std::strerror(file.OpenErrno()) +
                       "); it is not written over";
      return result;
  }
  result.State = TUserFileState::kRead;
  const auto over = [&](const std::string& why) {
    result.State = TUserFileState::kOverLimit;
    result.Warning = path + ": " + why + "; the rest is ignored, and the file is not written over";
  };
  // Counts only lines that `take` accepted: empty lines and refused lines do not count toward
  // limits.Entries.
  size_t entries = 0;
  // False once a limit is passed.
  const auto line_ends = [&](std::string_view line) {
    // With LineBytes 4, "abcd" plus CR is cut to "abcd" and passes, while "abcde" fails.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > limits.LineBytes) {
      over("a line is longer than " + std::to_string(limits.LineBytes) + " bytes");
      return false;
    }
    if (line.empty()) return true;
    // Checked before `take`, so with Entries 2 the third accepted-worthy non-empty line stops
    // reading, and with Entries 0 the first non-empty line does.
    if (entries == limits.Entries) {
      over("it holds more than " + std::to_string(limits.Entries) + " entries");
      return false;
    }
    if (take(line)) ++entries;
    return true;
  };
  // A file over FileBytes is read only up to that size, and the cut is reported after the loop, so
  // lines wholly inside the limit are still taken.
  const int64_t readable = std::min(file.Size(), limits.FileBytes);
  std::string piece;
  std::string line;  // a line that began in an earlier piece
  bool going = true;
  for (int64_t at = 0; going && at < readable;) {
    const auto size = static_cast<size_t>(std::min<int64_t>(readable - at, kReadPiece));
    if (!file.ReadAt(at, size, piece)) {
      result.State = TUserFileState::kUnreadable;
      result.Warning = path + ": cannot be read (" + std::strerror(errno ? errno : EIO) +
                       "); it is not written over";
      return result;
    }
    at += static_cast<int64_t>(size);
    std::string_view rest(piece);
    while (going) {
      const size_t end = rest.find('\n');
      if (end == std::string_view::npos) {
        // One byte over the limit is room for a CR that ends the line.
        if (line.size() + rest.size() > limits.LineBytes + 1) {
          over("a line is longer than " + std::to_string(limits.LineBytes) + " bytes");
          going = false;
        } else {
          line.append(rest);
        }
        break;
      }
      // Nothing is carried over from an earlier piece, so the line is passed straight from the
      // piece without a copy.
      if (line.empty()) {
        going = line_ends(rest.substr(0, end));
      } else {
        line.append(rest.substr(0, end));
        going = line_ends(line);
        line.clear();
      }
      rest.remove_prefix(end + 1);
    }
  }
  if (!going) return result;
  // When the file was cut at FileBytes, the last partial line is not passed on, since the cut may
  // fall in its middle.
  if (file.Size() > limits.FileBytes) {
    over("it is larger than " + std::to_string(limits.FileBytes) + " bytes");
  } else if (!line.empty()) {
    line_ends(line);  // the last line, without a line end
  }
  return result;
}

TUserFileLock::~TUserFileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

// Opens or creates the lock file once, then tries flock without blocking every 2 ms until the lock
// is free or wait_ms has passed on the steady clock. A wait_ms of 0 or less tries once and gives
// kBusy. On kBusy the file stays open in fd_ until the destructor closes it; on kCannotOpen fd_ is
// -1.
TUserFileLock::TResult TUserFileLock::Take(const std::string& path, int wait_ms) {
  const std::string lock_path = path + ".lock";
  // Not through a symbolic link, and never blocking on whatever stands there.
  fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
               0600);
  if (fd_ < 0) return TResult::kCannotOpen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return TResult::kLocked;
    // A signal during flock is retried at once and does not count as a failed try.
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      // Kept because close may change errno, and the caller reads the reason from errno.
      const int error = errno;
      ::close(fd_);
      fd_ = -1;
      errno = error;
      return TResult::kCannotOpen;
    }
    if (std::chrono::steady_clock::now() >= deadline) return TResult::kBusy;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool WriteUserFile(const std::string& path, std::string_view bytes, std::string& error) {
  // The parent folder is made first, so the file can be written even when its folders do not exist
  // yet.
  const std::string folder = std::filesystem::path(path).parent_path();
  if (!MakePrivateFolder(folder)) {
    error = folder + ": cannot make the folder: " + std::strerror(errno);
    return false;
  }
  // The reader's own notes on what its user keeps: private to the user, as the folders are.
  const TWriteResult result = WriteFileAtomically(path, bytes, 0600, TReplace::kAllowed);
  if (result.Failure != TWriteFailure::kNone) {
    error = path + ": " + WriteFailureText(result.Failure, result.Errno);
    return false;
  }
  return true;
}

}  // namespace pestrel
