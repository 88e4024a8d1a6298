// Where a program file's image ends: PE images, and our own ELF programs.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bases/catalogue.h"
#include "fixtures.h"

namespace pestrel {
namespace {

using testing::MakePe;
using testing::TPeSection;
using testing::TTempDir;
using testing::WriteFile;

TEST(ImageEndPe, RoundsTheLastSectionUpToTheFileAlignment) {
  TTempDir dir;
  struct Row {
    const char* name;
    std::vector<TPeSection> sections;
    uint32_t alignment;
    int32_t expected;
  };
  const std::vector<Row> rows = {
      // A last section recorded as ending at 197620 with alignment 512 ends at 197632.
      {"exact_size_rounded", {{1024, 4096}, {5120, 192500}}, 512, 197632},
      {"already_aligned", {{512, 1024}}, 512, 1536},
      {"alignment_zero_leaves_sum", {{512, 1001}}, 0, 1513},
      {"largest_end_wins_not_last", {{9000, 1000}, {1024, 100}}, 512, 10240},
      {"zero_pointer_or_size_ignored", {{0, 5000}, {2048, 0}, {1024, 24}}, 512, 1536},
      {"no_usable_section", {{0, 0}}, 512, -1},
  };
  for (const auto& row : rows) {
    const std::string path = dir / row.name;
    WriteFile(path, MakePe(row.sections, row.alignment, 600));
    EXPECT_EQ(ImageEnd(path), row.expected) << row.name;
  }
}

// The section table follows the optional header, whose size the image gives: 224 bytes in
// a 32-bit image, 240 in a 64-bit one. Taken at the fixed 248 bytes, a 64-bit image's first
// section name ".text" reads as a raw pointer and size ending near 2 GB.
TEST(ImageEndPe, FindsTheSectionTableThroughTheOptionalHeadersSize) {
  TTempDir dir;
  struct Row {
    const char* name;
    testing::TPeOptionalHeader optional;
    int32_t expected;
  };
  const std::vector<Row> rows = {
      {"pe32_224_bytes", testing::kPe32, 197632},
      {"pe32plus_240_bytes", testing::kPe32Plus, 197632},
      {"larger_optional_header", {0x20B, 304}, 197632},
      {"optional_header_without_file_alignment", {0x10B, 39}, -1},
      {"no_optional_header", {0x10B, 0}, -1},
  };
  for (const auto& row : rows) {
    const std::string path = dir / row.name;
    WriteFile(path, MakePe({{1024, 4096}, {5120, 192500}}, 512, 600, row.optional));
    EXPECT_EQ(ImageEnd(path), row.expected) << row.name;
  }
  // The table is looked for after the optional header, and must lie in the file there.
  const std::string cut = MakePe({{1024, 4096}}, 512, 0, testing::kPe32Plus);
  WriteFile(dir / "table_cut_short", cut.substr(0, cut.size() - 1));
  EXPECT_EQ(ImageEnd(dir / "table_cut_short"), -1);
}

TEST(ImageEndPe, ReadsEverySectionEvenBeyondThirtyTwo) {
  TTempDir dir;
  std::vector<TPeSection> sections(40, TPeSection{4096, 512});
  sections[39] = {65536, 512};  // the largest end sits in the 40th header
  WriteFile(dir / "many.exe", MakePe(sections, 512, 0));
  EXPECT_EQ(ImageEnd(dir / "many.exe"), 66048);
}

TEST(ImageEndPe, DamagedHeadersGiveMinusOne) {
  TTempDir dir;
  std::string good = MakePe({{512, 512}}, 512, 0);
  struct Row {
    const char* name;
    std::string bytes;
  };
  std::string bad_reloc = good;
  bad_reloc[24] = 0x40 + 1;
  std::string bad_signature = good;
  bad_signature[128] = 'N';
  std::string pe_offset_beyond_file = good;
  pe_offset_beyond_file[60] = '\x00';
  pe_offset_beyond_file[62] = '\x7F';                            // 0x7F0000
  std::string sections_beyond_file = good.substr(0, 128 + 248);  // a 32-bit image's headers
  sections_beyond_file[128 + 6] = '\xFF';  // 255 sections announced, none stored
  sections_beyond_file[128 + 7] = '\xFF';
  const std::vector<Row> rows = {
      {"relocation_offset_not_64", bad_reloc},
      {"no_pe_signature", bad_signature},
      {"pe_header_outside_file", pe_offset_beyond_file},
      {"section_table_outside_file", sections_beyond_file},
      {"shorter_than_dos_header", good.substr(0, 50)},
      {"empty", ""},
      {"text_file", std::string(3000, 'x')},
  };
  for (const auto& row : rows) {
    WriteFile(dir / row.name, row.bytes);
    EXPECT_EQ(ImageEnd(dir / row.name), -1) << row.name;
  }
  EXPECT_EQ(ImageEnd(dir / "does-not-exist"), -1);
  EXPECT_EQ(ImageEnd(dir.Path().string()), -1) << "a folder";
}

// An independent reading of an ELF file with the system's own structures.
int64_t ElfEndFromSystemHeaders(const std::string& bytes) {
  Elf64_Ehdr eh;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  int64_t end = static_cast<int64_t>(eh.e_shoff + eh.e_shnum * eh.e_shentsize);
  for (int i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, bytes.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
    if (sh.sh_type != SHT_NOBITS) end = std::max<int64_t>(end, sh.sh_offset + sh.sh_size);
  }
  for (int i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    std::memcpy(&ph, bytes.data() + eh.e_phoff + i * eh.e_phentsize, sizeof ph);
    end = std::max<int64_t>(end, ph.p_offset + ph.p_filesz);
  }
  return end;
}

TEST(ImageEndElf, OurOwnProgramEndsWhereTheSystemHeadersSay) {
  const std::string bytes = testing::ReadFile(FIXTURE_PROGRAM);
  ASSERT_GT(bytes.size(), sizeof(Elf64_Ehdr));
  EXPECT_EQ(ImageEnd(FIXTURE_PROGRAM), ElfEndFromSystemHeaders(bytes));
  // An unstripped program has nothing after its image.
  EXPECT_EQ(ImageEnd(FIXTURE_PROGRAM), static_cast<int64_t>(bytes.size()));
}

TEST(ImageEndElf, AppendedBytesDoNotMoveTheEnd) {
  TTempDir dir;
  std::string bytes = testing::ReadFile(FIXTURE_PROGRAM);
  const auto size = static_cast<int32_t>(bytes.size());
  WriteFile(dir / "program", bytes + std::string(5000, 'z'));
  EXPECT_EQ(ImageEnd(dir / "program"), size);
}

// A 32-bit image: header, one program segment, a NOBITS section whose size must not count.
std::string MakeElf32() {
  std::string image(400, '\0');
  Elf32_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS32;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_phoff = 52;
  eh.e_phentsize = sizeof(Elf32_Phdr);
  eh.e_phnum = 1;
  eh.e_shoff = 200;
  eh.e_shentsize = sizeof(Elf32_Shdr);
  eh.e_shnum = 2;
  std::memcpy(image.data(), &eh, sizeof eh);
  Elf32_Phdr ph{};
  ph.p_offset = 0;
  ph.p_filesz = 120;
  std::memcpy(image.data() + 52, &ph, sizeof ph);
  Elf32_Shdr text{};
  text.sh_type = SHT_PROGBITS;
  text.sh_offset = 120;
  text.sh_size = 60;
  Elf32_Shdr bss{};
  bss.sh_type = SHT_NOBITS;
  bss.sh_offset = 180;
  bss.sh_size = 100000;
  std::memcpy(image.data() + 200, &text, sizeof text);
  std::memcpy(image.data() + 200 + sizeof text, &bss, sizeof bss);
  return image;
}

TEST(ImageEndElf, ThirtyTwoBitImagesAndHostileTables) {
  TTempDir dir;
  const std::string elf32 = MakeElf32();
  WriteFile(dir / "elf32", elf32);
  EXPECT_EQ(ImageEnd(dir / "elf32"), 200 + 2 * static_cast<int32_t>(sizeof(Elf32_Shdr)));

  struct Row {
    const char* name;
    size_t at;
    std::string patch;
  };
  const std::vector<Row> rows = {
      {"big_endian", EI_DATA, std::string(1, ELFDATA2MSB)},
      {"unknown_class", EI_CLASS, std::string(1, '\x07')},
      {"section_table_beyond_file", 0x20, std::string("\x00\x00\x01\x00", 4)},
      {"huge_section_count", 0x30, std::string("\xFF\xFF", 2)},
      {"tiny_section_entry_size", 0x2E, std::string("\x04\x00", 2)},
      {"program_table_beyond_file", 0x1C, std::string("\xF0\xFF\xFF\x7F", 4)},
  };
  for (const auto& row : rows) {
    std::string bytes = elf32;
    bytes.replace(row.at, row.patch.size(), row.patch);
    WriteFile(dir / row.name, bytes);
    EXPECT_EQ(ImageEnd(dir / row.name), -1) << row.name;
  }
}

}  // namespace
}  // namespace pestrel
