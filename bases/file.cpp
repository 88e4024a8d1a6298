#include "bases/file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

#include "bases/messages.h"

namespace pestrel {

TRegularFile::~TRegularFile() {
  Close();
}

TRegularFile::TRegularFile(TRegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      open_errno_(other.open_errno_),
      size_(std::exchange(other.size_, 0)),
      path_(std::move(other.path_)) {}

TRegularFile& TRegularFile::operator=(TRegularFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    open_errno_ = other.open_errno_;
    size_ = std::exchange(other.size_, 0);
    path_ = std::move(other.path_);
  }
  return *this;
}

void TRegularFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

namespace {

// O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting for a writer (a
// regular file ignores the flag); O_NOCTTY: a terminal named like a base must not become ours.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

TRegularFile::TOpenResult TRegularFile::Open(const std::string& path) {
  Close();
  path_ = path;
  return Take(::open(path.c_str(), kOpenFlags));
}

TRegularFile::TOpenResult TRegularFile::OpenAt(int folder_fd, const char* name, std::string path) {
  Close();
  path_ = std::move(path);
  return Take(::openat(folder_fd, name, kOpenFlags));
}

TRegularFile::TOpenResult TRegularFile::Take(int fd) {
  open_errno_ = 0;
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
  fd_ = fd;
  size_ = static_cast<int64_t>(info.st_size);
  return TOpenResult::kOpened;
}

bool TRegularFile::ReadAt(int64_t offset, void* out, size_t size) const {
  if (fd_ < 0 || offset < 0) return false;
  auto* bytes = static_cast<char*>(out);
  size_t done = 0;
  bool retried = false;
  while (done < size) {
    if (offset > std::numeric_limits<off_t>::max() - static_cast<int64_t>(done)) return false;
    const ssize_t n = ::pread(fd_, bytes + done, size - done,
                              static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      // The file was opened without blocking; a file system that honours that for a regular
      // file gets the flag taken away and the read once more.
      if (errno == EAGAIN && !retried) {
        retried = true;
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0 && ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == 0) continue;
      }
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

TWriteResult Failed(TWriteFailure failure) {
  return {failure, errno};
}

// Whether link() failed because the file system makes no hard links at all (a FAT stick, an
// in-memory file system) rather than because of the names.
bool NoHardLinks(int error_number) {
  return error_number == EPERM || error_number == EMLINK || error_number == ENOSYS ||
         error_number == EOPNOTSUPP;
}

// Puts the temporary file in place without ever replacing a file there: the no-replace
// rename where the C library and the file system have it, else a hard link, which fails
// when the name exists; where there are no hard links, the name is claimed by creating it
// exclusively, and the rename then replaces only that empty claim of our own.
bool MoveIntoPlaceOnly(const std::string& from, const std::string& to) {
#if defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (!NoHardLinks(errno)) return false;
  const int claim = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (claim < 0) return false;
  ::close(claim);
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  const int error_number = errno;
  ::unlink(to.c_str());
  errno = error_number;
  return false;
}

}  // namespace

TWriteFailure WhyNotReplaceable(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return TWriteFailure::kNone;  // a new file
  if (S_ISDIR(info.st_mode)) return TWriteFailure::kIsFolder;
  if (S_ISLNK(info.st_mode)) return TWriteFailure::kIsSymlink;
  if (!S_ISREG(info.st_mode)) return TWriteFailure::kNotRegularFile;
  if ((info.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) {
    return TWriteFailure::kReadOnly;
  }
  return TWriteFailure::kNone;
}

unsigned NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

TWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode,
                                 TReplace replace,
                                 const std::function<bool(const std::string&)>& accept) {
  if (replace == TReplace::kNever) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) return {TWriteFailure::kExists, EEXIST};
  } else if (const TWriteFailure refused = WhyNotReplaceable(path);
             refused != TWriteFailure::kNone) {
    return {refused, 0};
  }
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A dot first and no ".psl" last: no discovery ever lists the half-made file.
  TTempFile temp(folder + "." + name + ".XXXXXX");
  temp.fd_ = ::mkstemp(temp.path_.data());
  if (temp.fd_ < 0) {
    temp.kept_ = true;  // nothing was created
    return Failed(TWriteFailure::kCannotCreate);
  }
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(temp.fd_, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failed(TWriteFailure::kCannotWrite);
    }
    written += static_cast<size_t>(n);
  }
  if (::fchmod(temp.fd_, static_cast<mode_t>(mode)) != 0 || ::fsync(temp.fd_) != 0) {
    return Failed(TWriteFailure::kCannotWrite);
  }
  const int fd = std::exchange(temp.fd_, -1);
  if (::close(fd) != 0) return Failed(TWriteFailure::kCannotWrite);
  if (accept && !accept(temp.path_)) return {TWriteFailure::kRefused, 0};
  if (replace == TReplace::kNever) {
    if (!MoveIntoPlaceOnly(temp.path_, path)) {
      return Failed(errno == EEXIST ? TWriteFailure::kExists : TWriteFailure::kCannotReplace);
    }
  } else if (::rename(temp.path_.c_str(), path.c_str()) != 0) {
    return Failed(TWriteFailure::kCannotReplace);
  }
  temp.kept_ = true;
  return {};
}

std::string WriteFailureText(TWriteFailure failure, int error_number) {
  const auto with_errno = [error_number](const std::string& what) {
    return what + ": " + std::strerror(error_number);
  };
  switch (failure) {
    case TWriteFailure::kNone:
      return {};
    case TWriteFailure::kIsFolder:
      return Tr("is a folder");
    case TWriteFailure::kIsSymlink:
      return Tr("is a symbolic link; only regular files are replaced");
    case TWriteFailure::kNotRegularFile:
      return Tr("is not a regular file; only regular files are replaced");
    case TWriteFailure::kReadOnly:
      return Tr("is read-only; it is not replaced");
    case TWriteFailure::kExists:
      return Tr("exists already");
    case TWriteFailure::kCannotCreate:
      return with_errno(Tr("cannot create a temporary file beside it"));
    case TWriteFailure::kCannotWrite:
      return with_errno(Tr("cannot write"));
    case TWriteFailure::kCannotReplace:
      return with_errno(Tr("cannot replace"));
    case TWriteFailure::kRefused:
      return Tr("what was written does not read back whole");
  }
  return {};
}

namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool MakePrivateFolder(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') {
    errno = ENOENT;
    return false;
  }
  if (IsFolder(folder)) return true;
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (part.back() != '/' && !IsFolder(part)) {
      if (::mkdir(part.c_str(), 0700) == 0) {
        // Made here, it is this user's own: its mode is set whatever the umask took away.
        ::chmod(part.c_str(), 0700);
      } else if (errno != EEXIST) {
        return false;
      }
    }
    if (slash == std::string::npos) break;
  }
  if (IsFolder(folder)) return true;
  errno = ENOTDIR;
  return false;
}

}  // namespace pestrel
