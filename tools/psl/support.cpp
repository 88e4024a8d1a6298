#include "tools/psl/support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "bases/body.h"
#include "bases/cp1251.h"

namespace pestrel {

bool TParsedArgs::HasFlag(std::string_view name) const {
  return std::find(Flags.begin(), Flags.end(), name) != Flags.end();
}

std::optional<std::string> TParsedArgs::Value(std::string_view name) const {
  auto it = Values.find(name);
  if (it == Values.end()) return std::nullopt;
  return it->second;
}

TParsedArgs ParseArgs(const std::vector<std::string>& args,
                      std::initializer_list<TOptionSpec> known) {
  TParsedArgs parsed;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      parsed.Positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inline_value;
    if (arg.starts_with("--")) {
      if (size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        inline_value = arg.substr(eq + 1);
      }
    }
    const TOptionSpec* option = nullptr;
    for (const TOptionSpec& candidate : known) {
      if (candidate.Name == name) option = &candidate;
    }
    if (!option) throw TUserError("unknown option " + name);
    if (parsed.Values.contains(name) || parsed.HasFlag(name)) {
      throw TUserError("option " + name + " given twice");
    }
    if (!option->TakesValue) {
      if (inline_value) throw TUserError("option " + name + " takes no value");
      parsed.Flags.push_back(name);
      continue;
    }
    if (!inline_value) {
      if (i + 1 >= args.size()) throw TUserError("option " + name + " needs a value");
      inline_value = args[++i];
    }
    parsed.Values.emplace(name, *inline_value);
  }
  return parsed;
}

std::string ReadWholeFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) throw TUserError(path + ": is a folder");
  std::ifstream file(path, std::ios::binary);
  if (!file) throw TUserError(path + ": cannot open: " + std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) throw TUserError(path + ": cannot read");
  return bytes;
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

void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         std::optional<unsigned> mode) {
  const auto fail = [&path](const char* what) {
    return TUserError(path + ": " + what + ": " + std::strerror(errno));
  };
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) throw TUserError(path + ": is a folder");
  const std::filesystem::path target(path);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const unsigned permissions = mode ? *mode : DefaultMode(path);

  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  TTempFile temp(pattern);
  temp.fd_ = ::mkstemp(temp.path_.data());
  if (temp.fd_ < 0) {
    temp.kept_ = true;  // nothing was created
    throw fail("cannot create a temporary file beside it");
  }
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(temp.fd_, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw fail("cannot write");
    }
    written += static_cast<size_t>(n);
  }
  if (::fchmod(temp.fd_, static_cast<mode_t>(permissions)) != 0) throw fail("cannot set mode");
  if (::fsync(temp.fd_) != 0) throw fail("cannot write");
  const int fd = temp.fd_;
  temp.fd_ = -1;
  if (::close(fd) != 0) throw fail("cannot write");
  if (::rename(temp.path_.c_str(), path.c_str()) != 0) throw fail("cannot replace");
  temp.kept_ = true;
}

int64_t RecordsStart(int32_t image_end, int64_t file_size) {
  return image_end >= 0 && file_size > image_end ? image_end : 0;
}

TCatalogue ReadAllRecords(const std::string& path) {
  TCatalogue catalogue;
  catalogue.EmbeddedMode = true;  // bodies are read from `path` itself
  catalogue.ProgramPath = path;
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) throw TUserError(path + ": is a folder");
  std::ifstream file(path, std::ios::binary);
  if (!file) throw TUserError(path + ": cannot open: " + std::strerror(errno));
  file.seekg(0, std::ios::end);
  const int64_t file_size = std::max<int64_t>(0, file.tellg());
  file.seekg(RecordsStart(ImageEnd(path), file_size));
  while (ReadBaseRecord(file, file_size, catalogue)) {
    const TOneBase& last = catalogue.Bases.back();
    file.clear();
    file.seekg(static_cast<std::streamoff>(last.RecordOffset) + last.RecordSize);
  }
  return catalogue;
}

TCatalogue RecordsOrError(const std::string& path) {
  TCatalogue catalogue = ReadAllRecords(path);
  if (catalogue.Bases.empty()) throw TUserError(path + ": no base record (psl check tells why)");
  return catalogue;
}

int SelectBase(const TCatalogue& catalogue, const std::string& path,
               const std::optional<std::string>& id) {
  if (!id) return 0;
  int index = -1;
  std::string known;
  for (size_t i = 0; i < catalogue.Bases.size(); ++i) {
    const std::string base_id = Cp1251ToUtf8(catalogue.Bases[i].Id);
    if (index < 0 && base_id == *id) index = static_cast<int>(i);
    known += (i ? ", " : "") + base_id;
  }
  if (index < 0) throw TUserError(path + ": no base with id '" + *id + "' (ids: " + known + ")");
  return index;
}

std::string LoadBodyOrError(const TCatalogue& catalogue, int index, const std::string& path) {
  std::string body;
  if (!LoadBaseBody(catalogue, index, body)) {
    throw TUserError(path + ": the body of base '" +
                     Cp1251ToUtf8(catalogue.Bases[static_cast<size_t>(index)].Id) +
                     "' cannot be read (psl check tells why)");
  }
  return body;
}

}  // namespace pestrel
