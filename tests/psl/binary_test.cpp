// The psl executable itself: the command line, exit codes, messages on stderr.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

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

}  // namespace
}  // namespace pestrel
