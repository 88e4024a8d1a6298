// Windows-1251 text: the 8-bit text of every base, and the platform's ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace pestrel {

// Decodes base text for display, one 16-bit character per byte. The Russian letters are
// decoded arithmetically; every other byte goes through the platform's code page table.
std::u16string DecodeCp1251(std::string_view text);

// The platform's code page conversion of one byte (0x98, which has no character, maps to
// U+0098 so that every byte survives a round trip).
char16_t Cp1251ToUnicode(unsigned char byte);

// The reverse conversion. A character that cp1251 cannot hold gives false and leaves `byte`
// alone: callers decide what to do with it, and it never silently turns into "?".
bool UnicodeToCp1251(char16_t ch, unsigned char& byte);

// Converts a 16-bit text; characters that cp1251 cannot hold are replaced by `replacement`
// when it is given, otherwise the conversion fails and returns false.
bool EncodeCp1251(std::u16string_view text, std::string& out, const char* replacement = nullptr);

// The platform's case mapping: a fixed table for every letter cp1251 can hold (Latin,
// Russian with Ё/ё, the other Cyrillic letters of the code page); everything else unchanged.
char16_t UpperChar(char16_t ch);
char16_t LowerChar(char16_t ch);

// The same mapping on cp1251 bytes (every letter's pair is in the code page too).
unsigned char UpperByte(unsigned char byte);
// That mapping as a table of 256 bytes, for loops over long texts.
const unsigned char* UpperByteTable();

// UTF-8 helpers for the terminal and for source files. DecodeUtf8 fails on malformed input
// and reports the 1-based character column of the first bad byte.
bool DecodeUtf8(std::string_view text, std::u16string& out, size_t* bad_column = nullptr);
std::string EncodeUtf8(std::u16string_view text);
// The text with every byte that does not begin a well-formed UTF-8 sequence replaced by
// U+FFFD (file names on Linux are bytes, not always UTF-8).
std::string ReplaceInvalidUtf8(std::string_view text);
// UTF-8 text for a terminal: every control character but line feed and tab (C0, DEL, and the
// C1 controls U+0080 to U+009F written as UTF-8) replaced by U+FFFD, so that text from a
// base or a file name cannot move the cursor, set the title, write the clipboard or make the
// terminal answer into the shell. Everything else, bytes that are not UTF-8 too, is kept.
std::string ReplaceControlCharacters(std::string_view utf8);

// cp1251 bytes straight to UTF-8 (DecodeCp1251, then UTF-8).
std::string Cp1251ToUtf8(std::string_view text);

}  // namespace pestrel
