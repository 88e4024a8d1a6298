/*
 * Builds crafted test inputs as byte strings: record headers and whole records, fixed parts with
 * arbitrary sizes, and minimal PE images. MakeRecord joins MakeHeader's text and a CR LF body
 * through BuildRecord. RawRecord writes the magic and three sizes by hand, so a test can give
 * sizes that disagree with the bytes that follow. MakePe first sizes the whole image, then writes
 * each field at a fixed offset through PutLe16 and PutLe32.
 */
#include "fixtures.h"

#include <algorithm>

#include "bases/record.h"

namespace pestrel::testing {

std::string MakeHeader(const std::string& id, const std::string& name, const std::string& options,
                       int count) {
  // "Count" is written with a capital C, and HeaderValue still finds it under "count", as
  // header_test shows.
  return "id=" + id + "\r\nname=" + name + "\r\ndescr=d\r\nitems=a,b,c\r\noptions=" + options +
         "\r\nCount=" + std::to_string(count) + "\r\ndate=01.02.2009\r\n";
}

std::string MakeRecord(const std::string& id, const std::string& name,
                       const std::vector<std::string>& items, const std::string& options) {
  std::string body;
  for (const auto& item : items) body += item + "\r\n";
  // The count always equals the number of items: {"x", "y"} gives Count=2 and the body
  // "x\r\ny\r\n".
  return BuildRecord(MakeHeader(id, name, options, static_cast<int>(items.size())), body);
}

std::string RawRecord(int32_t record_size, int32_t header_size, int32_t body_size,
                      const std::string& rest) {
  // The length constructor keeps the zero byte; built from a C string, the magic would stop at
  // three bytes.
  std::string out("Psl\0", 4);
  AppendLe32(out, static_cast<uint32_t>(record_size));
  AppendLe32(out, static_cast<uint32_t>(header_size));
  AppendLe32(out, static_cast<uint32_t>(body_size));
  // 4 magic bytes, 12 size bytes and these 16 zeros make 32 bytes before `rest`.
  out.append(16, '\0');
  return out + rest;
}

namespace {
// PutLe16 and PutLe32 overwrite bytes that are already there, because operator[] never grows the
// string; `at` must lie inside `s`.
void PutLe16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void PutLe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace

std::string MakePe(const std::vector<TPeSection>& sections, uint32_t file_alignment,
                   uint64_t file_size, TPeOptionalHeader optional) {
  const size_t pe_offset = 128;
  const size_t optional_offset = pe_offset + 24;
  const size_t table_offset = optional_offset + optional.Size;
  const size_t headers_end = table_offset + 40 * sections.size();
  // With kPe32 and two sections, the optional header starts at 152, the table at 376 and the
  // headers end at 456, so `file_size` 0 still gives 456 bytes.
  std::string image(std::max<uint64_t>(file_size, headers_end), '\0');
  image[0] = 'M';
  image[1] = 'Z';
  PutLe16(image, 24, 64);  // the relocation table offset of a PE stub
  PutLe32(image, 60, pe_offset);
  image[pe_offset] = 'P';
  image[pe_offset + 1] = 'E';
  PutLe16(image, pe_offset + 6, static_cast<uint16_t>(sections.size()));
  PutLe16(image, pe_offset + 20, optional.Size);
  PutLe16(image, optional_offset, optional.Magic);
  // File alignment sits 36 bytes into the optional header, so a header shorter than 40 bytes
  // carries none.
  if (optional.Size >= 40) PutLe32(image, optional_offset + 36, file_alignment);
  // The data directories: the last 128 bytes of either optional header, 16 entries of
  // address and size.
  for (size_t at = optional.Size >= 224 ? table_offset - 128 : table_offset; at < table_offset;
       at += 8) {
    // Each entry gets a distinct non-zero address taken from its own offset. For kPe32 the entries
    // run from 248 to 368, and an optional header under 224 bytes gets none, because the loop
    // starts at the table itself.
    PutLe32(image, at, 0x7F000000u + static_cast<uint32_t>(at));
    PutLe32(image, at + 4, 0x00100000u);
  }
  for (size_t i = 0; i < sections.size(); ++i) {
    // Each section header is 40 bytes long, with the size at +16 and the pointer at +20.
    const size_t at = table_offset + 40 * i;
    // Named as a linker names them; a name read as sizes gives absurd offsets.
    image.replace(at, 5, i == 0 ? ".text" : ".data");
    PutLe32(image, at + 16, sections[i].SizeOfRawData);
    PutLe32(image, at + 20, sections[i].PointerToRawData);
  }
  return image;
}

}  // namespace pestrel::testing
