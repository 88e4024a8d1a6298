// A private temporary folder for a test, a fuzz target or a benchmark.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pestrel::testing {

// A fresh empty folder of mode 0700 under the system's temporary folder, removed with all it
// holds when the object goes. One object owns the folder: it cannot be copied, so no copy
// removes it under another.
class TTempDir {
 public:
  // `purpose` goes into the folder's name, so that one a crash left behind says whose it was.
  explicit TTempDir(std::string_view purpose = "test");
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }
  // Names of the entries, sorted: shows leftovers such as temporary files.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path path_;
};

}  // namespace pestrel::testing
