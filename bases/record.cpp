/*
 * Reads and writes the base record's 32-byte fixed part. ParseFixedPart decodes the magic and
 * three little-endian sizes, and RecordSizesSane must accept those sizes before a reader allocates
 * anything from them. BuildRecord writes the same layout from a header and body. SplitLines,
 * FoldAsciiCase and HasOption are the text rules the readers share.
 */
#include "bases/record.h"

#include <zlib.h>

#include <cstring>

namespace pestrel {

uint16_t ReadLe16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadLe32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t ReadLe64(const unsigned char* p) {
  return static_cast<uint64_t>(ReadLe32(p)) | (static_cast<uint64_t>(ReadLe32(p + 4)) << 32);
}

void AppendLe32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool ParseFixedPart(std::string_view bytes, TRecordFixedPart& out) {
  if (bytes.size() < static_cast<size_t>(kFixedPartSize)) return false;
  if (std::memcmp(bytes.data(), kRecordMagic, 4) != 0) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // Each size is stored unsigned but kept as int32_t, so a stored size of 2^31 or more comes out
  // negative, which RecordSizesSane rejects.
  out.RecordSize = static_cast<int32_t>(ReadLe32(p + 4));
  out.HeaderSize = static_cast<int32_t>(ReadLe32(p + 8));
  out.BodySize = static_cast<int32_t>(ReadLe32(p + 12));
  return true;
}

bool RecordSizesSane(const TRecordFixedPart& part, int64_t offset, int64_t file_size) {
  const int64_t record = part.RecordSize;
  const int64_t header = part.HeaderSize;
  const int64_t body = part.BodySize;
  if (record < 0 || header < 0 || body < 0 || offset < 0) return false;
  // A record must hold its own fixed part and header, or the scan would stand still or
  // move backwards.
  if (record < kFixedPartSize + header) return false;
  // Written as record > file_size - offset rather than offset + record > file_size, so no sum can
  // overflow: at offset 900 of a 1000-byte file, a record may be at most 100 bytes.
  if (offset > file_size || record > file_size - offset) return false;
  const int64_t compressed = record - kFixedPartSize - header;
  if (header > kMaxHeaderSize || body > kMaxBodySize) return false;
  // A 132-byte record with no header holds 100 compressed bytes, so its body may claim at most 103
  // 200 bytes.
  if (body > compressed * kMaxInflateRatio) return false;
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  if (auto zero = text.find('\0'); zero != std::string_view::npos) text = text.substr(0, zero);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t cr = text.find('\r', start);
    if (cr == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, cr - start));
    start = cr + 1;
    // "a\r\nb\rc" gives "a", "b", "c", while "a\r" gives only "a", because the loop ends as soon
    // as start reaches the end of the text.
    if (start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::string FoldAsciiCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldAsciiChar(c);
  return out;
}

bool HasOption(std::string_view options, std::string_view word) {
  return FoldAsciiCase(options).find(word) != std::string::npos;
}

std::string BuildRecord(std::string_view header, std::string_view body) {
  uLongf compressed_size = compressBound(static_cast<uLong>(body.size()));
  std::string compressed(compressed_size, '\0');
  int rc = compress2(reinterpret_cast<Bytef*>(compressed.data()), &compressed_size,
                     reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()),
                     Z_BEST_COMPRESSION);
  if (rc != Z_OK) return {};
  compressed.resize(compressed_size);

  std::string record(kRecordMagic, 4);
  // The record size counts the fixed part, the header and the compressed body. The body size
  // stored is the uncompressed one, which RecordSizesSane weighs against the compressed size.
  AppendLe32(record, static_cast<uint32_t>(kFixedPartSize + header.size() + compressed.size()));
  AppendLe32(record, static_cast<uint32_t>(header.size()));
  AppendLe32(record, static_cast<uint32_t>(body.size()));
  // Four zero words fill the fixed part from byte 16 out to byte 32.
  for (int i = 0; i < 4; ++i) AppendLe32(record, 0);
  record.append(header);
  record.append(compressed);
  return record;
}

}  // namespace pestrel
