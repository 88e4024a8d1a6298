#include "bases/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

namespace pestrel {

TRegularFile::~TRegularFile() {
  Close();
}

TRegularFile::TRegularFile(TRegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      open_errno_(other.open_errno_),
      size_(std::exchange(other.size_, 0)) {}

TRegularFile& TRegularFile::operator=(TRegularFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    open_errno_ = other.open_errno_;
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void TRegularFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

TRegularFile::TOpenResult TRegularFile::Open(const std::string& path) {
  Close();
  open_errno_ = 0;
  // O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting for a writer;
  // O_NOCTTY: a terminal named like a base must not become ours.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    open_errno_ = errno;
    return TOpenResult::kCannotOpen;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    open_errno_ = errno;
    ::close(fd);
    return TOpenResult::kCannotOpen;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return TOpenResult::kNotRegularFile;
  }
  // Regular files ignore O_NONBLOCK, but reads should not inherit a surprise from it.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  size_ = static_cast<int64_t>(info.st_size);
  return TOpenResult::kOpened;
}

bool TRegularFile::ReadAt(int64_t offset, void* out, size_t size) const {
  if (fd_ < 0 || offset < 0) return false;
  auto* bytes = static_cast<char*>(out);
  size_t done = 0;
  while (done < size) {
    if (offset > std::numeric_limits<off_t>::max() - static_cast<int64_t>(done)) return false;
    const ssize_t n = ::pread(fd_, bytes + done, size - done,
                              static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;  // the file ends first
    done += static_cast<size_t>(n);
  }
  return true;
}

bool TRegularFile::ReadAt(int64_t offset, size_t size, std::string& out) const {
  // Nothing is allocated for bytes the file did not hold when it was opened.
  if (offset < 0 || offset > size_ || size > static_cast<uint64_t>(size_ - offset)) return false;
  out.resize(size);
  return ReadAt(offset, out.data(), size);
}

}  // namespace pestrel
