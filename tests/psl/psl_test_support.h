// Helpers for the psl tests: a private temporary folder, files, and running commands.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bases/record.h"

namespace pestrel::psltest {

// A fresh empty folder, removed with the object.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // Names of the entries, sorted: shows leftovers such as temporary files.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Test text is written in UTF-8; records hold cp1251.
std::string ToCp1251(const std::string& utf8);

std::string FixturePath(const std::string& name);  // under tests/data/psl

struct TRun {
  int Code = -1;
  std::string Out;
  std::string Err;
};

// Runs "psl ARGS..." in-process.
TRun Psl(const std::vector<std::string>& args);
// The same with both streams taken for a terminal.
TRun PslOnTerminal(const std::vector<std::string>& args);

// Packs DIR/NAME.psl from header lines and items given in UTF-8 (a fixed date is added);
// returns its path.
std::string PackBase(const TTempDir& dir, const std::string& name, const std::string& header,
                     const std::string& items);

// The fixed part and header text of the record at `offset` of `bytes`.
TRecordFixedPart FixedPartAt(const std::string& bytes, size_t offset = 0);
std::string HeaderAt(const std::string& bytes, size_t offset = 0);

}  // namespace pestrel::psltest
