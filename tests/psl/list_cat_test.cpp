// psl list and psl cat.
#include <gtest/gtest.h>

#include "bases/record.h"
#include "tests/psl/psl_test_support.h"
#include "text/cp1251.h"

namespace pestrel {
namespace {

using psltest::Psl;
using psltest::ReadFile;
using psltest::ToCp1251;
using psltest::WriteFile;

// Gives each test its own temporary folder of packed bases.
class PslInspectTest : public ::testing::Test {
 protected:
  std::string Pack(const std::string& name, const std::string& header, const std::string& items) {
    return psltest::PackBase(dir_, name, header, items);
  }

  // Reads the fixed part at the start of the file (the first record) and joins its three sizes
  // with tabs, in the order list prints them after the offset.
  static std::string Sizes(const std::string& path) {
    const TRecordFixedPart part = psltest::FixedPartAt(ReadFile(path));
    return std::to_string(part.RecordSize) + "\t" + std::to_string(part.HeaderSize) + "\t" +
           std::to_string(part.BodySize);
  }

  psltest::TTempDir dir_;
};

TEST_F(PslInspectTest, ListOfSeveralFilesStartsLinesWithTheFileAndGoesOnPastABadOne) {
  const std::string a = Pack("a", "id=a\nname=Первая\noptions=html\n", "x\n%\ny\n");
  const std::string b = Pack("b", "id=b\nname=Вторая\n", "z\n");
  const std::string bad = dir_ / "notes.txt";
  WriteFile(bad, "not a base");

  // The bad file in the middle makes the exit code 1, yet both bases are still listed. Each line
  // starts with the path because several files were named. Base b has no options, so its line ends
  // in an empty field.
  const auto run = Psl({"list", a, bad, b});
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Out, a + "\t0\t" + Sizes(a) + "\ta\tПервая\t2\thtml\n" + b + "\t0\t" + Sizes(b) +
                         "\tb\tВторая\t1\t\n");
  EXPECT_EQ(run.Err, "psl: " + bad + ": no base record (psl check tells why)\n");
}

TEST_F(PslInspectTest, ListJsonEscapesStringsAndGivesCountAsNumber) {
  // The name holds a quote, a tab and a backslash, each needing a JSON escape.
  const std::string a = Pack("a", "id=a\nname=Он сказал \"да\"\tи\\нет\noptions=header\n", "x\n");
  // A count that is no number is null, not a broken value.
  const std::string z = dir_ / "z.psl";
  // Written directly with a CRLF header: its name holds the control byte 0x01, and its Count is
  // not a number.
  WriteFile(z, BuildRecord("id=z\r\nname=\x01\r\nCount=many\r\n", "q\r\n"));

  const auto run = Psl({"list", "--json", a, z});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const TRecordFixedPart pa = psltest::FixedPartAt(ReadFile(a));
  const TRecordFixedPart pz = psltest::FixedPartAt(ReadFile(z));
  EXPECT_EQ(run.Out, "[\n  {\"file\": \"" + a +
                         "\", \"offset\": 0, \"record_size\": " + std::to_string(pa.RecordSize) +
                         ", \"header_size\": " + std::to_string(pa.HeaderSize) +
                         ", \"body_size\": 3, \"id\": \"a\", "
                         "\"name\": \"Он сказал \\\"да\\\"\\tи\\\\нет\", \"count\": 1, "
                         "\"options\": \"header\"},\n"
                         "  {\"file\": \"" +
                         z +
                         "\", \"offset\": 0, \"record_size\": " + std::to_string(pz.RecordSize) +
                         ", \"header_size\": " + std::to_string(pz.HeaderSize) +
                         ", \"body_size\": 3, \"id\": \"z\", \"name\": \"\\u0001\", "
                         "\"count\": null, \"options\": \"\"}\n]\n");

  // Text output keeps one line per record: the tab inside the name becomes a blank.
  EXPECT_EQ(Psl({"list", a}).Out, "0\t" + Sizes(a) + "\ta\tОн сказал \"да\" и\\нет\t1\theader\n");
}

// File names are bytes: one that is not UTF-8 made the whole output invalid JSON.
TEST_F(PslInspectTest, ListJsonReplacesWhatIsNotUtf8InFileNames) {
  const std::string a = Pack("a", "id=a\nname=A\n", "x\n");
  // The name holds bytes that are not valid UTF-8: 0xFF, a 0xC3 not followed by a continuation
  // byte, and a three-byte lead 0xE2 cut short after 0x82.
  const std::string odd = dir_ / "\xFF\xC3(\xE2\x82.psl";
  WriteFile(odd, ReadFile(a));
  const auto run = Psl({"list", "--json", odd});
  ASSERT_EQ(run.Code, 0) << run.Err;
  std::u16string decoded;
  // The whole output, not just the file name, must decode as UTF-8.
  EXPECT_TRUE(DecodeUtf8(run.Out, decoded)) << run.Out;
  // Each of the four bad bytes becomes its own U+FFFD (EF BF BD). The '(' between them is kept as
  // is.
  const std::string shown = dir_ / "\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD.psl";
  EXPECT_NE(run.Out.find("{\"file\": \"" + shown + "\", "), std::string::npos) << run.Out;
}

TEST_F(PslInspectTest, CatChoosesTheBaseById) {
  const std::string both = dir_ / "both.psl";
  WriteFile(both,
            BuildRecord(ToCp1251("id=one\r\nCount=1\r\n"), ToCp1251("раз|два\r\n")) +
                BuildRecord(ToCp1251("id=two\r\nCount=2\r\n"), ToCp1251("три\r\nчетыре\r\n")));

  // Without --id the first record is shown. Its one item "раз|два" prints as two lines, "|" being
  // a line break of the page.
  EXPECT_EQ(Psl({"cat", both}).Out, "раз\nдва\n");
  // Each body line of base two is an item; items are joined by "%" lines, with no "%" after the
  // last.
  EXPECT_EQ(Psl({"cat", both, "--id", "two"}).Out, "три\n%\nчетыре\n");
  const auto missing = Psl({"cat", both, "--id", "three"});
  EXPECT_EQ(missing.Code, 1);
  EXPECT_EQ(missing.Out, "");
  // The known ids are listed in the order their records appear in the file.
  EXPECT_EQ(missing.Err, "psl: " + both + ": no base with id 'three' (ids: one, two)\n");
}

TEST_F(PslInspectTest, CatOfADamagedBodyFails) {
  std::string record = BuildRecord("id=d\r\nCount=1\r\n", "text\r\n");
  // Flips bits of one byte near the end of the record. cat must fail and point to psl check, not
  // print garbled text.
  record[record.size() - 6] ^= 0x55;
  WriteFile(dir_ / "d.psl", record);
  const auto run = Psl({"cat", dir_ / "d.psl"});
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Err, "psl: " + (dir_ / "d.psl") +
                         ": base 'd' cannot be opened: the record is damaged (psl check "
                         "tells more)\n");
}

}  // namespace
}  // namespace pestrel
