/*
 * Helpers for the fuzz targets: one scratch folder per process, fresh subfolders under it, a Check
 * that aborts so libFuzzer keeps the input, and raw bytes turned into 16-bit text.
 */
#include "fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/support/temp_dir.h"
#include "text/cp1251.h"

namespace pestrel::fuzz {

const std::string& ScratchFolder() {
  // Removed with the other static objects when the process exits.
  static const testing::TTempDir scratch("fuzz");
  static const std::string path = scratch.Path().string();
  return path;
}

std::string FreshFolder(std::string_view name) {
  const std::filesystem::path folder = std::filesystem::path(ScratchFolder()) / name;
  std::error_code ignored;
  // A missing folder is not an error here. create_directories then throws if the folder still
  // cannot be made.
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);
  return folder.string() + "/";
}

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

std::u16string AsUtf16(const uint8_t* data, size_t size) {
  std::u16string out(size / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  return out;
}

std::u16string TextAfterModeByte(const uint8_t* data, size_t size) {
  // data[0] is read and size - 1 is taken, so size must be at least 1.
  if (data[0] & 1) return AsUtf16(data + 1, size - 1);
  return DecodeCp1251(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
}

}  // namespace pestrel::fuzz
