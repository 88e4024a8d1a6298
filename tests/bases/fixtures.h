// Small builders for crafted files: records, PE and ELF images, temporary folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pestrel::testing {

// A fresh empty folder under the system's temporary folder, removed with the object.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
void AppendFile(const std::string& path, const std::string& bytes);

// A header text with CR LF after every line, as records carry it.
std::string MakeHeader(const std::string& id, const std::string& name,
                       const std::string& options = "", int count = 0);
// A record whose items are `items`, each followed by CR LF.
std::string MakeRecord(const std::string& id, const std::string& name,
                       const std::vector<std::string>& items, const std::string& options = "");
// A fixed part with arbitrary (possibly hostile) sizes followed by `rest`.
std::string RawRecord(int32_t record_size, int32_t header_size, int32_t body_size,
                      const std::string& rest);

struct TPeSection {
  uint32_t PointerToRawData;
  uint32_t SizeOfRawData;
};
// The optional header as PE32 (32-bit, 224 bytes) and PE32+ (64-bit, 240 bytes) images
// carry it. Its data directories are filled with non-zero entries, as in real programs, so
// that a section table looked for at a fixed offset reads them as section headers.
struct TPeOptionalHeader {
  uint16_t Magic;
  uint16_t Size;
};
inline constexpr TPeOptionalHeader kPe32{0x10B, 224};
inline constexpr TPeOptionalHeader kPe32Plus{0x20B, 240};

// A minimal PE image: DOS header, PE header at 128, the optional header, the sections'
// headers right after it, and the file padded with zeros to `file_size` (at least the
// headers' size).
std::string MakePe(const std::vector<TPeSection>& sections, uint32_t file_alignment,
                   uint64_t file_size, TPeOptionalHeader optional = kPe32);

}  // namespace pestrel::testing
