// Where the executable image of a program file ends: appended records start right there.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bases/catalogue.h"
#include "bases/file.h"
#include "bases/record.h"

namespace pestrel {

namespace {

// Reads exactly `size` bytes at `offset`; false on any short read or an offset/size that
// does not lie within the file.
bool ReadAt(const TRegularFile& file, uint64_t offset, uint64_t size,
            std::vector<unsigned char>& out) {
  const auto file_size = static_cast<uint64_t>(file.Size());
  if (offset > file_size || size > file_size - offset) return false;
  out.resize(static_cast<size_t>(size));
  if (size == 0) return true;
  return file.ReadAt(static_cast<int64_t>(offset), out.data(), static_cast<size_t>(size));
}

int32_t ToImageEnd(uint64_t end) {
  // Offsets are kept as signed 32-bit numbers everywhere; an image claiming more cannot
  // carry records we could address.
  if (end > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return -1;
  return static_cast<int32_t>(end);
}

// The PE signature and the COFF file header before the optional header.
constexpr uint64_t kPeFileHeaderEnd = 24;
// FileAlignment lies at the same offset of the optional header in PE32 and PE32+ images.
constexpr uint64_t kFileAlignmentOffset = 36;

int32_t PeImageEnd(const TRegularFile& file) {
  std::vector<unsigned char> dos;
  if (!ReadAt(file, 0, 100, dos)) return -1;
  if (ReadLe16(&dos[24]) != 64) return -1;
  const uint64_t pe_offset = ReadLe32(&dos[60]);
  std::vector<unsigned char> pe;
  if (!ReadAt(file, pe_offset, kPeFileHeaderEnd, pe)) return -1;
  if (pe[0] != 'P' || pe[1] != 'E') return -1;
  const uint64_t sections = ReadLe16(&pe[6]);
  // The section table follows the optional header, whose size the file header gives: 224
  // bytes in a 32-bit image, 240 in a 64-bit one.
  const uint64_t optional_size = ReadLe16(&pe[20]);
  if (optional_size < kFileAlignmentOffset + 4) return -1;  // not an image: no FileAlignment
  std::vector<unsigned char> optional;
  if (!ReadAt(file, pe_offset + kPeFileHeaderEnd, optional_size, optional)) return -1;
  const uint64_t alignment = ReadLe32(&optional[kFileAlignmentOffset]);
  // All section headers are read, however many; the table itself must lie in the file.
  std::vector<unsigned char> table;
  if (!ReadAt(file, pe_offset + kPeFileHeaderEnd + optional_size, sections * 40, table)) {
    return -1;
  }
  int64_t result = -1;
  for (uint64_t i = 0; i < sections; ++i) {
    const unsigned char* header = &table[static_cast<size_t>(i * 40)];
    const uint64_t raw_size = ReadLe32(header + 16);
    const uint64_t raw_pointer = ReadLe32(header + 20);
    if (raw_size == 0 || raw_pointer == 0) continue;
    uint64_t end = raw_pointer + raw_size;
    if (alignment != 0 && end % alignment != 0) end += alignment - end % alignment;
    if (static_cast<int64_t>(end) > result) result = static_cast<int64_t>(end);
  }
  return result < 0 ? -1 : ToImageEnd(static_cast<uint64_t>(result));
}

int32_t ElfImageEnd(const TRegularFile& file) {
  const auto file_size = static_cast<uint64_t>(file.Size());
  std::vector<unsigned char> ident;
  if (!ReadAt(file, 0, 64, ident) && !ReadAt(file, 0, 52, ident)) return -1;
  if (ident[0] != 0x7F || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F') return -1;
  const bool is64 = ident[4] == 2;
  if ((ident[4] != 1 && !is64) || ident[5] != 1) return -1;  // little-endian only
  const uint64_t header_size = is64 ? 64 : 52;
  if (ident.size() < header_size) return -1;
  const unsigned char* h = ident.data();
  const uint64_t phoff = is64 ? ReadLe64(h + 0x20) : ReadLe32(h + 0x1C);
  const uint64_t shoff = is64 ? ReadLe64(h + 0x28) : ReadLe32(h + 0x20);
  const uint64_t phentsize = ReadLe16(h + (is64 ? 0x36 : 0x2A));
  const uint64_t phnum = ReadLe16(h + (is64 ? 0x38 : 0x2C));
  const uint64_t shentsize = ReadLe16(h + (is64 ? 0x3A : 0x2E));
  uint64_t shnum = ReadLe16(h + (is64 ? 0x3C : 0x30));
  const uint64_t min_sh = is64 ? 0x40 : 0x28;
  const uint64_t min_ph = is64 ? 0x38 : 0x20;

  uint64_t end = header_size;
  std::vector<unsigned char> table;
  if (shoff != 0) {
    if (shentsize < min_sh) return -1;
    if (shnum == 0) {
      // More sections than the header can count: the real number is in section 0.
      if (!ReadAt(file, shoff, shentsize, table)) return -1;
      shnum = is64 ? ReadLe64(table.data() + 0x20) : ReadLe32(table.data() + 0x14);
    }
    if (shnum > file_size / shentsize) return -1;
    if (!ReadAt(file, shoff, shnum * shentsize, table)) return -1;
    end = std::max(end, shoff + shnum * shentsize);
    for (uint64_t i = 0; i < shnum; ++i) {
      const unsigned char* s = &table[static_cast<size_t>(i * shentsize)];
      const uint32_t type = ReadLe32(s + 4);
      if (type == 8) continue;  // SHT_NOBITS occupies no bytes in the file
      const uint64_t offset = is64 ? ReadLe64(s + 0x18) : ReadLe32(s + 0x10);
      const uint64_t size = is64 ? ReadLe64(s + 0x20) : ReadLe32(s + 0x14);
      if (offset > std::numeric_limits<uint64_t>::max() - size) return -1;
      end = std::max(end, offset + size);
    }
  }
  if (phoff != 0 && phnum != 0) {
    if (phentsize < min_ph || phnum > file_size / phentsize) return -1;
    if (!ReadAt(file, phoff, phnum * phentsize, table)) return -1;
    end = std::max(end, phoff + phnum * phentsize);
    for (uint64_t i = 0; i < phnum; ++i) {
      const unsigned char* p = &table[static_cast<size_t>(i * phentsize)];
      const uint64_t offset = is64 ? ReadLe64(p + 0x08) : ReadLe32(p + 0x04);
      const uint64_t size = is64 ? ReadLe64(p + 0x20) : ReadLe32(p + 0x10);
      if (offset > std::numeric_limits<uint64_t>::max() - size) return -1;
      end = std::max(end, offset + size);
    }
  }
  return ToImageEnd(end);
}

}  // namespace

int32_t ImageEnd(const TRegularFile& file) {
  if (!file.IsOpen() || file.Size() <= 0) return -1;
  std::vector<unsigned char> magic;
  if (!ReadAt(file, 0, 4, magic)) return -1;
  if (magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') {
    return ElfImageEnd(file);
  }
  return PeImageEnd(file);
}

int32_t ImageEnd(const std::string& path) {
  TRegularFile file;
  if (file.Open(path) != TRegularFile::TOpenResult::kOpened) return -1;
  return ImageEnd(file);
}

}  // namespace pestrel
