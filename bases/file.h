// Reading base files and program files: only regular files, opened without blocking. Writing
// them: whole, through a temporary file and a rename, never over anything but a regular file,
// into folders made private to the user where they are missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pestrel {

// A file opened for reading, kept only when it is a regular file. A FIFO or a device node
// named like a base would block an ordinary open (and a read) for as long as nobody writes
// to it, so the open never blocks and anything but a regular file is refused before a byte
// is read.
class TRegularFile {
 public:
  enum class TOpenResult { kOpened, kCannotOpen, kNotRegularFile };

  TRegularFile() = default;
  ~TRegularFile();
  TRegularFile(TRegularFile&& other) noexcept;
  TRegularFile& operator=(TRegularFile&& other) noexcept;
  TRegularFile(const TRegularFile&) = delete;
  TRegularFile& operator=(const TRegularFile&) = delete;

  TOpenResult Open(const std::string& path);
  // The same for `name` inside the open folder `folder_fd`; `path` is what Path() gives.
  TOpenResult OpenAt(int folder_fd, const char* name, std::string path);
  bool IsOpen() const { return fd_ >= 0; }
  // The path the file was opened by.
  const std::string& Path() const { return path_; }
  // The errno of a failed open (0 when the file was opened or was not regular).
  int OpenErrno() const { return open_errno_; }
  // The size when the file was opened; every offset a record claims is checked against it.
  int64_t Size() const { return size_; }

  // Exactly `size` bytes at `offset`; false on an error or when fewer bytes are there.
  bool ReadAt(int64_t offset, void* out, size_t size) const;
  bool ReadAt(int64_t offset, size_t size, std::string& out) const;

 private:
  void Close();

  TOpenResult Take(int fd);

  int fd_ = -1;
  int open_errno_ = 0;
  int64_t size_ = 0;
  std::string path_;
};

// Why a file was not written into place.
enum class TWriteFailure {
  kNone,
  kIsFolder,        // a folder stands at the path
  kIsSymlink,       // a symbolic link stands there: the rename would replace the link
  kNotRegularFile,  // a FIFO, device node or socket stands there
  kReadOnly,        // a file without write permission: as rm and editors do, not replaced unasked
  kExists,          // a file stands there and replacing it was not asked for
  kCannotCreate,    // no temporary file could be made beside it (errno says why)
  kCannotWrite,     // writing, setting its mode or syncing the temporary file failed
  kCannotReplace,   // the rename into place failed
  kRefused,         // the check of the written bytes refused them
};

struct TWriteResult {
  TWriteFailure Failure = TWriteFailure::kNone;
  int Errno = 0;
};

// kNone when `path` is absent or a regular file with write permission (for root too).
TWriteFailure WhyNotReplaceable(const std::string& path);

enum class TReplace { kAllowed, kNever };

// Writes `bytes` to `path` through a temporary file in the same folder, synced to disk, and
// a rename: a failure leaves the old file or none, never a half-written one. With
// TReplace::kNever a file at `path`, even one that appeared meanwhile, is never replaced
// (kExists). `accept`, when given, looks at the written temporary file (by its path) before
// the rename and may refuse it (kRefused; the temporary file goes). `mode` gives the new
// file's permission bits.
TWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode,
                                 TReplace replace,
                                 const std::function<bool(const std::string&)>& accept = {});

// The permission bits a new file gets from the umask (0666 without it).
unsigned NewFileMode();

// Why a write failed, in English for the terminal (with the errno's text where one applies).
std::string WriteFailureText(TWriteFailure failure, int error_number);

// Creates the absolute path `folder` and the folders above it that are missing, each with
// mode 0700, as the user's own data folders are. True when it is a folder then (errno tells
// why not).
bool MakePrivateFolder(const std::string& folder);

}  // namespace pestrel
