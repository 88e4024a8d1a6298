// The reader's own data files: read in one pass within their limits, never written over
// while they were not read whole, and changed one favourite or place at a time under a lock,
// so that readers running at once keep each other's changes.
#include "viewer/user_data.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "tests/bases/fixtures.h"
#include "tests/support/cp1251.h"
#include "tests/support/files.h"
#include "tests/support/rows.h"
#include "tests/support/temp_dir.h"
#include "text/cp1251.h"
#include "viewer/viewer.h"

namespace pestrel {
namespace {

namespace fs = std::filesystem;
using testing::Cp;
using testing::PrintTo;  // found by argument lookup for the rows below
using testing::ReadFile;
using testing::WriteFile;

TFavourite Favourite(const std::string& text) {
  return MakeFavourite("jokes", text, "", "2025-01-02");
}

std::string FavouriteLines(size_t count, const std::string& text_start = "joke ") {
  std::string lines;
  for (size_t k = 0; k < count; ++k) {
    lines += FavouriteLine(Favourite(text_start + std::to_string(k))) + "\n";
  }
  return lines;
}

std::string PositionLines(size_t count) {
  std::string lines;
  for (size_t k = 0; k < count; ++k) {
    lines += PositionLine("base_" + std::to_string(k), {7, 3, 10}) + "\n";
  }
  return lines;
}

std::vector<std::string> Texts(const TFavourites& favourites) {
  std::vector<std::string> texts;
  for (const TFavourite& favourite : favourites.Items()) texts.push_back(favourite.Text);
  return texts;
}

// --- Limits -----------------------------------------------------------------------------------

enum class TFileKind { kFavourites, kPositions };

struct TLimitRow {
  const char* Name;
  TFileKind Kind;
  std::function<std::string()> Bytes;
  size_t Read;               // entries read: favourites, or the places of base_0, base_1, ...
  const char* Warning;       // a part of the one warning; nullptr for none
  TUserChangeResult Change;  // of a change made afterwards
};

class UserDataLimitTest : public ::testing::TestWithParam<TLimitRow> {};

// Up to its limits a file is read whole and changed; past one, what is before it is read,
// the reader warns once, and the file stays as it is, byte for byte.
TEST_P(UserDataLimitTest, ReadsUpToTheLimitAndWritesOverNoFilePastIt) {
  const TLimitRow& row = GetParam();
  testing::TTempDir folder;
  const bool favourites = row.Kind == TFileKind::kFavourites;
  const std::string path =
      folder / std::string(favourites ? kFavouritesFileName : kPositionsFileName);
  const std::string bytes = row.Bytes();
  WriteFile(path, bytes);

  TUserData user;
  user.Load(folder.Path().string());
  if (favourites) {
    EXPECT_EQ(user.Favourites().Items().size(), row.Read);
  } else {
    const std::string last = "base_" + std::to_string(row.Read - 1);
    EXPECT_NE(user.Positions().Find(last), nullptr) << last;
    EXPECT_EQ(user.Positions().Find("base_" + std::to_string(row.Read)), nullptr);
  }
  if (row.Warning) {
    ASSERT_EQ(user.Warnings().size(), 1u);
    EXPECT_NE(user.Warnings()[0].find(path + ": "), std::string::npos) << user.Warnings()[0];
    EXPECT_NE(user.Warnings()[0].find(row.Warning), std::string::npos) << user.Warnings()[0];
  } else {
    EXPECT_TRUE(user.Warnings().empty()) << user.Warnings()[0];
  }

  const TUserChange change = favourites ? user.SetFavourite(Favourite("new one"), true)
                                        : user.KeepPosition("new_base", {1, 2, 3});
  EXPECT_EQ(change.Result, row.Change) << change.Error;
  if (row.Change != TUserChangeResult::kDone) {
    EXPECT_TRUE(ReadFile(path) == bytes) << "the file was written over";
    EXPECT_FALSE(change.Error.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, UserDataLimitTest,
    ::testing::Values(
        TLimitRow{"FavouritesWithinTheLimits", TFileKind::kFavourites,
                  [] { return FavouriteLines(100); }, 100, nullptr, TUserChangeResult::kDone},
        TLimitRow{"AsManyFavouritesAsTaken", TFileKind::kFavourites,
                  [] { return FavouriteLines(kMaxFavourites); }, kMaxFavourites, nullptr,
                  TUserChangeResult::kFull},
        TLimitRow{"OneFavouriteTooMany", TFileKind::kFavourites,
                  [] { return FavouriteLines(kMaxFavourites + 1); }, kMaxFavourites,
                  "more than 10000 entries", TUserChangeResult::kOverLimit},
        TLimitRow{"FavouriteLineTooLong", TFileKind::kFavourites,
                  [] {
                    return FavouriteLines(3) +
                           FavouriteLine(Favourite(std::string(kMaxFavouriteLineBytes, 'a'))) +
                           "\n" + FavouriteLines(2, "later ");
                  },
                  3, "a line is longer than 1048576 bytes", TUserChangeResult::kOverLimit},
        TLimitRow{"FavouritesFileTooLarge", TFileKind::kFavourites,
                  [] {
                    // Lines of 1 MB each: the sixteenth passes 16 MiB.
                    return FavouriteLines(17, std::string(1'000'000, 'b'));
                  },
                  16, "larger than 16777216 bytes", TUserChangeResult::kOverLimit},
        TLimitRow{"PositionsWithinTheLimits", TFileKind::kPositions,
                  [] { return PositionLines(100); }, 100, nullptr, TUserChangeResult::kDone},
        TLimitRow{"OnePositionTooMany", TFileKind::kPositions,
                  [] { return PositionLines(kMaxPositions + 1); }, kMaxPositions,
                  "more than 10000 entries", TUserChangeResult::kOverLimit},
        TLimitRow{
            "PositionLineTooLong", TFileKind::kPositions,
            [] { return PositionLines(5) + std::string(kMaxPositionLineBytes + 1, 'x') + "\n"; }, 5,
            "a line is longer than 1024 bytes", TUserChangeResult::kOverLimit},
        TLimitRow{
            "PositionLineWithCrAtTheLimit", TFileKind::kPositions,
            [] {
              std::string id(kMaxPositionLineBytes - PositionLine("", {7, 3, 10}).size(), 'i');
              return PositionLines(5) + PositionLine(id, {7, 3, 10}) + "\r\n";
            },
            5, nullptr, TUserChangeResult::kDone}),
    testing::TRowName());

// The places are a cache of where each base was left: one more than the limit forgets the
// place kept first, and the file stays within its limit.
TEST(UserDataLimits, AFullPositionsFileForgetsThePlaceKeptFirst) {
  testing::TTempDir folder;
  const std::string path = folder / std::string(kPositionsFileName);
  WriteFile(path, PositionLines(kMaxPositions));
  TUserData user;
  user.Load(folder.Path().string());
  ASSERT_EQ(user.KeepPosition("new_base", {1, 2, 3}).Result, TUserChangeResult::kDone);
  EXPECT_EQ(user.Positions().Find("base_0"), nullptr);
  ASSERT_NE(user.Positions().Find("new_base"), nullptr);
  TUserData again;
  again.Load(folder.Path().string());
  EXPECT_TRUE(again.Warnings().empty());
  EXPECT_EQ(again.Positions().Find("base_0"), nullptr);
  EXPECT_NE(again.Positions().Find("base_1"), nullptr);
  EXPECT_NE(again.Positions().Find("new_base"), nullptr);
}

// A favourite whose line the next start would not read is not added.
TEST(UserDataLimits, AFavouriteTooLongForItsLineIsRefused) {
  testing::TTempDir folder;
  TUserData user;
  user.Load(folder.Path().string());
  const TUserChange change =
      user.SetFavourite(Favourite(std::string(kMaxFavouriteLineBytes, 'c')), true);
  EXPECT_EQ(change.Result, TUserChangeResult::kTooLong);
  EXPECT_TRUE(user.Favourites().Items().empty());
  EXPECT_FALSE(fs::exists(folder / std::string(kFavouritesFileName)));
  // Two bytes for each Russian letter in the file: half a million of them fit.
  const std::string long_russian = Cp(std::u16string(500'000, u'ж'));
  EXPECT_EQ(user.SetFavourite(Favourite(long_russian), true).Result, TUserChangeResult::kDone);
}

// --- Files that cannot be read -----------------------------------------------------------

// Runs `check` in a child process; what it returns (empty when all is well) comes back.
// `before` runs first in the child.
std::string RunInChild(const std::function<std::string()>& check,
                       const std::function<std::string()>& before = {}) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "no child";
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string failure = before ? before() : std::string();
    if (failure.empty()) failure = check();
    if (::write(pipe_fds[1], failure.data(), failure.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    result.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (the child failed)";
  return result;
}

// RunInChild, as nobody when the test runs as root: nobody is made the owner of `folder` and
// all in it, so that permission bits bind the child as they bind any user.
std::string RunAsUser(const fs::path& folder, const std::function<std::string()>& check) {
  return RunInChild(check, [&]() -> std::string {
    if (::geteuid() != 0) return {};
    constexpr uid_t kNobody = 65534;
    bool owned = ::lchown(folder.c_str(), kNobody, kNobody) == 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      owned = ::lchown(entry.path().c_str(), kNobody, kNobody) == 0 && owned;
    }
    if (!owned) return "could not give the folder to nobody";
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      return "could not become nobody";
    }
    return {};
  });
}

// What stands at a path: its type, mode and bytes (a link's target).
std::string Snapshot(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "nothing";
  std::string what = std::to_string(info.st_mode);
  if (S_ISREG(info.st_mode)) {
    // Read as the owner may not be able to: the test runs as root, or owns the file.
    ::chmod(path.c_str(), 0600);
    what += ":" + ReadFile(path);
    ::chmod(path.c_str(), info.st_mode & 07777);
  } else if (S_ISLNK(info.st_mode)) {
    what += ":" + fs::read_symlink(path).string();
  }
  return what;
}

struct TUnreadableRow {
  const char* Name;
  std::function<void(const std::string& path)> Make;
  const char16_t* Message;
};

class UnreadableFavouritesTest : public ::testing::TestWithParam<TUnreadableRow> {};

// "В избранное" on a favourites file that is there but cannot be read whole: the change is
// refused with a message, the mark stays, and the file is left as it was (the reader once
// took such a file as empty and replaced five favourites with one).
TEST_P(UnreadableFavouritesTest, TheChangeIsRefusedAndTheFileLeftAsItWas) {
  const TUnreadableRow& row = GetParam();
  testing::TTempDir folder;
  const std::string path = folder / std::string(kFavouritesFileName);
  row.Make(path);
  const std::string before = Snapshot(path);

  const std::string failure = RunAsUser(folder.Path(), [&]() -> std::string {
    TProgramState state;
    state.User.Load(folder.Path().string());
    TOneBase base;
    base.Id = "jokes";
    state.Catalogue.Bases.push_back(base);
    TReadingState reading;
    reading.Items = TItemList::FromTexts({Cp(u"Новая шутка")});
    reading.Order = {0};
    TMemoryServices harness;
    TViewerLogic viewer(state, harness.Services(), std::move(reading));
    viewer.ShowItem(0);
    const bool marked = viewer.IsFavourite();
    if (viewer.ToggleFavourite() != marked) return "the mark changed";
    if (viewer.IsFavourite() != marked) return "the favourite changed";
    if (harness.Messages.shown.size() != 1) {
      return "messages shown: " + std::to_string(harness.Messages.shown.size());
    }
    if (harness.Messages.shown[0].first != row.Message) {
      return "message: " + EncodeUtf8(harness.Messages.shown[0].first);
    }
    if (harness.Messages.details[0].find(u"favourites.tsv") == std::u16string::npos) {
      return "detail: " + EncodeUtf8(harness.Messages.details[0]);
    }
    return {};
  });
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(Snapshot(path) == before) << "the favourites file was changed";
  // Nothing else was left behind but the lock file.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.Path())) {
    names.insert(entry.path().filename().string());
  }
  names.erase("favourites.tsv.lock");
  EXPECT_EQ(names, (std::set<std::string>{"favourites.tsv"}));
}

const std::string kFiveFavourites = FavouriteLines(5);

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFavouritesTest,
    ::testing::Values(
        // Written but not read: what the reader once took for an empty file.
        TUnreadableRow{"NoReadPermission",
                       [](const std::string& path) {
                         WriteFile(path, kFiveFavourites);
                         ::chmod(path.c_str(), 0200);
                       },
                       u"Избранное не изменено: не удалось прочитать файл избранного."},
        TUnreadableRow{"AFolder",
                       [](const std::string& path) {
                         fs::create_directory(path);
                         WriteFile(path + "/inside", kFiveFavourites);
                       },
                       u"Избранное не изменено: не удалось прочитать файл избранного."},
        TUnreadableRow{"AFifo", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); },
                       u"Избранное не изменено: не удалось прочитать файл избранного."},
        TUnreadableRow{
            "ALinkToItself",
            [](const std::string& path) { fs::create_symlink(fs::path(path).filename(), path); },
            u"Избранное не изменено: не удалось прочитать файл избранного."},
        TUnreadableRow{
            "MoreThanItsLimit",
            [](const std::string& path) { WriteFile(path, FavouriteLines(kMaxFavourites + 1)); },
            u"Избранное не изменено: файл избранного слишком велик."}),
    testing::TRowName());

// --- Readers running at once -------------------------------------------------------------

// Two readers on one folder, changing in turn: each change is made to the file as the other
// left it.
TEST(UserDataTwoReaders, ChangesInTurnKeepBothReadersFavouritesAndPlaces) {
  testing::TTempDir folder;
  const std::string data = folder / "pestrel";
  TUserData first;
  TUserData second;
  first.Load(data);
  second.Load(data);
  const std::vector<std::pair<TUserData*, std::string>> additions = {
      {&first, "X"}, {&second, "Y"}, {&first, "Z"}, {&second, "W"}};
  for (const auto& [reader, text] : additions) {
    ASSERT_EQ(reader->SetFavourite(Favourite(text), true).Result, TUserChangeResult::kDone);
  }
  ASSERT_EQ(second.SetFavourite(Favourite("X"), false).Result, TUserChangeResult::kDone);
  ASSERT_EQ(first.KeepPosition("jokes", {1, 5, 10}).Result, TUserChangeResult::kDone);
  ASSERT_EQ(second.KeepPosition("toasts", {2, 6, 20}).Result, TUserChangeResult::kDone);

  // Each knows the other's changes up to its own last one.
  EXPECT_EQ(Texts(first.Favourites()), (std::vector<std::string>{"X", "Y", "Z"}));
  EXPECT_EQ(Texts(second.Favourites()), (std::vector<std::string>{"Y", "Z", "W"}));
  TUserData next_start;
  next_start.Load(data);
  EXPECT_EQ(Texts(next_start.Favourites()), (std::vector<std::string>{"Y", "Z", "W"}));
  ASSERT_NE(next_start.Positions().Find("jokes"), nullptr);
  EXPECT_EQ(next_start.Positions().Find("jokes")->Position, 5);
  ASSERT_NE(next_start.Positions().Find("toasts"), nullptr);
  EXPECT_EQ(next_start.Positions().Find("toasts")->Position, 6);
}

// Two processes adding favourites as fast as they can: the lock keeps every one.
TEST(UserDataTwoReaders, ReadersAddingAtOnceLoseNoFavourite) {
  testing::TTempDir folder;
  const std::string data = folder / "pestrel";
  constexpr int kEach = 40;
  std::vector<pid_t> children;
  std::fflush(nullptr);
  for (const char* reader : {"a", "b"}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TUserData user;
      user.Load(data);
      int failed = 0;
      for (int k = 0; k < kEach; ++k) {
        const std::string text = std::string(reader) + std::to_string(k);
        failed += user.SetFavourite(Favourite(text), true).Result != TUserChangeResult::kDone;
      }
      ::_exit(failed);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "changes not made";
  }
  TUserData after;
  after.Load(data);
  const std::vector<std::string> texts = Texts(after.Favourites());
  EXPECT_EQ(texts.size(), 2u * kEach);
  EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), 2u * kEach);
}

// A change that could not be written counts for this run and goes into the file with the
// next change that can be written.
TEST(UserDataTwoReaders, AChangeNotWrittenGoesIntoTheFileWithTheNextOne) {
  testing::TTempDir folder;
  const std::string data = folder / "pestrel";
  const auto in_file = [&] {
    TUserData start;
    start.Load(data);
    return Texts(start.Favourites());
  };
  using TTexts = std::vector<std::string>;
  EXPECT_EQ(RunInChild([&]() -> std::string {
              TUserData user;
              user.Load(data);
              if (user.SetFavourite(Favourite("first"), true).Result != TUserChangeResult::kDone) {
                return "the first was not written";
              }
              // No byte may be written: the file's new copy cannot be made.
              std::signal(SIGXFSZ, SIG_IGN);
              rlimit limit{};
              ::getrlimit(RLIMIT_FSIZE, &limit);
              const rlimit old = limit;
              limit.rlim_cur = 0;
              ::setrlimit(RLIMIT_FSIZE, &limit);
              const TUserChange failed = user.SetFavourite(Favourite("second"), true);
              ::setrlimit(RLIMIT_FSIZE, &old);
              if (failed.Result != TUserChangeResult::kNotWritten) return "not refused by the file";
              if (Texts(user.Favourites()) != TTexts{"first", "second"}) {
                return "the second does not count for this run";
              }
              if (in_file() != TTexts{"first"}) return "the file changed";
              if (user.SetFavourite(Favourite("third"), true).Result != TUserChangeResult::kDone) {
                return "the third was not written";
              }
              return {};
            }),
            "");
  EXPECT_EQ(in_file(), (TTexts{"first", "second", "third"}));
}

}  // namespace
}  // namespace pestrel
