// Finding the bases: files the user names, records appended to a program file or *.psl
// files beside it, and the user's and the shared base folders.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bases/catalogue.h"
#include "bases/file.h"
#include "bases/header.h"
#include "bases/places.h"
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

// One text field of every entry, in catalogue order.
std::vector<std::string> Each(const TCatalogue& catalogue, std::string TOneBase::*field) {
  std::vector<std::string> values;
  for (const auto& base : catalogue.Bases) values.push_back(base.*field);
  return values;
}

std::vector<std::string> Names(const TCatalogue& catalogue) {
  return Each(catalogue, &TOneBase::Name);
}

std::vector<std::string> Ids(const TCatalogue& catalogue) {
  return Each(catalogue, &TOneBase::Id);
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
  DIR* d = opendir(dir.Path().c_str());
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
      // Within the deflate ratio of its 300 KiB, but above the limit.
      {"body_above_absolute_cap",
       RawRecord(32 + hs + static_cast<int32_t>(random_bytes.size()), hs,
                 static_cast<int32_t>(kMaxBodySize) + 1, header + random_bytes)},
      {"header_above_its_cap",
       RawRecord(32 + static_cast<int32_t>(kMaxHeaderSize) + 1 + 10,
                 static_cast<int32_t>(kMaxHeaderSize) + 1, 10,
                 header +
                     std::string(static_cast<size_t>(kMaxHeaderSize) + 1 - header.size(), '\r') +
                     "0123456789")},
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

TEST(ReadBaseRecord, ReadsAtTheOffsetAndTakesIdAndNameInAnyCase) {
  TTempDir dir;
  const std::string record = BuildRecord("ID=x1\r\nNAME=Имя\r\n", "a\r\n");
  WriteFile(dir / "file", "prefix" + record);
  TRegularFile file;
  ASSERT_EQ(file.Open(dir / "file"), TRegularFile::TOpenResult::kOpened);
  TCatalogue catalogue;
  ASSERT_TRUE(ReadBaseRecord(file, 6, catalogue));
  ASSERT_EQ(catalogue.Bases.size(), 1u);
  EXPECT_EQ(catalogue.Bases[0].RecordOffset, 6);
  EXPECT_EQ(catalogue.Bases[0].Id, "x1");
  EXPECT_EQ(catalogue.Bases[0].Name, "Имя");
  EXPECT_EQ(catalogue.Bases[0].Header, "ID=x1\r\nNAME=Имя\r\n");
}

// A header of the largest size taken, all of it line ends: read once, its lines found once.
TEST(ReadBaseRecord, AHeaderAtItsLimitIsReadAndLookedUp) {
  TTempDir dir;
  const std::string lines = "id=big\r\nname=Big\r\n";
  const std::string header =
      lines + std::string(static_cast<size_t>(kMaxHeaderSize) - lines.size() - 8, '\r') +
      "date=1\r\n";
  ASSERT_EQ(static_cast<int64_t>(header.size()), kMaxHeaderSize);
  WriteFile(dir / "big.psl", BuildRecord(header, "a\r\n"));
  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(dir / "pestrel", catalogue));
  EXPECT_EQ(catalogue.Bases[0].Id, "big");
  EXPECT_EQ(catalogue.Bases[0].Header.LineCount(), header.size() - lines.size() - 8 + 3);
  EXPECT_EQ(HeaderValue(catalogue, 0, "date"), "1");
}

// A FIFO named like a base would block an ordinary open until someone writes to it, before
// the reader shows any window. Discovery runs in a child process so that a hang ends as a
// failure, not as a stuck test.
TEST(FindBasesSeparate, SkipsFifosAndOtherFilesThatAreNotRegular) {
  TTempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.psl").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (dir / "zero.psl").c_str()), 0);
  WriteFile(dir / "good.psl", MakeRecord("good", "Good", {"1"}));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(20);  // a blocked open ends the child with SIGALRM
    TCatalogue catalogue;
    const bool found = FindBases(dir / "pestrel", catalogue);
    if (!found || Names(catalogue) != std::vector<std::string>{"Good"}) ::_exit(1);
    // Nor is a FIFO in the place of the program file read for its image.
    ::_exit(ImageEnd(dir / "fifo.psl") == -1 ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "discovery was stopped by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not just the regular base found; 2: image of a FIFO";
}

// The program's place keeps its own listing (duplicates included, unsorted); the user's
// folder, then each shared folder, follow in the order of their file names, and from them a
// base whose id is already listed is skipped. Folders that cannot be read add nothing.
TEST(FindBasesPlaces, ProgramPlaceThenUserFolderThenSharedFoldersFirstIdWins) {
  TTempDir dir;
  std::filesystem::create_directories(dir / "program");
  std::filesystem::create_directories(dir / "user");
  std::filesystem::create_directories(dir / "shared1");
  std::filesystem::create_directories(dir / "shared2");
  WriteFile(dir / "program/p.psl", MakeRecord("same", "Программа", {"1"}));
  WriteFile(dir / "program/p2.psl", MakeRecord("same", "Программа снова", {"1"}));
  WriteFile(dir / "user/b.psl", MakeRecord("u_b", "Своя Б", {"1"}));
  WriteFile(dir / "user/a.psl", MakeRecord("u_a", "Своя А", {"1"}));
  WriteFile(dir / "user/C.PSL", MakeRecord("same", "Своя, как в программе", {"1"}));
  WriteFile(dir / "user/Я.psl", MakeRecord("u_ya", "Своя Я", {"1"}));
  WriteFile(dir / "user/junk.psl", "not a base");
  WriteFile(dir / "user/.hidden.psl.tmp", MakeRecord("tmp", "Недописанная", {"1"}));
  WriteFile(dir / "shared1/z.psl", MakeRecord("s_z", "Общая", {"1"}));
  WriteFile(dir / "shared1/y.psl", MakeRecord("u_a", "Общая, как своя", {"1"}));
  WriteFile(dir / "shared2/x.psl", MakeRecord("s_z", "Общая, как в первой", {"1"}));
  WriteFile(dir / "shared2/w.psl", MakeRecord("s_w", "Вторая общая", {"1"}));
  WriteFile(dir / "not-a-folder", "x");

  TBasePlaces places;
  places.ProgramPath = dir / "program/pestrel";
  places.UserFolder = dir / "user";
  places.SystemFolders = {dir / "missing", dir / "not-a-folder", dir / "shared1", dir / "shared2/"};
  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(places, catalogue));
  const std::vector<std::string> ids = Ids(catalogue);
  ASSERT_EQ(ids.size(), 7u);
  // Both program files of one id stay, in the folder's own order.
  EXPECT_EQ(ids[0], "same");
  EXPECT_EQ(ids[1], "same");
  EXPECT_EQ(std::vector<std::string>(ids.begin() + 2, ids.end()),
            (std::vector<std::string>{"u_a", "u_b", "u_ya", "s_z", "s_w"}));
  const std::vector<TBaseOrigin> origins = {
      TBaseOrigin::kProgramFolder, TBaseOrigin::kProgramFolder, TBaseOrigin::kUserFolder,
      TBaseOrigin::kUserFolder,    TBaseOrigin::kUserFolder,    TBaseOrigin::kSystemFolder,
      TBaseOrigin::kSystemFolder};
  for (size_t i = 0; i < origins.size(); ++i) {
    EXPECT_EQ(catalogue.Bases[i].Origin, origins[i]) << i;
  }
  EXPECT_EQ(catalogue.Bases[2].Path, dir / "user/a.psl");
  EXPECT_EQ(catalogue.Bases[6].Path, dir / "shared2/w.psl");

  // Appended records are the program's place as well: the folder beside it is not read.
  const std::string program = dir / "carrier";
  WriteFile(program, ReadFile(FIXTURE_PROGRAM) + MakeRecord("u_b", "Встроенная", {"1"}) +
                         std::string(3000, '\0'));
  places.ProgramPath = program;
  TCatalogue embedded;
  ASSERT_TRUE(FindBases(places, embedded));
  EXPECT_EQ(Ids(embedded), (std::vector<std::string>{"u_b", "same", "u_a", "u_ya", "s_z", "s_w"}));
  EXPECT_EQ(embedded.Bases[0].Origin, TBaseOrigin::kAppended);
  EXPECT_EQ(embedded.Bases[0].Path, program);

  // A folder this user may not read adds nothing (root reads every folder).
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod((dir / "user").c_str(), 0), 0);
    TCatalogue locked;
    ASSERT_TRUE(FindBases(places, locked));
    EXPECT_EQ(Ids(locked), (std::vector<std::string>{"u_b", "u_a", "s_z", "s_w"}));
    ::chmod((dir / "user").c_str(), 0700);
  }
}

// Files the user names come first, in the order given, one base each (their first record),
// whatever their names; a file that gives no base whole is reported with its reason.
TEST(FindBasesPlaces, NamedFilesComeFirstAndThoseThatFailSayWhy) {
  TTempDir root;
  std::filesystem::create_directories(root / "program");
  WriteFile(root / "program/beside.psl", MakeRecord("beside", "Рядом", {"1"}));
  std::filesystem::create_directories(root / "named");
  const auto dir = [&root](const std::string& name) { return root / ("named/" + name); };
  WriteFile(dir("second.txt"),
            MakeRecord("second", "Вторая", {"1"}) + MakeRecord("ignored", "Вторая запись", {"2"}));
  WriteFile(dir("first.psl"), MakeRecord("beside", "Первая", {"1"}));
  WriteFile(dir("text.psl"), "just text");
  std::string damaged = MakeRecord("damaged", "Повреждённая", {"one", "two"});
  damaged[damaged.size() - 3] ^= 0x5A;
  WriteFile(dir("damaged.psl"), damaged);
  WriteFile(dir("short.psl"), MakeRecord("short", "Короткая", {"1"}).substr(0, 40));
  ASSERT_EQ(::mkfifo(dir("fifo.psl").c_str(), 0600), 0);
  std::filesystem::create_directory(dir("folder.psl"));

  TBasePlaces places;
  places.ProgramPath = root / "program/pestrel";
  places.Files = {dir("first.psl"),   dir("missing.psl"), dir("text.psl"),
                  dir("damaged.psl"), dir("short.psl"),   dir("fifo.psl"),
                  dir("folder.psl"),  dir("second.txt"),  dir("first.psl")};
  TCatalogue catalogue;
  std::vector<TFileFailure> failures;
  ASSERT_TRUE(FindBases(places, catalogue, &failures));
  // The named files keep their ids even where the program's folder lists the same.
  EXPECT_EQ(Ids(catalogue), (std::vector<std::string>{"beside", "second", "beside"}));
  EXPECT_EQ(catalogue.Bases[0].Origin, TBaseOrigin::kGiven);
  EXPECT_EQ(catalogue.Bases[1].Path, dir("second.txt"));
  EXPECT_EQ(catalogue.Bases[2].Origin, TBaseOrigin::kProgramFolder);
  std::map<std::string, TLoadError> why;
  for (const TFileFailure& failure : failures) why[failure.Path] = failure.Error;
  EXPECT_EQ(why,
            (std::map<std::string, TLoadError>{{dir("missing.psl"), TLoadError::kUnreadable},
                                               {dir("text.psl"), TLoadError::kNotABase},
                                               {dir("damaged.psl"), TLoadError::kDamaged},
                                               {dir("short.psl"), TLoadError::kDamaged},
                                               {dir("fifo.psl"), TLoadError::kNotRegularFile},
                                               {dir("folder.psl"), TLoadError::kNotRegularFile}}));
  EXPECT_EQ(failures.size(), why.size());
}

TEST(BaseFolders, FollowTheXdgVariablesAndIgnoreRelativePaths) {
  struct Row {
    const char* name;
    const char* data_home;
    const char* home;
    std::string user;
  };
  for (const Row& row : {
           Row{"data_home", "/x/data", "/home/u", "/x/data/pestrel/bases"},
           Row{"data_home_with_slash", "/x/data/", "/home/u", "/x/data/pestrel/bases"},
           Row{"unset", nullptr, "/home/u", "/home/u/.local/share/pestrel/bases"},
           Row{"empty", "", "/home/u", "/home/u/.local/share/pestrel/bases"},
           Row{"relative", "data", "/home/u", "/home/u/.local/share/pestrel/bases"},
           Row{"no_home", nullptr, nullptr, ""},
           Row{"relative_home", nullptr, "home/u", ""},
       }) {
    EXPECT_EQ(UserBaseFolder(row.data_home, row.home), row.user) << row.name;
  }
  struct DirsRow {
    const char* name;
    const char* data_dirs;
    std::vector<std::string> folders;
  };
  for (const DirsRow& row : {
           DirsRow{
               "unset", nullptr, {"/usr/local/share/pestrel/bases", "/usr/share/pestrel/bases"}},
           DirsRow{"empty", "", {"/usr/local/share/pestrel/bases", "/usr/share/pestrel/bases"}},
           DirsRow{"in_order", "/b:/a/", {"/b/pestrel/bases", "/a/pestrel/bases"}},
           DirsRow{"relative_and_empty_entries_dropped", "rel::/ok:./dot:", {"/ok/pestrel/bases"}},
           DirsRow{"only_relative", "rel", {}},
       }) {
    EXPECT_EQ(SystemBaseFolders(row.data_dirs), row.folders) << row.name;
  }
}

TEST(FolderOf, KeepsEverythingUpToTheLastSeparator) {
  EXPECT_EQ(FolderOf("/opt/pestrel/pestrel"), "/opt/pestrel/");
  EXPECT_EQ(FolderOf("\\Program Files\\p.exe"), "\\Program Files\\");
  EXPECT_EQ(FolderOf("c:p.exe"), "c:");
  EXPECT_EQ(FolderOf("pestrel"), "");
}

}  // namespace
}  // namespace pestrel
