// psl check: every problem of a damaged file is named; a sound file is "ok".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bases/record.h"
#include "tests/psl/psl_test_support.h"

namespace pestrel {
namespace {

using psltest::Psl;
using psltest::ReadFile;
using psltest::WriteFile;

const char kHeader[] = "id=base\r\nname=n\r\nitems=one,two,five\r\nCount=3\r\n";
const char kBody[] = "one\r\ntwo|three\r\nfour\r\n";

void SetLe32(std::string& bytes, size_t offset, int64_t value) {
  for (size_t i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
  }
}

TEST(PslCheckTest, SoundFilesAreOk) {
  psltest::TTempDir dir;
  WriteFile(dir / "base.psl", BuildRecord(kHeader, kBody));
  WriteFile(dir / "empty.psl", BuildRecord("id=empty\r\nCount=0\r\n", ""));
  const auto run = Psl({"check", dir / "base.psl", dir / "empty.psl"});
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Out, (dir / "base.psl") + ": ok, 1 record, 3 items\n" + (dir / "empty.psl") +
                         ": ok, 1 record, 0 items\n");
  EXPECT_EQ(run.Err, "");
}

// The reader opens a base from the file it found it in, so the file's name does not matter.
TEST(PslCheckTest, ABaseFileNamedOtherThanItsIdIsOkWithoutAWord) {
  psltest::TTempDir dir;
  WriteFile(dir / "other.psl", BuildRecord(kHeader, kBody));
  const auto run = Psl({"check", dir / "other.psl"});
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Err, "");
}

// A base of several items whose header gives no noun for some count shows its information
// page as "В базе 3 ." for it: a warning on stderr, and still "ok" with exit code 0. A base of
// one item has no information page, so its forms do not matter.
TEST(PslCheckTest, WarnsOfNounFormsMissingButTheFileStaysOk) {
  struct Row {
    const char* Name;
    std::string Items;  // the header's items line, empty for none
    std::string Body;
    bool Warned;
  };
  const std::vector<Row> rows = {
      {"all three forms", "items=one,two,five\r\n", kBody, false},
      {"no items value", "", kBody, true},
      {"one form only", "items=one\r\n", kBody, true},
      {"two forms", "items=one,two\r\n", kBody, true},
      {"an empty middle form", "items=one,,five\r\n", kBody, true},
      {"a blank last form", "items=one,two, \r\n", kBody, true},
      {"one item needs no forms", "", "one\r\n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    psltest::TTempDir dir;
    const std::string path = dir / "base.psl";
    const size_t count = row.Body == kBody ? 3 : 1;
    WriteFile(path,
              BuildRecord("id=nouns\r\n" + row.Items + "Count=" + std::to_string(count) + "\r\n",
                          row.Body));
    const auto run = Psl({"check", path});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Out, path + ": ok, 1 record, " + std::to_string(count) +
                           (count == 1 ? " item\n" : " items\n"));
    EXPECT_EQ(run.Err, row.Warned ? "psl: " + path +
                                        ": record 1 'nouns' at offset 0: warning: the items value "
                                        "holds no noun forms for 1, for 2 and for 5 items; the "
                                        "information page shows the number of items without a "
                                        "noun (write, for example, items=запись,записи,записей)\n"
                                  : "");
  }
}

struct TDamage {
  const char* name;
  std::function<std::string()> make;  // the damaged file's bytes
  std::string problem;                // the whole problem line after "psl: FILE: "
};

std::string Good() {
  return BuildRecord(kHeader, kBody);
}

size_t CompressedStart() {
  return static_cast<size_t>(kFixedPartSize) + sizeof kHeader - 1;
}

const TDamage kDamages[] = {
    {"TruncatedBody",
     [] {
       std::string b = Good();
       b.resize(b.size() - 5);
       return b;
     },
     "record 1 at offset 0: record size " + std::to_string(Good().size()) +
         " runs past the end of the file (" + std::to_string(Good().size() - 5) +
         " bytes from the record's start)"},
    {"FlippedBytesInCompressedStream",
     [] {
       std::string b = Good();
       b[CompressedStart() + 4] ^= static_cast<char>(0x5A);
       b[CompressedStart() + 5] ^= static_cast<char>(0xA5);
       return b;
     },
     "record 1 'base' at offset 0: the compressed body is damaged (zlib: "},
    {"WrongCount", [] { return BuildRecord("id=base\r\nitems=a,b,c\r\nCount=5\r\n", kBody); },
     "record 1 'base' at offset 0: Count says 5, but the body holds 3 items"},
    {"NoCount", [] { return BuildRecord("id=base\r\nitems=a,b,c\r\n", kBody); },
     "record 1 'base' at offset 0: the header has no Count"},
    {"BodyShorterThanBodySize",
     [] {
       std::string b = Good();
       SetLe32(b, 12, sizeof kBody - 1 + 10);
       return b;
     },
     "record 1 'base' at offset 0: the body inflates to " + std::to_string(sizeof kBody - 1) +
         " bytes, fewer than its body size of " + std::to_string(sizeof kBody - 1 + 10)},
    {"BodyLongerThanBodySize",
     [] {
       std::string b = Good();
       SetLe32(b, 12, sizeof kBody - 1 - 1);
       return b;
     },
     "record 1 'base' at offset 0: the body inflates to more than its body size of " +
         std::to_string(sizeof kBody - 1 - 1) + " bytes"},
    {"StreamCutShort",
     [] {
       std::string b = Good();
       b.resize(b.size() - 4);  // the stream's checksum
       SetLe32(b, 4, static_cast<int64_t>(b.size()));
       return b;
     },
     "record 1 'base' at offset 0: the compressed body is cut short (its zlib stream does not "
     "end)"},
    {"HeaderSizeBeyondRecord",
     [] {
       std::string b = Good();
       SetLe32(b, 8, static_cast<int64_t>(b.size()));
       return b;
     },
     "record 1 at offset 0: record size " + std::to_string(Good().size()) +
         " is smaller than 32 + header size " + std::to_string(Good().size())},
    // The limits the reader keeps; each would cost it far more memory than the file's size.
    {"HeaderOverItsLimit",
     [] {
       std::string b = BuildRecord("id=base\r\n" + std::string(kMaxHeaderSize, '\r'), kBody);
       return b;
     },
     "record 1 at offset 0: header size " + std::to_string(kMaxHeaderSize + 9) +
         " is over the limit of " + std::to_string(kMaxHeaderSize)},
    {"BodySizeOverItsLimit",
     [] {
       std::string b = Good();
       SetLe32(b, 12, kMaxBodySize + 1);
       return b;
     },
     "record 1 at offset 0: body size " + std::to_string(kMaxBodySize + 1) +
         " is over the limit of " + std::to_string(kMaxBodySize)},
    {"MoreItemsThanTheLimit", [] { return BuildRecord(kHeader, std::string(kMaxItems + 1, '\r')); },
     "record 1 'base' at offset 0: the body holds more items than the limit of " +
         std::to_string(kMaxItems)},
    {"BadMagic",
     [] {
       std::string b = Good();
       b[1] = 'S';
       return b;
     },
     "no base record: the file does not begin with the magic \"Psl\""},
    {"EmptyFile", [] { return std::string(); }, "no base record: the file is empty"},
    {"TwoRecords", [] { return Good() + Good(); },
     "holds 2 records, but the reader takes only the first from a base file"},
    {"StrayBytesAfterTheRecord", [] { return Good() + "junk"; },
     "4 stray bytes after the last record, at offset " + std::to_string(Good().size())},
};

void PrintTo(const TDamage& damage, std::ostream* os) {
  *os << damage.name;
}

class PslCheckDamageTest : public ::testing::TestWithParam<TDamage> {};

TEST_P(PslCheckDamageTest, NamesTheProblemAndFails) {
  psltest::TTempDir dir;
  const std::string good = dir / "good.psl";
  const std::string bad = dir / "base.psl";
  WriteFile(good, BuildRecord("id=good\r\nitems=one,two,five\r\nCount=3\r\n", kBody));
  WriteFile(bad, GetParam().make());

  const auto run = Psl({"check", bad, good});
  EXPECT_EQ(run.Code, 1);
  const std::string prefix = "psl: " + bad + ": " + GetParam().problem;
  EXPECT_EQ(run.Err.substr(0, prefix.size()), prefix) << run.Err;
  // Only the damaged file is reported; the sound one after it still gets its "ok".
  EXPECT_EQ(run.Out, good + ": ok, 1 record, 3 items\n");
  EXPECT_EQ(run.Err.find("good.psl: "), std::string::npos) << run.Err;
}

INSTANTIATE_TEST_SUITE_P(Cases, PslCheckDamageTest, ::testing::ValuesIn(kDamages),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace pestrel
