// Discovery reads only the fixed part and the header of every record, so its cost follows
// the number of bases and not the size of their bodies. Each case runs twice, with small
// and with large bodies, beside a baseline of the least any reader must do: list the
// folder (or walk the appended records), open, read the 32-byte fixed part and the header
// with plain system calls, close.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include "bases/catalogue.h"
#include "bases/record.h"
#include "support.h"

namespace pestrel::bench {
namespace {

// Builds, once per case, a temporary folder holding a copy of this program, with bases either as
// .psl files beside it or appended to the copy. It then times FindBases on that folder against a
// baseline of plain system calls. Fixture caches the built folders by mode, count and body kind.
// BM_FindBases first checks that discovery and the baseline each find exactly the bases built,
// then runs both and reports the cost per base. ReadFixedAndHeader is the baseline's whole reading
// of a record, and BaselineFolder and BaselineEmbedded drive it over the files or along the
// appended chain.
enum class TBodyKind { kSmall, kLarge };

// Small: a few dozen short items. Large: thousands of items, about 400 KB inflated.
std::string BodyFor(TBodyKind kind) {
  return kind == TBodyKind::kSmall ? JoinBody(MakeItems(40, 60, 11))
                                   : JoinBody(MakeItems(4000, 100, 17));
}

// Folder owns the temporary folder, so the files live as long as the fixture does. FirstRecord
// stays -1 in folder mode.
struct TDiscoveryFixture {
  std::unique_ptr<testing::TTempDir> Folder;
  std::string ProgramPath;
  size_t Bases = 0;
  size_t RecordBytes = 0;    // bytes of one record, for the report
  int64_t FirstRecord = -1;  // embedded mode: where the appended records begin
};

std::string HeaderFor(size_t index) {
  const std::string id = "base_" + std::to_string(index);
  return MakeHeader(id, "Base " + std::to_string(index), "", 40);
}

TDiscoveryFixture MakeFolderFixture(size_t files, TBodyKind kind) {
  TDiscoveryFixture fixture;
  fixture.Folder = std::make_unique<testing::TTempDir>("discovery-folder");
  // The copied program sits in the same folder as the bases it is to find.
  fixture.ProgramPath = *fixture.Folder / "pestrel";
  CopyOwnProgram(fixture.ProgramPath);
  const std::string body = BodyFor(kind);
  const std::string compressed = Compress(body);
  for (size_t i = 0; i < files; ++i) {
    const std::string record = ComposeRecord(HeaderFor(i), compressed, body.size());
    fixture.RecordBytes = record.size();
    testing::WriteFile(*fixture.Folder / ("base_" + std::to_string(i) + ".psl"), record);
  }
  fixture.Bases = files;
  return fixture;
}

TDiscoveryFixture MakeEmbeddedFixture(size_t records, TBodyKind kind) {
  TDiscoveryFixture fixture;
  fixture.Folder = std::make_unique<testing::TTempDir>("discovery-embedded");
  fixture.ProgramPath = *fixture.Folder / "pestrel";
  CopyOwnProgram(fixture.ProgramPath);
  // The size is taken before anything is appended, so it is the offset of the first record.
  fixture.FirstRecord = static_cast<int64_t>(std::filesystem::file_size(fixture.ProgramPath));
  const std::string body = BodyFor(kind);
  const std::string compressed = Compress(body);
  std::string appended;
  for (size_t i = 0; i < records; ++i) {
    const std::string record = ComposeRecord(HeaderFor(i), compressed, body.size());
    fixture.RecordBytes = record.size();
    appended += record;
  }
  testing::AppendFile(fixture.ProgramPath, appended);
  fixture.Bases = records;
  return fixture;
}

const TDiscoveryFixture& Fixture(bool embedded, size_t count, TBodyKind kind) {
  // The map is static, so each case's files are built once, however often the benchmark function
  // is called.
  static std::map<std::tuple<bool, size_t, TBodyKind>, TDiscoveryFixture> fixtures;
  const auto key = std::make_tuple(embedded, count, kind);
  auto it = fixtures.find(key);
  if (it == fixtures.end()) {
    it = fixtures
             .emplace(key,
                      embedded ? MakeEmbeddedFixture(count, kind) : MakeFolderFixture(count, kind))
             .first;
  }
  return it->second;
}

// Reads the fixed part and the header at `offset`; returns the record size, or -1.
int64_t ReadFixedAndHeader(int fd, int64_t offset, std::string& header) {
  char fixed[32];
  if (pread(fd, fixed, sizeof fixed, offset) != static_cast<ssize_t>(sizeof fixed)) return -1;
  // "Psl" with its terminating zero makes the four magic bytes.
  if (std::memcmp(fixed, "Psl", 4) != 0) return -1;
  const auto* p = reinterpret_cast<const unsigned char*>(fixed);
  const uint32_t record_size = ReadLe32(p + 4);
  const uint32_t header_size = ReadLe32(p + 8);
  // `header` is reused across calls, so its storage grows only when a larger header comes.
  header.resize(header_size);
  if (pread(fd, header.data(), header_size, offset + 32) != static_cast<ssize_t>(header_size)) {
    return -1;
  }
  return record_size;
}

size_t BaselineFolder(const std::string& folder) {
  size_t found = 0;
  std::string header;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  while (dirent* entry = readdir(dir)) {
    const size_t length = std::strlen(entry->d_name);
    // Only names ending in .psl, in any case, are opened.
    if (length < 4 || strcasecmp(entry->d_name + length - 4, ".psl") != 0) continue;
    const int fd = open((folder + "/" + entry->d_name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (ReadFixedAndHeader(fd, 0, header) >= 0) ++found;
    close(fd);
  }
  closedir(dir);
  return found;
}

size_t BaselineEmbedded(const std::string& program, int64_t first_record) {
  size_t found = 0;
  std::string header;
  const int fd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  int64_t offset = first_record;
  // Walks the chain by each record's size. It stops at a record size of 0, or where the fixed part
  // cannot be read or lacks the magic, as at the end of the file.
  for (int64_t size; (size = ReadFixedAndHeader(fd, offset, header)) > 0; offset += size) ++found;
  close(fd);
  return found;
}

void BM_FindBases(benchmark::State& state, bool embedded, TBodyKind kind) {
  const size_t count = static_cast<size_t>(state.range(0));
  const TDiscoveryFixture& fixture = Fixture(embedded, count, kind);
  // A fixture that discovery does not read in full would make the figures meaningless.
  {
    TCatalogue check;
    FindBases(fixture.ProgramPath, check);
    // The catalogue and the baseline must both find exactly the bases built, and the catalogue
    // must agree on the mode; otherwise the case is skipped with an error.
    const size_t baseline_found = embedded
                                      ? BaselineEmbedded(fixture.ProgramPath, fixture.FirstRecord)
                                      : BaselineFolder(fixture.Folder->Path().string());
    if (check.Bases.size() != fixture.Bases || check.EmbeddedMode != embedded ||
        baseline_found != fixture.Bases) {
      state.SkipWithError("the fixture is not discovered as built");
      return;
    }
  }
  // The first body is discovery and the second is the baseline it is paired with.
  RunPaired(
      state,
      [&] {
        TCatalogue catalogue;
        FindBases(fixture.ProgramPath, catalogue);
        benchmark::DoNotOptimize(catalogue.Bases.data());
      },
      [&] {
        const size_t found = embedded ? BaselineEmbedded(fixture.ProgramPath, fixture.FirstRecord)
                                      : BaselineFolder(fixture.Folder->Path().string());
        benchmark::DoNotOptimize(found);
      });
  state.counters["bases"] = static_cast<double>(fixture.Bases);
  // RecordBytes is the size of the last record built; the others differ from it only by the length
  // of the index in their header.
  state.counters["record_KB"] = static_cast<double>(fixture.RecordBytes) / 1024.0;
  // An iteration-invariant rate, inverted: the time per iteration divided by the number of bases,
  // which is the cost of one base.
  state.counters["per_base"] = benchmark::Counter(
      static_cast<double>(fixture.Bases),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// With UseManualTime, the reported times are those the run sets itself, not the wall clock of the
// loop.
BENCHMARK_CAPTURE(BM_FindBases, folder_small_bodies, false, TBodyKind::kSmall)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindBases, folder_large_bodies, false, TBodyKind::kLarge)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindBases, embedded_small_bodies, true, TBodyKind::kSmall)
    ->Arg(5)
    ->Arg(500)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindBases, embedded_large_bodies, true, TBodyKind::kLarge)
    ->Arg(5)
    ->Arg(500)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pestrel::bench

BENCHMARK_MAIN();
