#include "tests/support/files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pestrel::testing {

namespace {

void Put(const std::string& path, std::string_view bytes, std::ios::openmode mode) {
  std::ofstream file(path, std::ios::binary | mode);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, std::string_view bytes) {
  Put(path, bytes, std::ios::trunc);
}

void AppendFile(const std::string& path, std::string_view bytes) {
  Put(path, bytes, std::ios::app);
}

}  // namespace pestrel::testing
