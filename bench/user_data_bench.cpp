// The reader's own data files, favourites.tsv and positions.tsv, of 10 000, 100 000 and
// 1 000 000 lines, read as start-up reads them (TUserData::Load on the discovery thread),
// against a baseline: the bytes the reading takes (up to the line after the 10 000 entries
// a file may hold) read with one pread and their lines counted. Reading parses in one pass
// and stops at the first limit a file passes, so its time follows what it takes, not the
// size of the file. And a change: a favourite added to 10 000 and taken away again (lock,
// read the file again, write it atomically), against writing the same file atomically
// twice.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "bases/file.h"
#include "support.h"
#include "viewer/user_data.h"

namespace pestrel::bench {
namespace {

enum TKind : int64_t { kFavourites = 0, kPositions = 1 };

std::string_view FileName(TKind kind) {
  return kind == kFavourites ? kFavouritesFileName : kPositionsFileName;
}

size_t EntryLimit(TKind kind) {
  return kind == kFavourites ? kMaxFavourites : kMaxPositions;
}

// A data folder with one file of `lines` distinct entries, as the reader writes them.
const testing::TTempDir& Folder(TKind kind, int64_t lines) {
  static std::map<std::pair<TKind, int64_t>, std::unique_ptr<testing::TTempDir>> folders;
  auto& folder = folders[{kind, lines}];
  if (folder) return *folder;
  folder = std::make_unique<testing::TTempDir>("user-data");
  std::FILE* file = std::fopen((*folder / FileName(kind)).c_str(), "wb");
  for (int64_t k = 0; k < lines; ++k) {
    const std::string line =
        kind == kFavourites
            ? FavouriteLine(MakeFavourite(
                  "jokes", "joke number " + std::to_string(k) + " about a cat and a dog", "",
                  "2025-01-02"))
            : PositionLine("base_" + std::to_string(k), {123456789, 17, 300});
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
  }
  std::fclose(file);
  return *folder;
}

// The bytes of the file's first `lines` lines.
size_t BytesOfLines(const std::string& path, size_t lines) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  size_t bytes = 0;
  for (int c; lines > 0 && (c = std::fgetc(file)) != EOF; ++bytes) lines -= c == '\n';
  std::fclose(file);
  return bytes;
}

// The bytes reading takes, read at once, and their lines counted.
int64_t ReadAndCountLines(const std::string& path, std::string& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), 0);
  ::close(fd);
  return std::count(buffer.data(), buffer.data() + std::max<ssize_t>(got, 0), '\n');
}

void BM_LoadUserData(benchmark::State& state) {
  const auto kind = static_cast<TKind>(state.range(0));
  const int64_t lines = state.range(1);
  const testing::TTempDir& folder = Folder(kind, lines);
  TUserData check;
  check.Load(folder.Path().string());
  const size_t read = kind == kFavourites ? check.Favourites().Items().size() : 0;
  if (kind == kFavourites && read != std::min<size_t>(static_cast<size_t>(lines), kMaxFavourites)) {
    state.SkipWithError("the favourites are not read up to their limit");
    return;
  }
  const std::string path = folder / FileName(kind);
  std::string buffer(BytesOfLines(path, EntryLimit(kind) + 1), '\0');
  RunPaired(
      state,
      [&] {
        TUserData user;
        user.Load(folder.Path().string());
        benchmark::DoNotOptimize(user.Warnings().size());
      },
      [&] { benchmark::DoNotOptimize(ReadAndCountLines(path, buffer)); });
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["bytes_read"] = static_cast<double>(buffer.size());
  state.counters["warned"] = static_cast<double>(check.Warnings().size());
}

void BM_ChangeFavourite(benchmark::State& state) {
  const testing::TTempDir& folder = Folder(kFavourites, state.range(0) - 1);
  TUserData user;
  user.Load(folder.Path().string());
  const TFavourite added = MakeFavourite("jokes", "one more joke", "", "2025-01-03");
  const std::string path = folder / kFavouritesFileName;
  TFavourites with = user.Favourites();
  with.Add(added);
  const std::string bytes_with = with.FileBytes();
  const std::string bytes_without = user.Favourites().FileBytes();
  RunPaired(
      state,
      [&] {
        benchmark::DoNotOptimize(user.SetFavourite(added, true).Result);
        benchmark::DoNotOptimize(user.SetFavourite(added, false).Result);
      },
      [&] {
        WriteFileAtomically(path, bytes_with, 0600, TReplace::kAllowed);
        WriteFileAtomically(path, bytes_without, 0600, TReplace::kAllowed);
      });
}

BENCHMARK(BM_LoadUserData)
    ->ArgsProduct({{kFavourites, kPositions}, {10'000, 100'000, 1'000'000}})
    ->ArgNames({"positions", "lines"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeFavourite)
    ->Arg(10'000)
    ->ArgNames({"favourites"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pestrel::bench

BENCHMARK_MAIN();
