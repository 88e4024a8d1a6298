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

// The environment of a run: English unless a test asks otherwise, whatever the language of
// the machine that runs the tests.
constexpr char kEnglish[] = "LC_ALL=C LANGUAGE=";
// Russian through LANGUAGE, with the catalogue of the build tree. C.UTF-8 comes with the C
// library of every Debian 12; LANGUAGE counts only where the locale is not plain C.
constexpr char kRussian[] = "LC_ALL=C.UTF-8 LANGUAGE=ru PESTREL_LOCALEDIR=" PESTREL_LOCALE_DIR;

TProcess RunBinary(const std::string& args, const char* environment = kEnglish) {
  TProcess result;
  FILE* pipe = popen(
      (std::string("env ") + environment + " '" + PSL_BINARY + "' " + args + " 2>&1").c_str(), "r");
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

// With a Russian locale the help and the messages are Russian, every command's help
// translated; the items, names and the reader's own texts print as they are.
TEST(PslBinaryTest, SpeaksRussianWhereTheLocaleAsks) {
  const TProcess help = RunBinary("--help", kRussian);
  EXPECT_EQ(help.Code, 0);
  EXPECT_TRUE(help.Output.starts_with("Использование: psl COMMAND")) << help.Output;
  EXPECT_NE(help.Output.find("  fortune         напечатать случайную запись из баз\n"),
            std::string::npos)
      << help.Output;
  for (const TCommand& command : PslCommands()) {
    SCOPED_TRACE(command.Name);
    const std::string args = std::string(command.Name) + " --help";
    const TProcess russian = RunBinary(args, kRussian);
    EXPECT_EQ(russian.Code, 0);
    EXPECT_TRUE(russian.Output.starts_with("Использование: psl " + std::string(command.Name)))
        << russian.Output;
    EXPECT_EQ(RunBinary(args).Output, command.Help);
  }
  const TProcess unknown = RunBinary("frobnicate", kRussian);
  EXPECT_EQ(unknown.Code, 1);
  EXPECT_EQ(unknown.Output, "psl: неизвестная команда «frobnicate» (список выводит psl --help)\n");
  // The C library's own reason comes in the same language.
  EXPECT_EQ(RunBinary("cat /nonexistent/a.psl", kRussian).Output,
            "psl: /nonexistent/a.psl: не удаётся открыть: Нет такого файла или каталога\n");
  psltest::TTempDir dir;
  const std::string base =
      psltest::PackBase(dir, "b", "id=b\nname=Б\nitems=шутка,шутки,шуток\n", "раз\n%\nдва\n");
  EXPECT_EQ(RunBinary("check '" + base + "'", kRussian).Output,
            base + ": в порядке, 1 база, 2 записи\n");
  EXPECT_EQ(RunBinary("search '" + base + "' три", kRussian).Output, "Ничего не найдено.\n");
  // Plain C takes no language from LANGUAGE.
  EXPECT_TRUE(RunBinary("--help", "LC_ALL=C LANGUAGE=ru PESTREL_LOCALEDIR=" PESTREL_LOCALE_DIR)
                  .Output.starts_with("Usage: psl COMMAND"));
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
