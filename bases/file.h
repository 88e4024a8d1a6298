// Reading base files and program files: only regular files, opened without blocking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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
  bool IsOpen() const { return fd_ >= 0; }
  // The errno of a failed open (0 when the file was opened or was not regular).
  int OpenErrno() const { return open_errno_; }
  // The size when the file was opened; every offset a record claims is checked against it.
  int64_t Size() const { return size_; }

  // Exactly `size` bytes at `offset`; false on an error or when fewer bytes are there.
  bool ReadAt(int64_t offset, void* out, size_t size) const;
  bool ReadAt(int64_t offset, size_t size, std::string& out) const;

 private:
  void Close();

  int fd_ = -1;
  int open_errno_ = 0;
  int64_t size_ = 0;
};

// Replaces `path` with `bytes` through a temporary file in the same folder and a rename, so
// that a failure leaves either the old file or none, never a half-written one. `mode` gives
// the permission bits; without it an existing file keeps its own and a new one gets the
// usual ones for the umask. False, with what failed and why in `error`, when the file could
// not be replaced.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         std::optional<unsigned> mode = std::nullopt);

}  // namespace pestrel
