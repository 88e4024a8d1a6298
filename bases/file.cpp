#include "bases/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

namespace {

unsigned DefaultMode(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Removes the temporary file unless it has been renamed into place.
class TTempFile {
 public:
  explicit TTempFile(std::string path) : path_(std::move(path)) {}
  ~TTempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         std::optional<unsigned> mode) {
  const auto fail = [&error](const char* what) {
    error = std::string(what) + ": " + std::strerror(errno);
    return false;
  };
  const std::filesystem::path target(path);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const unsigned permissions = mode ? *mode : DefaultMode(path);

  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  TTempFile temp(pattern);
  temp.fd_ = ::mkstemp(temp.path_.data());
  if (temp.fd_ < 0) {
    temp.kept_ = true;  // nothing was created
    return fail("cannot create a temporary file beside it");
  }
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(temp.fd_, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    written += static_cast<size_t>(n);
  }
  if (::fchmod(temp.fd_, static_cast<mode_t>(permissions)) != 0) return fail("cannot set mode");
  if (::fsync(temp.fd_) != 0) return fail("cannot write");
  const int fd = temp.fd_;
  temp.fd_ = -1;
  if (::close(fd) != 0) return fail("cannot write");
  if (::rename(temp.path_.c_str(), path.c_str()) != 0) return fail("cannot replace");
  temp.kept_ = true;
  return true;
}

}  // namespace pestrel
