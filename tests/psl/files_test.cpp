// psl reads only regular files and replaces only regular files it may write, never one of
// its own inputs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/psl/psl_test_support.h"

namespace pestrel {
namespace {

using psltest::Psl;
using psltest::ReadFile;
using psltest::WriteFile;

// What stands at a path: its type, and its bytes when it is a regular file or a link.
std::string Describe(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "nothing";
  if (S_ISLNK(info.st_mode)) {
    char target[256] = {};
    if (::readlink(path.c_str(), target, sizeof target - 1) < 0) return "unreadable link";
    return std::string("link to ") + target;
  }
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISCHR(info.st_mode)) return "character device";
  if (S_ISREG(info.st_mode)) {
    return "file " + std::to_string(info.st_mode & 07777) + " " + ReadFile(path);
  }
  return "other";
}

const char kSource[] = "id=verses\nname=Стихи\ndate=01.01.2009\n\nПервый\n%\nВторой\n";

struct TOutputRow {
  const char* Name;
  // Puts something at OUT; false when the system does not allow it (the row is skipped).
  std::function<bool(const psltest::TTempDir&, const std::string& out)> Make;
  std::string Message;  // after "psl: OUT: "
};

const TOutputRow kOutputs[] = {
    {"symlink_to_a_file",
     [](const psltest::TTempDir& dir, const std::string& out) {
       WriteFile(dir / "elsewhere", "keep");
       return ::symlink((dir / "elsewhere").c_str(), out.c_str()) == 0;
     },
     "is a symbolic link; only regular files are replaced"},
    {"symlink_to_a_device",
     [](const psltest::TTempDir&, const std::string& out) {
       return ::symlink("/dev/null", out.c_str()) == 0;
     },
     "is a symbolic link; only regular files are replaced"},
    {"fifo",
     [](const psltest::TTempDir&, const std::string& out) {
       return ::mkfifo(out.c_str(), 0600) == 0;
     },
     "is not a regular file; only regular files are replaced"},
    {"device_node",
     [](const psltest::TTempDir&, const std::string& out) {
       return ::mknod(out.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
     },
     "is not a regular file; only regular files are replaced"},
    {"read_only_file",
     [](const psltest::TTempDir&, const std::string& out) {
       WriteFile(out, "old");
       return ::chmod(out.c_str(), 0444) == 0;
     },
     "is read-only; it is not replaced"},
};

class PslOutputRefusal : public ::testing::TestWithParam<TOutputRow> {};

TEST_P(PslOutputRefusal, LeavesWhatStandsAtTheOutputAlone) {
  const TOutputRow& row = GetParam();
  for (const char* command : {"pack", "import-fortune"}) {
    psltest::TTempDir dir;
    const std::string out = dir / "out.psl";
    if (!row.Make(dir, out)) GTEST_SKIP() << "cannot make a " << row.Name << " here";
    const std::string before = Describe(out);
    const std::string elsewhere = Describe(dir / "elsewhere");
    WriteFile(dir / "source.txt", kSource);
    std::vector<std::string> args = {command, dir / "source.txt", "-o", out};
    if (std::string(command) == "import-fortune") {
      WriteFile(dir / "source.txt", "Первый\n%\nВторой\n");
      args.insert(args.end(), {"--id", "f", "--name", "F"});
    }
    const auto run = Psl(args);
    EXPECT_EQ(run.Code, 1) << command;
    EXPECT_EQ(run.Err, "psl: " + out + ": " + row.Message + "\n") << command;
    EXPECT_EQ(Describe(out), before) << command;
    EXPECT_EQ(Describe(dir / "elsewhere"), elsewhere) << command;
    EXPECT_EQ(dir.Entries().size(), elsewhere == "nothing" ? 2u : 3u) << "no temporary file left";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PslOutputRefusal, ::testing::ValuesIn(kOutputs),
                         [](const auto& param_info) { return std::string(param_info.param.Name); });

// "psl pack SRC -o SRC" wrote the base over its own source text. The same file under
// another name (a hard link, a path through "..") is refused as well.
TEST(PslOutputAmongInputs, IsRefusedUnderAnyName) {
  psltest::TTempDir dir;
  const std::string source = dir / "source.txt";
  WriteFile(source, kSource);
  ASSERT_EQ(::link(source.c_str(), (dir / "alias.txt").c_str()), 0);
  ::mkdir((dir / "sub").c_str(), 0700);
  for (const std::string& out : {source, dir / "alias.txt", dir / "sub/../source.txt"}) {
    const auto pack = Psl({"pack", source, "-o", out});
    EXPECT_EQ(pack.Code, 1) << out;
    EXPECT_EQ(pack.Err,
              "psl: " + out + ": is also an input (" + source + "); write to another file\n");
    const auto import = Psl({"import-fortune", dir / "sub/../alias.txt", source, "--id", "f",
                             "--name", "F", "-o", out});
    EXPECT_EQ(import.Code, 1) << out;
    EXPECT_EQ(ReadFile(source), kSource) << out;
  }
}

// A FIFO named like a base or a source blocked every command that read it, until someone
// wrote to the FIFO. The commands run in a child process so that a hang ends as a failure.
TEST(PslInputs, AFifoIsRefusedWithoutWaitingForAWriter) {
  psltest::TTempDir dir;
  const std::string fifo = dir / "fifo.psl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteFile(dir / "source.txt", kSource);
  ASSERT_EQ(Psl({"pack", dir / "source.txt", "-o", dir / "base.psl"}).Code, 0);
  const std::vector<std::vector<std::string>> commands = {
      {"check", fifo},
      {"list", fifo},
      {"cat", fifo},
      {"search", fifo, "x"},
      {"show", fifo, "info"},
      {"pack", fifo, "-o", dir / "out.psl"},
      {"append", fifo, dir / "base.psl"},
      {"append", dir / "program", fifo},
  };
  WriteFile(dir / "program", ReadFile(PSL_FIXTURE_PROGRAM));
  for (const auto& args : commands) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(20);
      const auto run = Psl(args);
      const bool said = run.Err.find(fifo + ": is not a regular file\n") != std::string::npos;
      ::_exit(run.Code == 1 && said ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << args[0] << " blocked on the FIFO";
    EXPECT_EQ(WEXITSTATUS(status), 0) << args[0] << " did not refuse the FIFO";
  }
}

}  // namespace
}  // namespace pestrel
