// Loading a base's body from the program file or from its base file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bases/body.h"
#include "bases/record.h"
#include "fixtures.h"

namespace pestrel {
namespace {

using testing::MakeRecord;
using testing::ReadFile;
using testing::TTempDir;
using testing::WriteFile;

TEST(LoadBaseBody, InflatesFromTheProgramFileAndFromBaseFiles) {
  TTempDir dir;
  const std::string program = dir / "pestrel";
  WriteFile(program, ReadFile(FIXTURE_PROGRAM) + MakeRecord("e1", "E1", {"a", "b"}) +
                         MakeRecord("e2", "E2", {"в", "г", "д"}) + std::string(2048, '\0'));
  TCatalogue embedded;
  ASSERT_TRUE(FindBases(program, embedded));
  std::string body;
  ASSERT_TRUE(LoadBaseBody(embedded, 1, body));
  EXPECT_EQ(body, "в\r\nг\r\nд\r\n");
  ASSERT_TRUE(LoadBaseBody(embedded, 0, body));
  EXPECT_EQ(SplitLines(body), (std::vector<std::string>{"a", "b"}));

  TTempDir side;
  WriteFile(side / "s1.psl", MakeRecord("s1", "S1", {"x"}));
  WriteFile(side / "S2.PSL", MakeRecord("s2", "S2", {"y"}));
  TCatalogue separate;
  ASSERT_TRUE(FindBases(side / "pestrel", separate));
  for (size_t i = 0; i < separate.Bases.size(); ++i) {
    ASSERT_TRUE(LoadBaseBody(separate, static_cast<int>(i), body)) << separate.Bases[i].Id;
    EXPECT_EQ(body, separate.Bases[i].Id == "s1" ? "x\r\n" : "y\r\n");
  }
}

TEST(LoadBaseBody, EmptyBodyGivesNoItems) {
  TTempDir dir;
  WriteFile(dir / "empty.psl", BuildRecord("id=empty\r\nname=E\r\n", ""));
  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(dir / "pestrel", catalogue));
  std::string body = "previous";
  ASSERT_TRUE(LoadBaseBody(catalogue, 0, body));
  EXPECT_EQ(body, "");
}

// Each failure leaves the output as it was.
TEST(LoadBaseBody, FailuresLeaveTheOutputUnchanged) {
  struct Row {
    const char* name;
    // Changes the catalogue entry or the files after discovery.
    std::function<void(TCatalogue&, const TTempDir&)> damage;
  };
  const std::vector<Row> rows = {
      {"base_file_removed",
       [](TCatalogue&, const TTempDir& d) { std::filesystem::remove(d / "base.psl"); }},
      {"file_name_is_not_the_id",
       [](TCatalogue&, const TTempDir& d) {
         std::filesystem::rename(d / "base.psl", d / "renamed.psl");
       }},
      {"id_leading_out_of_the_folder",
       [](TCatalogue& c, const TTempDir&) { c.Bases[0].Id = "../base"; }},
      {"body_truncated",
       [](TCatalogue&, const TTempDir& d) {
         const std::string bytes = ReadFile(d / "base.psl");
         WriteFile(d / "base.psl", bytes.substr(0, bytes.size() - 5));
       }},
      {"compressed_stream_damaged",
       [](TCatalogue& c, const TTempDir& d) {
         std::string bytes = ReadFile(d / "base.psl");
         bytes[static_cast<size_t>(32 + c.Bases[0].HeaderSize + 4)] ^= 0x55;
         WriteFile(d / "base.psl", bytes);
       }},
      {"body_longer_than_body_size",
       [](TCatalogue& c, const TTempDir&) { c.Bases[0].BodySize -= 1; }},
      {"body_size_beyond_what_the_stream_can_hold",
       [](TCatalogue& c, const TTempDir&) { c.Bases[0].BodySize = 0x7FFFFFFF; }},
  };
  for (const auto& row : rows) {
    TTempDir dir;
    WriteFile(dir / "base.psl", MakeRecord("base", "Base", {"one", "two", "three"}));
    TCatalogue catalogue;
    ASSERT_TRUE(FindBases(dir / "pestrel", catalogue));
    row.damage(catalogue, dir);
    std::string body = "kept";
    EXPECT_FALSE(LoadBaseBody(catalogue, 0, body)) << row.name;
    EXPECT_EQ(body, "kept") << row.name;
  }
}

TEST(LoadBaseBody, ABodyShorterThanItsStoredSizeIsAccepted) {
  TTempDir dir;
  WriteFile(dir / "base.psl", MakeRecord("base", "Base", {"one"}));
  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(dir / "pestrel", catalogue));
  catalogue.Bases[0].BodySize += 100;
  std::string body;
  ASSERT_TRUE(LoadBaseBody(catalogue, 0, body));
  EXPECT_EQ(body, "one\r\n");
}

}  // namespace
}  // namespace pestrel
