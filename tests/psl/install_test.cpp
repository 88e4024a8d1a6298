// psl install: base files into the user's base folder, checked first, never half-written.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "tests/psl/psl_test_support.h"
#include "tools/psl/psl.h"

namespace pestrel {
namespace {

using psltest::Psl;
using psltest::ReadFile;
using psltest::WriteFile;

// Every case gets its own XDG_DATA_HOME, so no test reaches the real user's folder.
class PslInstallTest : public ::testing::Test {
 protected:
  // Saves the caller's XDG_DATA_HOME and points it at a temporary folder. TearDown puts it back,
  // so later tests in the process see the original environment.
  void SetUp() override {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // An unset variable is kept apart from an empty one, so TearDown can unset it rather than set
    // it to "".
    saved_ = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("XDG_DATA_HOME", (data_ / "").c_str(), 1);
    // The sources go in a separate temporary folder, so the data folder holds only what install
    // writes.
    source_a_ =
        psltest::PackBase(sources_, "toasts", "id=toasts\nname=Тосты\n", "За нас!\n%\nЗа вас!\n");
    source_b_ = psltest::PackBase(sources_, "games", "id=games\nname=Игры\n", "Прятки\n");
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }
  // The folder install writes to: pestrel/bases under XDG_DATA_HOME.
  std::string Folder() const { return data_ / "pestrel/bases"; }

  psltest::TTempDir data_;
  psltest::TTempDir sources_;
  std::string source_a_;
  std::string source_b_;
  std::optional<std::string> saved_;
};

// Output has one line per file, in argument order. The copy must match the source byte for byte.
TEST_F(PslInstallTest, CopiesEachBaseAndSaysWhereItWent) {
  const auto run = Psl({"install", source_a_, source_b_});
  EXPECT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Out, source_a_ + ": installed as " + Folder() + "/toasts.psl\n" + source_b_ +
                         ": installed as " + Folder() + "/games.psl\n");
  EXPECT_EQ(ReadFile(Folder() + "/toasts.psl"), ReadFile(source_a_));
  struct stat info {};
  ASSERT_EQ(::stat(Folder().c_str(), &info), 0);
  // Masking with 07777 drops the file-type bits, leaving the permissions: only the owner may enter
  // the folder.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(PslInstallTest, ADamagedFileIsRefusedWithWhatCheckSaysAndTheOthersGoIn) {
  std::string bytes = ReadFile(source_a_);
  // Flips one bit near the end of the record; the expected message shows this lands in the
  // compressed body.
  bytes[bytes.size() - 2] ^= 0x40;
  WriteFile(sources_ / "damaged.psl", bytes);
  const auto run = Psl({"install", sources_ / "damaged.psl", source_b_});
  EXPECT_EQ(run.Code, 1);
  // Matched with find, since what check reports may span more than this one line.
  EXPECT_NE(run.Err.find("psl: " + (sources_ / "damaged.psl") +
                         ": record 1 'toasts' at offset 0: "
                         "the compressed body is damaged"),
            std::string::npos)
      << run.Err;
  EXPECT_NE(run.Err.find("psl: " + (sources_ / "damaged.psl") + ": not installed\n"),
            std::string::npos);
  EXPECT_EQ(run.Out, source_b_ + ": installed as " + Folder() + "/games.psl\n");
  // The data folder holds only "pestrel": nothing stray is created beside it.
  EXPECT_EQ(data_.Entries(), (std::vector<std::string>{"pestrel"}));
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/damaged.psl"));
}

// A file of the same name stays unless --force is given; a base of the same id under
// another name is refused either way.
TEST_F(PslInstallTest, AnExistingNameIsKeptUnlessForced) {
  ASSERT_EQ(Psl({"install", source_a_}).Code, 0);
  const std::string theirs = ReadFile(Folder() + "/toasts.psl");
  // Another base under the same file name.
  WriteFile(sources_ / "toasts.psl", ReadFile(source_b_));
  const auto renamed = Psl({"install", sources_ / "toasts.psl"});
  EXPECT_EQ(renamed.Code, 0) << renamed.Err;
  // The new base goes in under a numbered name, and the existing file is left as it was.
  EXPECT_EQ(renamed.Out, (sources_ / "toasts.psl") + ": installed as " + Folder() +
                             "/toasts-2.psl (a file of its name is there already)\n");
  EXPECT_EQ(ReadFile(Folder() + "/toasts.psl"), theirs);

  // Even with --force, a base whose id is already installed (here as toasts-2.psl) under another
  // file name is refused.
  const auto same_id = Psl({"install", "--force", sources_ / "toasts.psl"});
  EXPECT_EQ(same_id.Code, 1);
  EXPECT_EQ(same_id.Err, "psl: " + (sources_ / "toasts.psl") + ": " + Folder() +
                             "/toasts-2.psl holds a base of the same id; the reader would list "
                             "only one of them (remove it, or install over it under its name "
                             "with --force)\n");
  // Removing toasts-2.psl leaves only the same-name clash, so --force now replaces toasts.psl.
  std::filesystem::remove(Folder() + "/toasts-2.psl");

  // --force after the file argument: the option's position does not matter.
  const auto forced = Psl({"install", sources_ / "toasts.psl", "--force"});
  EXPECT_EQ(forced.Code, 0) << forced.Err;
  EXPECT_EQ(forced.Out, (sources_ / "toasts.psl") + ": installed as " + Folder() +
                            "/toasts.psl (replacing the file there)\n");
  EXPECT_EQ(ReadFile(Folder() + "/toasts.psl"), ReadFile(source_b_));
}

// A folder psl may not write into: an error, and neither the base nor a temporary file
// stays there. As root every folder is writable, so the command runs as nobody then.
TEST_F(PslInstallTest, AnUnwritableFolderGetsNothing) {
  // The first install creates the base folder; removing its file leaves that folder empty for the
  // check at the end.
  ASSERT_EQ(Psl({"install", source_b_}).Code, 0);
  std::filesystem::remove(Folder() + "/games.psl");
  int code = -1;
  std::string err;
  // A non-root user loses write permission with mode 0500. The mode is put back before any
  // expectation, so a failure does not leave the folder read-only.
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(Folder().c_str(), 0500), 0);
    const auto run = Psl({"install", source_a_});
    code = run.Code;
    err = run.Err;
    ::chmod(Folder().c_str(), 0700);
  } else {
    // The sources and the folders above the base folder must be open to nobody.
    for (const std::string& path : {sources_ / "", data_ / "", data_ / "pestrel", Folder()}) {
      // Mode 0755 lets the unprivileged child reach and read the sources, while the root-owned
      // base folder stays unwritable for it.
      ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // The child drops to uid and gid 65534 and runs psl in-process, sending its stderr back
    // through the pipe.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      // The group must be dropped before the user: once setuid gives up root, setgid is no longer
      // permitted. Exit codes 99 and 98 set setup failures apart from psl's own status.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
      std::ostringstream out;
      std::ostringstream errors;
      const int status = RunPsl({"install", source_a_}, out, errors);
      const std::string text = errors.str();
      if (::write(pipe_fds[1], text.data(), text.size()) < 0) ::_exit(98);
      ::_exit(status);
    }
    ::close(pipe_fds[1]);
    char buffer[4096];
    // Reads until end of file. That arrives only once the child exits, because the parent has
    // already closed its own write end.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
      err.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to compare, so the test stops here.
    ASSERT_TRUE(WIFEXITED(status));
    code = WEXITSTATUS(status);
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err, "psl: " + Folder() + "/toasts.psl: cannot create a temporary file beside it: " +
                     "Permission denied; nothing was installed\n");
  // No temporary file stays in the folder after the refusal.
  EXPECT_TRUE(std::filesystem::is_empty(Folder()));
}

}  // namespace
}  // namespace pestrel
