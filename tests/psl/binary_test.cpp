// The psl executable itself: the command line, exit codes, messages on stderr.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "bases/record.h"
#include "pestrel_version.h"
#include "tests/psl/psl_test_support.h"
#include "tools/psl/psl.h"

namespace pestrel {
namespace {

struct TProcess {
  int Code = -1;
  std::string Output;  // stdout and stderr together
};

TProcess RunBinary(const std::string& args) {
  TProcess result;
  FILE* pipe = popen((std::string("'") + PSL_BINARY + "' " + args + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.Output.append(buffer, n);
  const int status = pclose(pipe);
  result.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(PslBinaryTest, ExitCodesAndMessages) {
  const struct {
    const char* args;
    int code;
    const char* output_start;
  } cases[] = {
      {"--help", 0, "Usage: psl COMMAND"},
      {"--version", 0, "psl " PESTREL_VERSION "\n"},
      {"pack --help", 0, "Usage: psl pack SOURCE -o OUT.psl"},
      {"", 1, "Usage: psl COMMAND"},
      {"frobnicate", 1, "psl: unknown command 'frobnicate' (psl --help lists them)\n"},
      {"pack /nonexistent/verses.txt -o /nonexistent/verses.psl", 1,
       "psl: /nonexistent/verses.txt: cannot open: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const TProcess process = RunBinary(c.args);
    EXPECT_EQ(process.Code, c.code);
    EXPECT_TRUE(process.Output.starts_with(c.output_start)) << process.Output;
  }
}

TEST(PslBinaryTest, PacksAndChecksAFile) {
  psltest::TTempDir dir;
  const std::string out = dir / "verses.psl";
  const TProcess pack =
      RunBinary("pack '" + psltest::FixturePath("verses.txt") + "' -o '" + out + "'");
  EXPECT_EQ(pack.Code, 0) << pack.Output;
  const TProcess check = RunBinary("check '" + out + "'");
  EXPECT_EQ(check.Code, 0);
  EXPECT_EQ(check.Output, out + ": ok, 1 record, 4 items\n");
}

TEST(PslBinaryTest, HelpNamesEveryCommandOfTheTable) {
  const TProcess help = RunBinary("--help");
  for (const TCommand& command : PslCommands()) {
    EXPECT_NE(help.Output.find("  " + std::string(command.Name) + " "), std::string::npos)
        << command.Name;
  }
}

// The program itself takes a terminal for one: a base's escape sequence reaches a terminal
// as U+FFFD, and a pipe as it is.
TEST(PslBinaryTest, ReplacesControlCharactersOnATerminalOnly) {
  psltest::TTempDir dir;
  const std::string base = dir / "b.psl";
  psltest::WriteFile(base, BuildRecord("id=b\r\nname=B\r\n", "a\x1b[6nb\r\n"));
  int terminal = -1;
  int side = -1;
  ASSERT_EQ(::openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(terminal);
    ::dup2(side, STDOUT_FILENO);
    ::dup2(side, STDERR_FILENO);
    ::close(side);
    ::execl(PSL_BINARY, "psl", "cat", base.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(side);
  std::string shown;
  char buffer[4096];
  // The read fails (EIO) once the program has ended and closed the terminal.
  for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) {
    shown.append(buffer, static_cast<size_t>(n));
  }
  ::close(terminal);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  EXPECT_NE(shown.find("a\xEF\xBF\xBD[6nb"), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
  EXPECT_EQ(RunBinary("cat '" + base + "'").Output, "a\x1b[6nb\n");
}

}  // namespace
}  // namespace pestrel
