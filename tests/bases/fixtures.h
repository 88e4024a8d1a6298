// Small builders for crafted files: records, PE and ELF images. The temporary folders and
// the files they go into come from the test-support library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace pestrel::testing {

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
