// Adding a base file to the user's base folder: whole or not at all, never over another.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bases/catalogue.h"
#include "bases/install.h"
#include "fixtures.h"

namespace pestrel {
namespace {

using testing::MakeRecord;
using testing::ReadFile;
using testing::TTempDir;
using testing::WriteFile;

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

unsigned ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(InstallBaseFile, CopiesTheFirstRecordIntoAFolderItMakesPrivate) {
  TTempDir dir;
  const std::string record = MakeRecord("toasts", "Тосты", {"За нас!", "За вас!"});
  WriteFile(dir / "Тосты.PSL", record + MakeRecord("extra", "Лишняя", {"x"}));
  WriteFile(dir / "plain", MakeRecord("plain", "Без расширения", {"x"}));
  const std::string folder = dir / "data/pestrel/bases";

  const TInstallResult result = InstallBaseFile(dir / "Тосты.PSL", folder, TNameClash::kNewName);
  ASSERT_EQ(result.Error, TInstallError::kNone);
  EXPECT_EQ(result.Target, folder + "/Тосты.PSL");
  EXPECT_FALSE(result.Renamed);
  EXPECT_EQ(ReadFile(result.Target), record);
  EXPECT_EQ(result.Base.Id, "toasts");
  EXPECT_EQ(result.Base.Path, result.Target);
  EXPECT_EQ(result.Base.Origin, TBaseOrigin::kUserFolder);
  for (const char* made : {"data", "data/pestrel", "data/pestrel/bases"}) {
    EXPECT_EQ(ModeOf(dir / made), 0700u) << made;
  }
  // A name without ".psl" gets it, or discovery would never list the file.
  ASSERT_EQ(InstallBaseFile(dir / "plain", folder, TNameClash::kNewName).Error,
            TInstallError::kNone);
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{"plain.psl", "Тосты.PSL"}));

  TBasePlaces places;
  places.UserFolder = folder;
  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(places, catalogue));
  ASSERT_EQ(catalogue.Bases.size(), 2u);
  EXPECT_EQ(catalogue.Bases[1].Path, result.Target);
}

// Another file of the same name stays: the copy takes the next free name. With kReplace it
// is replaced, but only a regular file with write permission.
TEST(InstallBaseFile, NeverWritesOverAFileUnaskedAndReplacesOnlyRegularFiles) {
  TTempDir dir;
  const std::string folder = dir / "bases";
  std::filesystem::create_directories(folder);
  const std::string theirs = MakeRecord("theirs", "Чужая", {"1"});
  WriteFile(folder + "/b.psl", theirs);
  WriteFile(folder + "/b-2.psl", MakeRecord("other", "Другая", {"2"}));
  const std::string mine = MakeRecord("mine", "Моя", {"3"});
  WriteFile(dir / "b.psl", mine);

  const TInstallResult renamed = InstallBaseFile(dir / "b.psl", folder, TNameClash::kNewName);
  ASSERT_EQ(renamed.Error, TInstallError::kNone);
  EXPECT_TRUE(renamed.Renamed);
  EXPECT_EQ(renamed.Target, folder + "/b-3.psl");
  EXPECT_EQ(ReadFile(folder + "/b.psl"), theirs);
  EXPECT_EQ(ReadFile(folder + "/b-3.psl"), mine);

  // Its id is in the folder now (as b-3.psl): a second copy is refused, nothing written.
  const TInstallResult again = InstallBaseFile(dir / "b.psl", folder, TNameClash::kNewName);
  EXPECT_EQ(again.Error, TInstallError::kSameId);
  EXPECT_EQ(again.SameIdFile, folder + "/b-3.psl");
  std::filesystem::remove(folder + "/b-3.psl");

  const TInstallResult replaced = InstallBaseFile(dir / "b.psl", folder, TNameClash::kReplace);
  ASSERT_EQ(replaced.Error, TInstallError::kNone);
  EXPECT_TRUE(replaced.Replaced);
  EXPECT_EQ(ReadFile(folder + "/b.psl"), mine);
  // Replacing a file of the same id under the same name is how a base is updated.
  EXPECT_EQ(InstallBaseFile(dir / "b.psl", folder, TNameClash::kReplace).Error,
            TInstallError::kNone);

  std::filesystem::remove(folder + "/b.psl");
  std::filesystem::create_symlink(dir / "elsewhere.psl", folder + "/b.psl");
  const TInstallResult link = InstallBaseFile(dir / "b.psl", folder, TNameClash::kReplace);
  EXPECT_EQ(link.Error, TInstallError::kCannotWrite);
  EXPECT_EQ(link.Write.Failure, TWriteFailure::kIsSymlink);
  EXPECT_TRUE(std::filesystem::is_symlink(folder + "/b.psl"));
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.psl"));

  std::filesystem::remove(folder + "/b.psl");
  WriteFile(folder + "/b.psl", theirs);
  ::chmod((folder + "/b.psl").c_str(), 0444);
  const TInstallResult read_only = InstallBaseFile(dir / "b.psl", folder, TNameClash::kReplace);
  EXPECT_EQ(read_only.Write.Failure, TWriteFailure::kReadOnly);
  EXPECT_EQ(ReadFile(folder + "/b.psl"), theirs);
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{"b-2.psl", "b.psl"}));
}

// A file the reader could not open is refused before the folder is even made; a folder
// that cannot be made leaves nothing behind.
TEST(InstallBaseFile, RefusesWhatTheReaderCouldNotOpenAndLeavesNothing) {
  TTempDir dir;
  std::string damaged = MakeRecord("d", "Повреждённая", {"one", "two"});
  damaged[damaged.size() - 2] ^= 0x33;
  WriteFile(dir / "damaged.psl", damaged);
  WriteFile(dir / "text.psl", "hello");
  const std::string folder = dir / "data/pestrel/bases";
  struct Row {
    const char* name;
    std::string source;
    TLoadError error;
  };
  for (const Row& row : {Row{"damaged", dir / "damaged.psl", TLoadError::kDamaged},
                         Row{"not_a_base", dir / "text.psl", TLoadError::kNotABase},
                         Row{"missing", dir / "missing.psl", TLoadError::kUnreadable},
                         Row{"folder", dir.Path().string(), TLoadError::kNotRegularFile}}) {
    const TInstallResult result = InstallBaseFile(row.source, folder, TNameClash::kNewName);
    EXPECT_EQ(result.Error, TInstallError::kNotABase) << row.name;
    EXPECT_EQ(result.LoadError, row.error) << row.name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "data"));

  WriteFile(dir / "good.psl", MakeRecord("g", "Хорошая", {"1"}));
  WriteFile(dir / "file", "a file where a folder should be");
  const TInstallResult blocked =
      InstallBaseFile(dir / "good.psl", dir / "file/pestrel/bases", TNameClash::kNewName);
  EXPECT_EQ(blocked.Error, TInstallError::kNoFolder);
  EXPECT_EQ(blocked.Errno, ENOTDIR);
}

}  // namespace
}  // namespace pestrel
