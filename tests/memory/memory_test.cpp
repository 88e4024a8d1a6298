// Hostile bases that compress well: a few hundred kilobytes on disk, hundreds of megabytes
// or millions of items once inflated, or a header of nothing but line ends. For each, psl
// check and the reader's own open path (discovery, the header lookups of the main window,
// loading the reading state) run in a child process of their own, and the child's peak
// resident memory must stay under 64 MB + 3 x the body size the record declares. Under the
// sanitizers the cases still run, but their shadow memory makes the ceiling meaningless.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bases/body.h"
#include "bases/catalogue.h"
#include "bases/header.h"
#include "bases/install.h"
#include "bases/record.h"
#include "tests/support/temp_dir.h"
#include "tools/psl/psl.h"
#include "tools/psl/support.h"
#include "viewer/favourites.h"
#include "viewer/positions.h"
#include "viewer/user_data.h"
#include "viewer/viewer.h"

#if defined(__SANITIZE_ADDRESS__)
#define PESTREL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PESTREL_SANITIZED 1
#endif
#endif

namespace pestrel {
namespace {

constexpr int64_t kMiB = 1024 * 1024;
constexpr int64_t kCeilingBase = 64'000'000;

using TFolder = testing::TTempDir;

// `unit` repeated until `size` bytes, deflated in pieces so that the body itself is never
// held in memory by the test.
std::string DeflateRepeated(std::string_view unit, int64_t size) {
  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
  std::string piece;
  while (static_cast<int64_t>(piece.size()) < kMiB) piece.append(unit);
  piece.resize(static_cast<size_t>(kMiB / static_cast<int64_t>(unit.size()) *
                                   static_cast<int64_t>(unit.size())));
  std::string out;
  char buffer[1 << 16];
  int64_t left = size;
  int flush = Z_NO_FLUSH;
  do {
    const auto take =
        static_cast<uInt>(std::min<int64_t>(left, static_cast<int64_t>(piece.size())));
    left -= take;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = reinterpret_cast<Bytef*>(piece.data());
    stream.avail_in = take;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, flush);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&stream);
  return out;
}

std::string Record(const std::string& header, int64_t body_size, const std::string& compressed) {
  std::string record(kRecordMagic, 4);
  AppendLe32(record, static_cast<uint32_t>(kFixedPartSize + static_cast<int64_t>(header.size()) +
                                           static_cast<int64_t>(compressed.size())));
  AppendLe32(record, static_cast<uint32_t>(header.size()));
  AppendLe32(record, static_cast<uint32_t>(body_size));
  for (int i = 0; i < 4; ++i) AppendLe32(record, 0);
  return record + header + compressed;
}

struct TCase {
  const char* Name;
  int64_t Count;      // the header's Count
  int64_t HeaderCrs;  // line ends added to the header
  std::string Unit;   // the body is this, repeated (cut at the body size)
  int64_t BodySize;
  // What psl check says (a part of its output), and how the reader's open path ends.
  std::string CheckSays;
  enum { kNotListed, kRefused, kOpened } Reader;
  TLoadError Error = TLoadError::kNone;
};

constexpr int64_t kItemsJustUnderTheLimit = static_cast<int64_t>(kMaxItems) - 1;
const std::string kHeaderStart = "id=hostile\r\nname=Hostile\r\n";

std::string HeaderOf(const TCase& row) {
  return kHeaderStart + "Count=" + std::to_string(row.Count) + "\r\n" +
         std::string(static_cast<size_t>(row.HeaderCrs), '\r');
}

std::vector<TCase> Cases() {
  const auto header_size = [](int64_t crs) { return HeaderOf({"", 1, crs, "", 0, "", {}}).size(); };
  const int64_t crs_to_the_limit = kMaxHeaderSize - static_cast<int64_t>(header_size(0));
  return {
      {"a_crlf_256mib", 1, 0, "a\r\n", 256 * kMiB, "body size 268435456 is over the limit",
       TCase::kNotListed},
      {"cr_256mib", 1, 0, "\r", 256 * kMiB, "body size 268435456 is over the limit",
       TCase::kNotListed},
      {"cr_32mib", 1, 0, "\r", 32 * kMiB, "more items than the limit of 1048576", TCase::kRefused,
       TLoadError::kTooManyItems},
      {"a_crlf_63mib", 1, 0, "a\r\n", 63 * kMiB, "more items than the limit of 1048576",
       TCase::kRefused, TLoadError::kTooManyItems},
      {"cr_63mib", 1, 0, "\r", 63 * kMiB, "more items than the limit of 1048576", TCase::kRefused,
       TLoadError::kTooManyItems},
      // The largest base taken: one item fewer than the limit, 62 bytes each, 65 MB in all.
      {"items_1m_minus_1_of_62_bytes", kItemsJustUnderTheLimit, 0, std::string(60, 'a') + "\r\n",
       kItemsJustUnderTheLimit * 62,
       "ok, 1 record, " + std::to_string(kItemsJustUnderTheLimit) + " items", TCase::kOpened},
      {"header_16mib_of_cr", 1, 16 * kMiB, "a\r\n", 3,
       "header size " + std::to_string(header_size(16 * kMiB)) + " is over the limit of 1048576",
       TCase::kNotListed},
      {"header_of_cr_up_to_the_limit", 1, crs_to_the_limit, "a\r\n", 3, "ok, 1 record, 1 item",
       TCase::kOpened},
  };
}

struct TChildResult {
  bool Exited = false;
  int Code = -1;
  int64_t PeakBytes = 0;
  double CpuSeconds = 0;
};

// Runs `work` in a child process; its exit code and peak resident memory (wait4 gives the
// resource use of that one child, where RUSAGE_CHILDREN would keep the largest of all).
TChildResult RunInChild(const std::function<int()>& work) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) ::_exit(work());
  int status = 0;
  rusage usage{};
  TChildResult result;
  if (::wait4(child, &status, 0, &usage) != child) return result;
  result.Exited = WIFEXITED(status);
  result.Code = result.Exited ? WEXITSTATUS(status) : -1;
  result.PeakBytes = static_cast<int64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
  result.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return result;
}

class HostileBaseMemory : public ::testing::TestWithParam<TCase> {
 protected:
  void SetUp() override {
    const TCase& row = GetParam();
    const std::string header = HeaderOf(row);
    std::FILE* file = std::fopen(base_.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string record =
        Record(header, row.BodySize, DeflateRepeated(row.Unit, row.BodySize));
    ASSERT_EQ(std::fwrite(record.data(), 1, record.size(), file), record.size());
    std::fclose(file);
  }

  void ExpectWithinCeiling(const TChildResult& run, const char* what) {
    const int64_t ceiling = kCeilingBase + 3 * GetParam().BodySize;
    std::printf("  %s %s: peak %.1f MB (ceiling %.1f MB)\n", GetParam().Name, what,
                static_cast<double>(run.PeakBytes) / 1e6, static_cast<double>(ceiling) / 1e6);
#ifndef PESTREL_SANITIZED
    EXPECT_LE(run.PeakBytes, ceiling) << what;
#endif
  }

  TFolder folder_{"memory"};
  std::string base_ = folder_ / "hostile.psl";
};

// Exit codes of the reader's open path in the child.
enum : int { kNotListed = 10, kRefusedBase = 20, kOpenedBase = 30 };

TEST_P(HostileBaseMemory, PslCheckAndTheReaderEndWithinTheCeiling) {
  const TCase& row = GetParam();
  const std::string report = folder_ / "check.txt";
  const TChildResult check = RunInChild([&] {
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCheck({base_}, out, err);
    std::FILE* file = std::fopen(report.c_str(), "wb");
    std::fputs((out.str() + err.str()).c_str(), file);
    std::fclose(file);
    return code;
  });
  ASSERT_TRUE(check.Exited);
  const std::string said = ReadWholeFile(report);
  EXPECT_EQ(check.Code, row.Reader == TCase::kOpened ? 0 : 1) << said;
  EXPECT_NE(said.find(row.CheckSays), std::string::npos) << said;
  ExpectWithinCeiling(check, "psl check");

  const std::string program = folder_ / "pestrel";
  const TChildResult run = RunInChild([&] {
    TCatalogue catalogue;
    if (!FindBases(program, catalogue)) return static_cast<int>(kNotListed);
    // What the main window and the viewer look up.
    for (const char* key : {"descr", "count", "date", "options", "items"}) {
      HeaderValue(catalogue, 0, key);
    }
    TRandom random(1);
    TReadingState reading;
    TLoadError error = TLoadError::kNone;
    if (!LoadReadingState(catalogue, 0, random, reading, &error)) {
      return kRefusedBase + static_cast<int>(error);
    }
    // Each unit of an opened case is one item.
    const int64_t items = row.BodySize / static_cast<int64_t>(row.Unit.size());
    return reading.Count() == items ? static_cast<int>(kOpenedBase) : 1;
  });
  ASSERT_TRUE(run.Exited);
  switch (row.Reader) {
    case TCase::kNotListed:
      EXPECT_EQ(run.Code, kNotListed);
      break;
    case TCase::kRefused:
      EXPECT_EQ(run.Code, kRefusedBase + static_cast<int>(row.Error));
      break;
    case TCase::kOpened:
      EXPECT_EQ(run.Code, kOpenedBase);
      break;
  }
  ExpectWithinCeiling(run, "reader open");
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileBaseMemory, ::testing::ValuesIn(Cases()),
                         [](const auto& param_info) { return std::string(param_info.param.Name); });

// Files of gigabytes that take no room on disk: psl check and psl install read them record
// by record (fixed part, header, then the compressed body a piece at a time), and so does
// the reader's open path, so that memory follows the body a record declares, not the size
// of the file or the compressed size a record claims.
struct TSparseCase {
  const char* Name;
  std::string Record;  // at the start of the file; a hole follows up to 3 GiB
  const char* CheckSays;
  int ReaderCode;  // how the reader's open path ends (see below)
  int DropCode;    // 0 when a drop onto the window copies the base, 1 when it is refused
};

constexpr int64_t kSparseFileSize = int64_t{3} << 30;
const std::string kSparseHeader = "id=sparse\r\nname=Sparse\r\nCount=1\r\n";
const std::string kSparseBody = "a\r\n";

// A fixed part claiming nearly 2 GiB of record for a header and body of a few bytes.
std::string HugeRecord(const std::string& compressed_start) {
  std::string record(kRecordMagic, 4);
  AppendLe32(record, 0x7FFFFFF0u);
  AppendLe32(record, static_cast<uint32_t>(kSparseHeader.size()));
  AppendLe32(record, static_cast<uint32_t>(kSparseBody.size()));
  for (int i = 0; i < 4; ++i) AppendLe32(record, 0);
  return record + kSparseHeader + compressed_start;
}

std::string Compressed(const std::string& body) {
  const std::string record = BuildRecord(kSparseHeader, body);
  return record.substr(static_cast<size_t>(kFixedPartSize) + kSparseHeader.size());
}

enum : int { kSparseOpened = 40, kSparseRefused = 41, kSparseNotListed = 42 };

std::vector<TSparseCase> SparseCases() {
  return {
      {"base_then_a_hole", BuildRecord(kSparseHeader, kSparseBody),
       "stray bytes after the last record", kSparseOpened, 0},
      {"record_of_2_gib_whose_compressed_body_is_a_hole", HugeRecord(""),
       "the compressed body is damaged", kSparseRefused, 1},
      {"record_of_2_gib_whose_body_ends_early", HugeRecord(Compressed(kSparseBody)),
       "bytes follow the zlib stream inside the record", kSparseOpened, 1},
  };
}

class SparseFileMemory : public ::testing::TestWithParam<TSparseCase> {};

TEST_P(SparseFileMemory, PslCheckInstallAndTheReaderFollowTheDeclaredBody) {
  const TSparseCase& row = GetParam();
  TFolder folder;
  const std::string path = folder / "sparse.psl";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(row.Record.data(), 1, row.Record.size(), file), row.Record.size());
    std::fclose(file);
    ASSERT_EQ(::truncate(path.c_str(), kSparseFileSize), 0);
  }
  const int64_t ceiling = kCeilingBase + 3 * static_cast<int64_t>(kSparseBody.size());
  const std::string report = folder / "report.txt";
  const auto run_psl = [&](const TCommandArgs& args) {
    return RunInChild([&] {
      ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
      std::ostringstream out;
      std::ostringstream err;
      const int code = RunPsl(args, out, err);
      std::FILE* file = std::fopen(report.c_str(), "wb");
      std::fputs((out.str() + err.str()).c_str(), file);
      std::fclose(file);
      return code;
    });
  };
  for (const char* command : {"check", "install"}) {
    const TChildResult run = run_psl({command, path});
    ASSERT_TRUE(run.Exited) << command;
    const std::string said = ReadWholeFile(report);
    EXPECT_EQ(run.Code, 1) << command << ": " << said;
    EXPECT_NE(said.find(row.CheckSays), std::string::npos) << command << ": " << said;
    std::printf("  %s psl %s: peak %.1f MB (ceiling %.1f MB)\n", row.Name, command,
                static_cast<double>(run.PeakBytes) / 1e6, static_cast<double>(ceiling) / 1e6);
#ifndef PESTREL_SANITIZED
    EXPECT_LE(run.PeakBytes, ceiling) << command;
#endif
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "data/pestrel/bases/sparse.psl"));

  // A file dropped onto the reader's window: copied only when its record is whole and
  // filled by its body, so never the gigabytes a record may claim.
  const TChildResult drop = RunInChild([&] {
    const TInstallResult installed =
        InstallBaseFile(path, folder / "dropped", TNameClash::kNewName);
    return installed.Error == TInstallError::kNone ? 0 : 1;
  });
  ASSERT_TRUE(drop.Exited);
  EXPECT_EQ(drop.Code, row.DropCode);
  std::printf("  %s dropped: peak %.1f MB\n", row.Name, static_cast<double>(drop.PeakBytes) / 1e6);
#ifndef PESTREL_SANITIZED
  EXPECT_LE(drop.PeakBytes, ceiling);
#endif
  if (drop.Code == 0) {
    EXPECT_EQ(std::filesystem::file_size(folder / "dropped/sparse.psl"), row.Record.size());
  }

  const TChildResult open = RunInChild([&] {
    TCatalogue catalogue;
    if (!FindBases(folder / "pestrel", catalogue)) return static_cast<int>(kSparseNotListed);
    TRandom random(1);
    TReadingState reading;
    return LoadReadingState(catalogue, 0, random, reading) && reading.Count() == 1
               ? static_cast<int>(kSparseOpened)
               : static_cast<int>(kSparseRefused);
  });
  ASSERT_TRUE(open.Exited);
  EXPECT_EQ(open.Code, row.ReaderCode);
  std::printf("  %s reader open: peak %.1f MB\n", row.Name,
              static_cast<double>(open.PeakBytes) / 1e6);
#ifndef PESTREL_SANITIZED
  EXPECT_LE(open.PeakBytes, ceiling);
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, SparseFileMemory, ::testing::ValuesIn(SparseCases()),
                         [](const auto& param_info) { return std::string(param_info.param.Name); });

// The reader's own data files of 100 000 and 1 000 000 lines, and a favourites file of one
// line of 200 MB: read on the way to the window, so bounded in memory and in processor time
// (a hard bound, with a wide margin: reading them took 15.9 s and about 25 minutes once).
struct TDataFileCase {
  const char* Name;
  std::string_view File;
  int64_t Lines;
  enum { kDistinct, kOneRepeated, kOneLineHole } Kind;
};

constexpr double kDataFileCpuSeconds = 2.0;

void WriteDataFile(const std::string& path, const TDataFileCase& row) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const bool favourites = row.File == kFavouritesFileName;
  for (int64_t k = 0; row.Kind != TDataFileCase::kOneLineHole && k < row.Lines; ++k) {
    const int64_t n = row.Kind == TDataFileCase::kDistinct ? k : 0;
    if (favourites) {
      const std::string text = "joke " + std::to_string(n);
      std::fprintf(file, "jokes\t%016llx\t%s\t2025-01-02\t\n",
                   static_cast<unsigned long long>(ItemTextHash(text)), text.c_str());
    } else {
      std::fprintf(file, "base_%lld\t7\t3\t10\n", static_cast<long long>(n));
    }
  }
  std::fclose(file);
  if (row.Kind == TDataFileCase::kOneLineHole) {
    ASSERT_EQ(::truncate(path.c_str(), 200'000'000), 0);
  }
}

class DataFileMemory : public ::testing::TestWithParam<TDataFileCase> {};

TEST_P(DataFileMemory, ReadingIsBoundedInMemoryAndTime) {
  const TDataFileCase& row = GetParam();
  TFolder folder;
  WriteDataFile(folder / std::string(row.File), row);
  const TChildResult run = RunInChild([&] {
    TUserData user;
    user.Load(folder / "");
    // Each of these files passes a limit: one warning, and what came before it is read.
    const bool read = row.File == kFavouritesFileName
                          ? (row.Kind == TDataFileCase::kOneLineHole
                                 ? user.Favourites().Items().empty()
                                 : user.Favourites().Items().size() == kMaxFavourites)
                          : user.Positions().Find("base_0") != nullptr;
    return user.Warnings().size() == 1 && read ? 0 : 1;
  });
  ASSERT_TRUE(run.Exited);
  EXPECT_EQ(run.Code, 0);
  std::printf("  %s: peak %.1f MB, %.3f s of processor time\n", row.Name,
              static_cast<double>(run.PeakBytes) / 1e6, run.CpuSeconds);
  EXPECT_LE(run.CpuSeconds, kDataFileCpuSeconds);
#ifndef PESTREL_SANITIZED
  EXPECT_LE(run.PeakBytes, kCeilingBase);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Files, DataFileMemory,
    ::testing::Values(TDataFileCase{"positions_100000_lines", kPositionsFileName, 100'000,
                                    TDataFileCase::kDistinct},
                      TDataFileCase{"positions_1000000_lines", kPositionsFileName, 1'000'000,
                                    TDataFileCase::kDistinct},
                      TDataFileCase{"positions_1000000_lines_of_one_base", kPositionsFileName,
                                    1'000'000, TDataFileCase::kOneRepeated},
                      TDataFileCase{"favourites_100000_lines", kFavouritesFileName, 100'000,
                                    TDataFileCase::kDistinct},
                      TDataFileCase{"favourites_1000000_lines", kFavouritesFileName, 1'000'000,
                                    TDataFileCase::kDistinct},
                      TDataFileCase{"favourites_one_line_of_200_mb", kFavouritesFileName, 1,
                                    TDataFileCase::kOneLineHole}),
    [](const auto& param_info) { return std::string(param_info.param.Name); });

// Allocation failure while opening: a reason, never an exception that would end the reader.
// The address space is limited in a child process (not under the sanitizers, which reserve
// terabytes of it for themselves).
TEST(OpeningABase, RunningOutOfMemoryIsAReasonNotACrash) {
#ifdef PESTREL_SANITIZED
  GTEST_SKIP() << "address space limits do not mix with the sanitizers";
#else
  TFolder folder("memory");
  const int64_t body_size = 60 * kMiB;
  const std::string record = Record("id=big\r\nname=Big\r\n", body_size,
                                    DeflateRepeated(std::string(60, 'b') + "\r\n", body_size));
  std::FILE* file = std::fopen((folder / "big.psl").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(record.data(), 1, record.size(), file), record.size());
  std::fclose(file);
  const TChildResult run = RunInChild([&] {
    TCatalogue catalogue;
    if (!FindBases(folder / "pestrel", catalogue)) return 1;
    // Room for what runs already and a little more, not for a 60 MiB body.
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    std::FILE* maps = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (!maps || std::fscanf(maps, "%lu", &pages) != 1) return 2;
    std::fclose(maps);
    limit.rlim_cur = pages * static_cast<unsigned long>(::sysconf(_SC_PAGESIZE)) + 32 * kMiB;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 3;
    TRandom random(1);
    TReadingState reading;
    TLoadError error = TLoadError::kNone;
    const bool loaded = LoadReadingState(catalogue, 0, random, reading, &error);
    return !loaded && error == TLoadError::kOutOfMemory && reading.Items.empty() ? 0 : 4;
  });
  ASSERT_TRUE(run.Exited) << "the child ended by a signal: an exception escaped";
  EXPECT_EQ(run.Code, 0);
#endif
}

}  // namespace
}  // namespace pestrel
