#include "text/cp1251.h"

#include <array>

namespace pestrel {

namespace {

// Windows-1251 from 0x80 to 0xBF. 0x98 has no character in the code page; U+0098 keeps
// the byte round-tripping.
constexpr std::array<char16_t, 64> kHigh = {
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F',
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u0098', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F',
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407',
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7',
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457',
};

}  // namespace

char16_t Cp1251ToUnicode(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return static_cast<char16_t>(byte + 0x350);
  return kHigh[byte - 0x80];
}

bool UnicodeToCp1251(char16_t ch, unsigned char& byte) {
  if (ch < 0x80) {
    byte = static_cast<unsigned char>(ch);
    return true;
  }
  if (ch >= 0x0410 && ch <= 0x044F) {
    byte = static_cast<unsigned char>(ch - 0x350);
    return true;
  }
  for (size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == ch) {
      byte = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

std::u16string DecodeCp1251(std::string_view text) {
  std::u16string out;
  out.resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The Russian letters are decoded arithmetically whatever the code page; the rest goes
    // through the platform's table, which for us is cp1251 as well.
    if (byte == 0xA8) {
      out[i] = u'\u0401';
    } else if (byte == 0xB8) {
      out[i] = u'\u0451';
    } else if (byte >= 0xC0) {
      out[i] = static_cast<char16_t>(byte + 0x350);
    } else {
      out[i] = Cp1251ToUnicode(byte);
    }
  }
  return out;
}

bool EncodeCp1251(std::u16string_view text, std::string& out, const char* replacement) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = 0;
    if (UnicodeToCp1251(text[i], byte)) {
      result.push_back(static_cast<char>(byte));
    } else if (replacement) {
      result.append(replacement);
      // A character beyond 16 bits is one character, written as two surrogates.
      if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF) {
        ++i;
      }
    } else {
      return false;
    }
  }
  out = std::move(result);
  return true;
}

char16_t UpperChar(char16_t ch) {
  if (ch >= u'a' && ch <= u'z') return static_cast<char16_t>(ch - 32);
  if (ch >= 0x0430 && ch <= 0x044F) return static_cast<char16_t>(ch - 32);
  if (ch >= 0x0450 && ch <= 0x045F) return static_cast<char16_t>(ch - 0x50);
  if (ch == 0x0491) return 0x0490;
  return ch;
}

char16_t LowerChar(char16_t ch) {
  if (ch >= u'A' && ch <= u'Z') return static_cast<char16_t>(ch + 32);
  if (ch >= 0x0410 && ch <= 0x042F) return static_cast<char16_t>(ch + 32);
  if (ch >= 0x0400 && ch <= 0x040F) return static_cast<char16_t>(ch + 0x50);
  if (ch == 0x0490) return 0x0491;
  return ch;
}

unsigned char UpperByte(unsigned char byte) {
  return UpperByteTable()[byte];
}

const unsigned char* UpperByteTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      unsigned char upper = static_cast<unsigned char>(b);
      // Every cp1251 letter's capital is in cp1251 too, so the round trip never fails.
      UnicodeToCp1251(UpperChar(Cp1251ToUnicode(static_cast<unsigned char>(b))), upper);
      t[b] = upper;
    }
    return t;
  }();
  return table.data();
}

namespace {

// The length of the well-formed UTF-8 sequence at `i` (shortest form, no surrogate, at most
// U+10FFFF) with its code point in `cp`, or 0 when the bytes there are not one.
size_t Utf8SequenceAt(std::string_view text, size_t i, uint32_t& cp) {
  const auto c = static_cast<unsigned char>(text[i]);
  size_t len = 0;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    cp = c & 0x1F;
    len = 2;
  } else if ((c & 0xF0) == 0xE0) {
    cp = c & 0x0F;
    len = 3;
  } else if ((c & 0xF8) == 0xF0) {
    cp = c & 0x07;
    len = 4;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto cc = static_cast<unsigned char>(text[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

bool DecodeUtf8(std::string_view text, std::u16string& out, size_t* bad_column) {
  std::u16string result;
  result.reserve(text.size());
  size_t column = 0;
  for (size_t i = 0; i < text.size();) {
    ++column;
    uint32_t cp = 0;
    const size_t len = Utf8SequenceAt(text, i, cp);
    if (len == 0) {
      if (bad_column) *bad_column = column;
      return false;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      result.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  out = std::move(result);
  return true;
}

std::string ReplaceInvalidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const size_t len = Utf8SequenceAt(text, i, cp);
    if (len == 0) {
      out.append("\xEF\xBF\xBD");  // U+FFFD
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string ReplaceControlCharacters(std::string_view utf8) {
  constexpr std::string_view kStandIn = "\xEF\xBF\xBD";  // U+FFFD
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
      out.append(kStandIn);
    } else if (byte == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      out.append(kStandIn);  // U+0080 to U+009F: CSI, OSC and the other C1 controls
      ++i;
    } else {
      out.push_back(utf8[i]);
    }
  }
  return out;
}

std::string EncodeUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string Cp1251ToUtf8(std::string_view text) {
  return EncodeUtf8(DecodeCp1251(text));
}

}  // namespace pestrel
