// The base record: fixed part, header text, zlib-compressed cp1251 body.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pestrel {

inline constexpr char kRecordMagic[4] = {'P', 's', 'l', '\0'};
inline constexpr int64_t kFixedPartSize = 32;

// Sizes a record may claim before anything is allocated from them. A hostile file can name
// any number, and a few kilobytes of deflate data inflate to hundreds of megabytes; these
// keep a reader from trusting one. Each is far above any real base: all 20 899 Russian
// fortunes make a body of 2 MB, the largest sample base 57 KB, and a header is a few lines.
inline constexpr int64_t kMaxBodySize = 64 * 1024 * 1024;
inline constexpr int64_t kMaxHeaderSize = 1024 * 1024;
// Every CR ends an item, so a body of nothing but CRs is one empty item per byte: 32 MiB of
// them would be 33 million items, and the reading order alone costs 4 bytes an item.
inline constexpr size_t kMaxItems = 1024 * 1024;
// deflate cannot expand data by more than about 1032:1, so a body larger than that ratio
// over the stored compressed size cannot come from it.
inline constexpr int64_t kMaxInflateRatio = 1032;

// The fixed part as stored, all fields 32-bit little-endian, kept signed.
struct TRecordFixedPart {
  int32_t RecordSize = 0;
  int32_t HeaderSize = 0;
  int32_t BodySize = 0;
};

// Parses the 32 bytes of the fixed part; false when the magic is not there or fewer than
// 32 bytes are given.
bool ParseFixedPart(std::string_view bytes, TRecordFixedPart& out);

// Whether a record with these sizes, starting at `offset` of a file of `file_size` bytes,
// can be read at all: sizes not negative, record at least 32 + header size, the whole
// record inside the file, header and body within their limits, and a body size that the
// compressed size could produce.
bool RecordSizesSane(const TRecordFixedPart& part, int64_t offset, int64_t file_size);

// Splits header or body text the way the format does: every CR ends a line, an LF right
// after a CR is dropped, a zero byte ends the text, and a last line without CR counts only
// when it is not empty. The plain form of the rule, one string a line: the reader and psl
// keep lines as spans of one text instead (bases/items.h).
std::vector<std::string> SplitLines(std::string_view text);

// ASCII capitals A-Z to small letters; every other byte unchanged.
std::string FoldAsciiCase(std::string_view text);
inline char FoldAsciiChar(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// An option word is on when it occurs anywhere in the folded "options" value.
bool HasOption(std::string_view options, std::string_view word);

// Little-endian helpers shared by the readers and the writer.
uint32_t ReadLe32(const unsigned char* p);
uint16_t ReadLe16(const unsigned char* p);
uint64_t ReadLe64(const unsigned char* p);
void AppendLe32(std::string& out, uint32_t value);

// Builds one complete record from a header text and an uncompressed body (the authoring
// tool's writer; the reader never writes). Deterministic: the same input gives the same
// bytes.
std::string BuildRecord(std::string_view header, std::string_view body);

}  // namespace pestrel
