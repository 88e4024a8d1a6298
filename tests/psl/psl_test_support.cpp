#include "tests/psl/psl_test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bases/cp1251.h"
#include "tools/psl/psl.h"

namespace pestrel::psltest {

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "psl_test_XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TTempDir::~TTempDir() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::vector<std::string> TTempDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string ToCp1251(const std::string& utf8) {
  std::u16string wide;
  std::string out;
  if (!DecodeUtf8(utf8, wide) || !EncodeCp1251(wide, out)) {
    throw std::runtime_error("test text not in cp1251: " + utf8);
  }
  return out;
}

std::string FixturePath(const std::string& name) {
  return std::string(PESTREL_TEST_DATA) + "/psl/" + name;
}

namespace {

TRun Run(const std::vector<std::string>& args, bool terminal) {
  std::ostringstream out;
  std::ostringstream err;
  if (terminal) {
    MarkAsTerminal(out);
    MarkAsTerminal(err);
  }
  TRun run;
  run.Code = RunPsl(args, out, err);
  run.Out = out.str();
  run.Err = err.str();
  return run;
}

}  // namespace

TRun Psl(const std::vector<std::string>& args) {
  return Run(args, /*terminal=*/false);
}

TRun PslOnTerminal(const std::vector<std::string>& args) {
  return Run(args, /*terminal=*/true);
}

TRecordFixedPart FixedPartAt(const std::string& bytes, size_t offset) {
  TRecordFixedPart part;
  if (offset > bytes.size() || !ParseFixedPart(std::string_view(bytes).substr(offset), part)) {
    throw std::runtime_error("no record at offset " + std::to_string(offset));
  }
  return part;
}

std::string HeaderAt(const std::string& bytes, size_t offset) {
  const TRecordFixedPart part = FixedPartAt(bytes, offset);
  return bytes.substr(offset + static_cast<size_t>(kFixedPartSize),
                      static_cast<size_t>(part.HeaderSize));
}

std::string PackBase(const TTempDir& dir, const std::string& name, const std::string& header,
                     const std::string& items) {
  WriteFile(dir / (name + ".txt"), header + "date=01.01.2009\n\n" + items);
  const TRun run = Psl({"pack", dir / (name + ".txt"), "-o", dir / (name + ".psl")});
  EXPECT_EQ(run.Code, 0) << run.Err;
  return dir / (name + ".psl");
}

}  // namespace pestrel::psltest
