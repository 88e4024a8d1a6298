// cp1251 decoding and encoding, case mapping, UTF-8.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "text/cp1251.h"

namespace pestrel {
namespace {

TEST(DecodeCp1251, RussianLettersAndAscii) {
  struct Row {
    const char* name;
    std::string bytes;
    std::u16string expected;
  };
  const std::vector<Row> rows = {
      {"capital_a", "\xC0", u"\u0410"},
      {"small_ya", "\xFF", u"\u044F"},
      {"capital_yo", "\xA8", u"\u0401"},
      {"small_yo", "\xB8", u"\u0451"},
      {"ascii_letters", "Ab", u"Ab"},
      {"word", "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет"},
      {"quotes_and_dash", "\xAB\x97\xBB", u"«—»"},
      {"undefined_0x98_survives", "\x98", u"\u0098"},
      {"empty", "", u""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DecodeCp1251(row.bytes), row.expected) << row.name;
  }
}

// An independent reading of the code page: glibc's converter must agree on every byte.
TEST(DecodeCp1251, AgreesWithSystemConverterOnEveryByte) {
  iconv_t cd = iconv_open("UTF-16LE", "CP1251");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 1; b < 256; ++b) {
    if (b == 0x98) continue;  // no character in the code page
    char in = static_cast<char>(b);
    char out[4] = {};
    char* inp = &in;
    char* outp = out;
    size_t inleft = 1, outleft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<size_t>(-1)) << b;
    const auto expected = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                                (static_cast<unsigned char>(out[1]) << 8));
    EXPECT_EQ(DecodeCp1251(std::string(1, in)), std::u16string(1, expected)) << "byte " << b;
    unsigned char back = 0;
    ASSERT_TRUE(UnicodeToCp1251(expected, back)) << b;
    EXPECT_EQ(back, b);
  }
  iconv_close(cd);
}

TEST(Cp1251, CharactersOutsideTheCodePageAreNeverGuessed) {
  unsigned char byte = 0x55;
  EXPECT_FALSE(UnicodeToCp1251(u'\u2603', byte));
  EXPECT_EQ(byte, 0x55);
  std::string out = "unchanged";
  EXPECT_FALSE(EncodeCp1251(u"снег \u2603", out));
  EXPECT_EQ(out, "unchanged");
  EXPECT_TRUE(EncodeCp1251(u"снег \u2603", out, "?"));
  EXPECT_EQ(out, "\xF1\xED\xE5\xE3 ?");
  EXPECT_TRUE(EncodeCp1251(u"\U0001F600!", out, "?"));
  EXPECT_EQ(out, "?!");
}

TEST(CaseMapping, EveryLetterOfTheCodePageHasItsPair) {
  struct Row {
    char16_t small, capital;
  };
  const std::vector<Row> rows = {{u'a', u'A'},           {u'z', u'Z'},
                                 {u'а', u'А'},           {u'я', u'Я'},
                                 {u'ё', u'Ё'},           {u'\u0452', u'\u0402'},
                                 {u'\u045F', u'\u040F'}, {u'\u0491', u'\u0490'},
                                 {u'\u0456', u'\u0406'}, {u'\u0457', u'\u0407'}};
  for (const auto& row : rows) {
    EXPECT_EQ(UpperChar(row.small), row.capital) << static_cast<int>(row.small);
    EXPECT_EQ(LowerChar(row.capital), row.small) << static_cast<int>(row.capital);
  }
  // Not letters of the code page: unchanged, whatever the user's locale says.
  for (char16_t ch : {u'1', u'*', u'\u00B5', u'\u00DF', u'\u03B1', u'«'}) {
    EXPECT_EQ(UpperChar(ch), ch);
    EXPECT_EQ(LowerChar(ch), ch);
  }
  EXPECT_EQ(UpperByte(0xE5), 0xC5);  // е -> Е
  EXPECT_EQ(UpperByte(0xB8), 0xA8);  // ё -> Ё, never Е
  EXPECT_EQ(UpperByte(0x9A), 0x8A);  // љ -> Љ
  EXPECT_EQ(UpperByte('?'), '?');
}

TEST(Utf8, DecodesAndReportsTheColumnOfABadByte) {
  std::u16string out;
  ASSERT_TRUE(DecodeUtf8("Ёж \xF0\x9F\x98\x80", out));
  EXPECT_EQ(out, u"Ёж \U0001F600");
  EXPECT_EQ(EncodeUtf8(out), "Ёж \xF0\x9F\x98\x80");
  size_t column = 0;
  EXPECT_FALSE(DecodeUtf8("ab\xC3(", out, &column));
  EXPECT_EQ(column, 3u);
  EXPECT_FALSE(DecodeUtf8("\xC0\x80", out, &column));  // overlong form
}

}  // namespace
}  // namespace pestrel
