// Finding the bases: records appended to a program file, or *.psl files beside it.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bases/catalogue.h"
#include "bases/record.h"
#include "fixtures.h"

namespace pestrel {
namespace {

using testing::AppendFile;
using testing::MakeRecord;
using testing::RawRecord;
using testing::ReadFile;
using testing::TTempDir;
using testing::WriteFile;

std::vector<std::string> Names(const TCatalogue& catalogue) {
  std::vector<std::string> names;
  for (const auto& base : catalogue.Bases) names.push_back(base.Name);
  return names;
}

TEST(FindBasesEmbedded, FindsRecordsAppendedToARealProgramInFileOrder) {
  TTempDir dir;
  const std::string program = dir / "pestrel";
  const std::string image = ReadFile(FIXTURE_PROGRAM);
  const std::string first = MakeRecord("23_a", "Первая", {"one", "two"});
  const std::string second = MakeRecord("23_b", "Вторая", {"x"}, "html");
  WriteFile(program, image + first + second + std::string(3000, '\0') + "trailing junk");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // The program still runs with its records appended.
  EXPECT_EQ(WEXITSTATUS(std::system(program.c_str())), 7);
  // A base file beside it is not read in embedded mode.
  WriteFile(dir / "other.psl", MakeRecord("other", "Другая", {"o"}));

  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(program, catalogue));
  EXPECT_TRUE(catalogue.EmbeddedMode);
  EXPECT_EQ(Names(catalogue), (std::vector<std::string>{"Первая", "Вторая"}));
  const TOneBase& a = catalogue.Bases[0];
  EXPECT_EQ(a.Id, "23_a");
  EXPECT_EQ(a.RecordOffset, static_cast<int32_t>(image.size()));
  EXPECT_EQ(a.RecordSize, static_cast<int32_t>(first.size()));
  EXPECT_EQ(catalogue.Bases[1].RecordOffset, static_cast<int32_t>(image.size() + first.size()));
  EXPECT_EQ(a.BodySize, 10);  // "one\r\ntwo\r\n"
  EXPECT_EQ(a.HeaderSize, static_cast<int32_t>(a.Header.size()));
}

TEST(FindBasesEmbedded, PeImageEndingInsideItsLastAlignmentUnit) {
  TTempDir dir;
  const std::string program = dir / "pestrel.exe";
  // The last section is recorded as ending at 197620; with alignment 512 the first record
  // stands at 197632.
  std::string image = testing::MakePe({{1024, 4096}, {5120, 192500}}, 512, 197632);
  // Small records: padding keeps the file beyond the 2048 bytes that mark embedded mode.
  const std::string padding(2048, '\0');
  WriteFile(program, image + MakeRecord("a", "A", {"1"}) + MakeRecord("b", "B", {"2"}) + padding);
  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(program, catalogue));
  EXPECT_TRUE(catalogue.EmbeddedMode);
  EXPECT_EQ(Names(catalogue), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(catalogue.Bases[0].RecordOffset, 197632);

  // A record that does not start exactly at the image end is not found, nor those after it.
  WriteFile(program,
            image + "X" + MakeRecord("a", "A", {"1"}) + MakeRecord("b", "B", {"2"}) + padding);
  TCatalogue shifted;
  EXPECT_FALSE(FindBases(program, shifted));
  EXPECT_TRUE(shifted.EmbeddedMode);
}

TEST(FindBasesEmbedded, AFileExactlyEndPlus2048LongReadsTheBaseFilesInstead) {
  TTempDir dir;
  const std::string program = dir / "pestrel";
  const std::string image = ReadFile(FIXTURE_PROGRAM);
  WriteFile(program, image + std::string(2048, '\0'));
  WriteFile(dir / "side.psl", MakeRecord("side", "Рядом", {"s"}));
  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(program, catalogue));
  EXPECT_FALSE(catalogue.EmbeddedMode);
  EXPECT_EQ(Names(catalogue), (std::vector<std::string>{"Рядом"}));

  AppendFile(program, "x");  // one byte more: embedded mode, and no record there
  TCatalogue embedded;
  EXPECT_FALSE(FindBases(program, embedded));
  EXPECT_TRUE(embedded.EmbeddedMode);
}

TEST(FindBasesSeparate, ReadsThePslFilesInTheFoldersOwnOrder) {
  TTempDir dir;
  WriteFile(dir / "a.psl", MakeRecord("a", "Альфа", {"1"}));
  WriteFile(dir / "UPPER.PSL", MakeRecord("upper", "Заглавные", {"1"}));
  WriteFile(dir / "two.psl", MakeRecord("two", "Первая из двух", {"1"}) +
                                 MakeRecord("two_b", "Вторая из двух", {"2"}));
  WriteFile(dir / "same1.psl", MakeRecord("same1", "Одно имя", {"1"}));
  WriteFile(dir / "same2.psl", MakeRecord("same2", "Одно имя", {"1"}));
  WriteFile(dir / "junk.psl", "not a base at all");
  WriteFile(dir / "empty.psl", "");
  WriteFile(dir / "notes.txt", MakeRecord("txt", "Не база", {"1"}));
  WriteFile(dir / "psl", MakeRecord("bare", "Без точки", {"1"}));
  std::filesystem::create_directory(dir / "folder.psl");

  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(dir / "pestrel", catalogue));
  EXPECT_FALSE(catalogue.EmbeddedMode);

  // The expected order comes from the folder itself, read independently.
  std::vector<std::string> expected;
  DIR* d = opendir(dir.path().c_str());
  ASSERT_NE(d, nullptr);
  const std::map<std::string, std::vector<std::string>> names_of = {{"a.psl", {"Альфа"}},
                                                                    {"UPPER.PSL", {"Заглавные"}},
                                                                    {"two.psl", {"Первая из двух"}},
                                                                    {"same1.psl", {"Одно имя"}},
                                                                    {"same2.psl", {"Одно имя"}}};
  while (dirent* entry = readdir(d)) {
    auto it = names_of.find(entry->d_name);
    if (it != names_of.end()) expected.insert(expected.end(), it->second.begin(), it->second.end());
  }
  closedir(d);
  EXPECT_EQ(Names(catalogue), expected);
  for (const auto& base : catalogue.Bases) EXPECT_EQ(base.RecordOffset, 0);
}

TEST(FindBasesSeparate, NoBaseFileMeansNoBase) {
  TTempDir dir;
  WriteFile(dir / "readme.txt", "hello");
  TCatalogue catalogue;
  EXPECT_FALSE(FindBases(dir / "pestrel", catalogue));
  EXPECT_TRUE(catalogue.Bases.empty());
}

// Hostile or damaged records: nothing is added, nothing is allocated from the claimed sizes,
// and an appended scan stops there.
TEST(ReadBaseRecord, RejectsEverySizeThatCannotBeTrue) {
  const std::string header = "id=h\r\nname=H\r\n";
  const auto hs = static_cast<int32_t>(header.size());
  std::string random_bytes(300 * 1024, '\0');
  std::mt19937 gen(1);
  for (char& c : random_bytes) c = static_cast<char>(gen());
  struct Row {
    const char* name;
    std::string bytes;
  };
  const std::vector<Row> rows = {
      {"truncated_fixed_part", std::string("Psl\0\x10\x00", 6)},
      {"wrong_magic", "PSL" + std::string(40, '\0')},
      {"negative_record_size", RawRecord(-64, hs, 10, header + "0123456789")},
      {"negative_header_size", RawRecord(64, -1, 10, header + "0123456789")},
      {"negative_body_size", RawRecord(32 + hs + 10, hs, -1, header + "0123456789")},
      {"header_larger_than_file", RawRecord(32 + 5000 + 10, 5000, 10, header)},
      {"record_larger_than_file", RawRecord(32 + hs + 100000, hs, 10, header + "0123456789")},
      {"record_size_zero", RawRecord(0, 0, 0, header)},
      {"record_smaller_than_its_header", RawRecord(32 + hs - 1, hs, 0, header + "x")},
      {"body_beyond_deflate_ratio",
       RawRecord(32 + hs + 10, hs, 10 * 1032 + 1, header + "0123456789")},
      {"body_above_absolute_cap", RawRecord(32 + hs + static_cast<int32_t>(random_bytes.size()), hs,
                                            257 * 1024 * 1024, header + random_bytes)},
  };
  TTempDir dir;
  const std::string image = ReadFile(FIXTURE_PROGRAM);
  const std::string good = MakeRecord("g", "Good", {"1"});
  for (const auto& row : rows) {
    // Alone in a base file: no entry.
    WriteFile(dir / "base.psl", row.bytes);
    TCatalogue separate;
    EXPECT_FALSE(FindBases(dir / "pestrel", separate)) << row.name;
    // Between two good records of a program file: the scan stops at it.
    const std::string program = dir / "program";
    WriteFile(program, image + good + row.bytes + good + std::string(2100, '\0'));
    TCatalogue embedded;
    EXPECT_TRUE(FindBases(program, embedded)) << row.name;
    EXPECT_EQ(Names(embedded), (std::vector<std::string>{"Good"})) << row.name;
    std::filesystem::remove(program);
    std::filesystem::remove(dir / "base.psl");
  }
}

TEST(ReadBaseRecord, ReadsAtTheStreamPositionAndTakesIdAndNameInAnyCase) {
  const std::string record = BuildRecord("ID=x1\r\nNAME=Имя\r\n", "a\r\n");
  std::stringstream stream("prefix" + record);
  stream.seekg(6);
  TCatalogue catalogue;
  ASSERT_TRUE(ReadBaseRecord(stream, static_cast<int64_t>(6 + record.size()), catalogue));
  ASSERT_EQ(catalogue.Bases.size(), 1u);
  EXPECT_EQ(catalogue.Bases[0].RecordOffset, 6);
  EXPECT_EQ(catalogue.Bases[0].Id, "x1");
  EXPECT_EQ(catalogue.Bases[0].Name, "Имя");
  EXPECT_EQ(catalogue.Bases[0].Header, "ID=x1\r\nNAME=Имя\r\n");
}

TEST(FolderOf, KeepsEverythingUpToTheLastSeparator) {
  EXPECT_EQ(FolderOf("/opt/pestrel/pestrel"), "/opt/pestrel/");
  EXPECT_EQ(FolderOf("\\Program Files\\p.exe"), "\\Program Files\\");
  EXPECT_EQ(FolderOf("c:p.exe"), "c:");
  EXPECT_EQ(FolderOf("pestrel"), "");
}

}  // namespace
}  // namespace pestrel
