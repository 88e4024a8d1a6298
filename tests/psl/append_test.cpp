// psl append: records after a real executable's image.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "bases/body.h"
#include "bases/catalogue.h"
#include "bases/record.h"
#include "tests/bases/fixtures.h"
#include "tests/psl/psl_test_support.h"
#include "text/cp1251.h"

namespace pestrel {
namespace {

using psltest::Psl;
using psltest::ReadFile;
using psltest::ToCp1251;
using psltest::WriteFile;

// Returns the permission bits, including setuid, setgid and sticky (mask 07777), or 0 when stat
// fails, so a missing file never matches a real mode.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Each test gets its own copy of the fixture program in a fresh temporary folder, and records psl
// appends are expected to start at image_end_.
class PslAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(PSL_FIXTURE_PROGRAM, program_);
    original_ = ReadFile(program_);
    // Measured on the untouched copy, before any append, so later checks compare against the image
    // alone.
    image_end_ = ImageEnd(program_);
    ASSERT_GT(image_end_, 0);
  }

  // Writes a source with a header block, a blank line and then the items, and packs it into id.psl
  // with psl pack. In the first test "раз\n%\nдва\n" is listed with 2 items, so a "%" line
  // separates them.
  std::string Pack(const std::string& id, const std::string& items) {
    WriteFile(dir_ / (id + ".txt"),
              "id=" + id + "\nname=База " + id + "\ndate=01.01.2009\n\n" + items);
    const auto run = Psl({"pack", dir_ / (id + ".txt"), "-o", dir_ / (id + ".psl")});
    EXPECT_EQ(run.Code, 0) << run.Err;
    return dir_ / (id + ".psl");
  }

  // Runs through the shell with the path single-quoted. A program killed by a signal gives -1,
  // which never equals the expected exit code.
  static int RunProgram(const std::string& path) {
    const int status = std::system(("'" + path + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  psltest::TTempDir dir_;
  std::string program_ = dir_ / "program";
  std::string original_;
  // Stays -1 until SetUp sets it. SetUp asserts a positive value, so every test body can cast it
  // to size_t.
  int32_t image_end_ = -1;
};

TEST_F(PslAppendTest, ProgramStillRunsAndCarriesTheBasesInOrder) {
  const std::string alpha = Pack("alpha", "раз\n%\nдва\n");
  const std::string beta = Pack("beta", "три\n");
  const unsigned mode = ModeOf(program_);

  const auto run = Psl({"append", program_, alpha, beta});
  ASSERT_EQ(run.Code, 0) << run.Err;
  // Exit code 7, with the mode unchanged, shows the image still runs after the records were added.
  EXPECT_EQ(RunProgram(program_), 7);
  EXPECT_EQ(ModeOf(program_), mode);
  const std::string bytes = ReadFile(program_);
  EXPECT_EQ(bytes.substr(0, static_cast<size_t>(image_end_)),
            original_.substr(0, static_cast<size_t>(image_end_)));
  const std::string alpha_record = ReadFile(alpha);
  // The first record starts exactly where the image ends, with nothing between them.
  EXPECT_EQ(bytes.substr(static_cast<size_t>(image_end_), alpha_record.size()), alpha_record);

  const auto list = Psl({"list", program_});
  ASSERT_EQ(list.Code, 0) << list.Err;
  const auto sizes = [](const std::string& path) {
    const TRecordFixedPart part = psltest::FixedPartAt(ReadFile(path));
    return std::to_string(part.RecordSize) + "\t" + std::to_string(part.HeaderSize) + "\t" +
           std::to_string(part.BodySize);
  };
  // One line per record: offset, record, header and body sizes, id, name, item count and an empty
  // last field. Records sit back to back, so beta's offset is image_end_ plus alpha's size: for
  // example 10000 + 300 = 10300.
  EXPECT_EQ(list.Out, std::to_string(image_end_) + "\t" + sizes(alpha) +
                          "\talpha\tБаза alpha\t2\t\n" +
                          std::to_string(image_end_ + static_cast<int64_t>(alpha_record.size())) +
                          "\t" + sizes(beta) + "\tbeta\tБаза beta\t1\t\n");

  // The reader finds them the way it will at start-up. These bases are far smaller than
  // the 2 KiB the reader wants after an image, so this also shows the padding at work.
  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(program_, catalogue));
  EXPECT_TRUE(catalogue.EmbeddedMode);
  ASSERT_EQ(catalogue.Bases.size(), 2u);
  EXPECT_EQ(catalogue.Bases[0].Id, "alpha");
  EXPECT_EQ(catalogue.Bases[0].RecordOffset, image_end_);
  EXPECT_EQ(catalogue.Bases[1].Id, "beta");
  std::string body;
  // Index 1 is beta. The stored body is CP1251 with CRLF line ends, and psl cat turns it back into
  // UTF-8 with LF.
  ASSERT_TRUE(LoadBaseBody(catalogue, 1, body));
  EXPECT_EQ(body, ToCp1251("три\r\n"));

  EXPECT_EQ(Psl({"cat", program_, "--id", "beta"}).Out, "три\n");
  EXPECT_EQ(Psl({"check", program_}).Code, 0);
}

TEST_F(PslAppendTest, AppendingAgainReplacesTheRecords) {
  // A second append with only gamma must drop alpha and beta, not add to them. That is why gamma's
  // record starts at image_end_ again.
  ASSERT_EQ(Psl({"append", program_, Pack("alpha", "a\n"), Pack("beta", "b\n")}).Code, 0);
  const auto run = Psl({"append", program_, Pack("gamma", "c\n")});
  ASSERT_EQ(run.Code, 0) << run.Err;

  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(program_, catalogue));
  ASSERT_EQ(catalogue.Bases.size(), 1u);
  EXPECT_EQ(catalogue.Bases[0].Id, "gamma");
  EXPECT_EQ(catalogue.Bases[0].RecordOffset, image_end_);
  // Checked through psl's own JSON listing as well as through FindBases.
  EXPECT_EQ(Psl({"list", "--json", program_}).Out.find("alpha"), std::string::npos);
  EXPECT_EQ(RunProgram(program_), 7);
}

TEST_F(PslAppendTest, RefusesAFileWithoutAnExecutableImage) {
  const std::string text = dir_ / "notes.txt";
  WriteFile(text, std::string(5000, 'x'));
  const auto run = Psl({"append", text, Pack("alpha", "a\n")});
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Err, "psl: " + text + ": not an executable (cannot tell where its image ends)\n");
  // A refused file stays byte for byte as it was.
  EXPECT_EQ(ReadFile(text), std::string(5000, 'x'));
}

TEST_F(PslAppendTest, RefusesADamagedBaseAndLeavesTheProgramAlone) {
  const std::string good = Pack("alpha", "a\n");
  const std::string bad = dir_ / "bad.psl";
  // The header claims two items but the body holds one. psl must check every base before it writes
  // anything, so the program matches the copy made in SetUp. dir_ also holds no file beyond these
  // four.
  WriteFile(bad, BuildRecord("id=bad\r\nCount=2\r\n", "only one\r\n"));
  const auto run = Psl({"append", program_, good, bad});
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Err, "psl: " + bad +
                         ": record 1 'bad' at offset 0: Count says 2, but the body holds 1 "
                         "items (psl check lists all)\n");
  EXPECT_EQ(ReadFile(program_), original_);
  EXPECT_EQ(dir_.Entries(),
            (std::vector<std::string>{"alpha.psl", "alpha.txt", "bad.psl", "program"}));
}

// The file's bytes and modification time, to show it was not touched.
struct TFileState {
  std::string Bytes;
  int64_t ModifiedNs = 0;
  bool operator==(const TFileState&) const = default;
};

// The stat result is not checked, so a failed stat gives time 0. Seconds and nanoseconds are
// folded into one count, so a rewrite within the same second still shows.
TFileState StateOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return {ReadFile(path),
          static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// An ELF or PE image whose sections claim bytes far past the end of the file: padding the
// file out to that claim wrote up to 2 GB of zeros.
TEST_F(PslAppendTest, RefusesAnImageClaimingToEndPastTheFile) {
  std::string elf = original_;
  Elf64_Ehdr eh;
  std::memcpy(&eh, elf.data(), sizeof eh);
  Elf64_Shdr sh;
  // Adding one entry size to e_shoff skips section header 0, the null entry. SHT_PROGBITS makes
  // the section count as file bytes, so its claimed end is the new offset plus its size.
  const size_t at = eh.e_shoff + eh.e_shentsize;  // the first real section
  std::memcpy(&sh, elf.data() + at, sizeof sh);
  sh.sh_type = SHT_PROGBITS;
  sh.sh_offset = 0x70000000;
  std::memcpy(elf.data() + at, &sh, sizeof sh);
  struct Row {
    const char* name;
    std::string bytes;
    int64_t claimed_end;
  };
  const std::vector<Row> rows = {
      {"elf", elf, 0x70000000 + static_cast<int64_t>(sh.sh_size)},
      {"pe", testing::MakePe({{1024, 512}, {0x70000000, 0x1000}}, 512, 2048, testing::kPe32Plus),
       0x70001000},
  };
  const std::string base = Pack("alpha", "a\n");
  for (const Row& row : rows) {
    const std::string target = dir_ / row.name;
    WriteFile(target, row.bytes);
    // ImageEnd itself must report the far claim. The test then shows psl refuses rather than
    // padding up to it, and leaves both bytes and modification time as they were.
    ASSERT_EQ(ImageEnd(target), row.claimed_end) << row.name;
    const TFileState before = StateOf(target);
    const auto run = Psl({"append", target, base});
    EXPECT_EQ(run.Code, 1) << row.name;
    EXPECT_EQ(run.Err, "psl: " + target + ": its executable image claims to end at offset " +
                           std::to_string(row.claimed_end) + ", past the end of the file (" +
                           std::to_string(row.bytes.size()) + " bytes)\n")
        << row.name;
    EXPECT_TRUE(StateOf(target) == before) << row.name;
  }
}

// Bytes after the image that psl did not put there (the symbol table of an unstripped
// Windows program follows its last section) are not cut away unasked.
TEST_F(PslAppendTest, KeepsBytesAfterTheImageThatAreNotRecordsUnlessForced) {
  const std::string alpha = Pack("alpha", "a\n");
  const std::string record = ReadFile(alpha);
  const std::string symbols = "\x01\x02symbol table of 40 bytes............";
  struct Row {
    const char* name;
    std::string tail;  // after the image
    int64_t foreign_from;
  };
  // foreign_from is where the non-record bytes start within the tail. The error reports tail size
  // minus foreign_from as the count, at image_end_ plus foreign_from. Zero padding before symbols
  // still counts from 0. A record one byte short is foreign too, so nothing of it is kept.
  const std::vector<Row> rows = {
      {"symbol_table", symbols, 0},
      {"symbols_after_padding", std::string(100, '\0') + symbols, 0},
      {"symbols_after_records", record + symbols, static_cast<int64_t>(record.size())},
      {"damaged_record", record.substr(0, record.size() - 1), 0},
  };
  for (const Row& row : rows) {
    WriteFile(program_, original_ + row.tail);
    const TFileState before = StateOf(program_);
    const auto run = Psl({"append", program_, alpha});
    EXPECT_EQ(run.Code, 1) << row.name;
    EXPECT_EQ(run.Err,
              "psl: " + program_ + ": " +
                  std::to_string(static_cast<int64_t>(row.tail.size()) - row.foreign_from) +
                  " bytes from offset " + std::to_string(image_end_ + row.foreign_from) +
                  " after its executable image are not base records; appending would "
                  "remove them (--force to remove them anyway)\n")
        << row.name;
    EXPECT_TRUE(StateOf(program_) == before) << row.name;

    // With --force the whole tail is replaced and alpha's record starts at image_end_.
    const auto forced = Psl({"append", "--force", program_, alpha});
    ASSERT_EQ(forced.Code, 0) << row.name << ": " << forced.Err;
    EXPECT_EQ(ReadFile(program_).substr(static_cast<size_t>(image_end_), record.size()), record)
        << row.name;
  }
  // Records and zero padding, as psl leaves them, are replaced without asking.
  ASSERT_EQ(Psl({"append", program_, alpha}).Code, 0);
}

// Installers link programs into place: the file the link points to gets the records, and the
// link stays a link.
TEST_F(PslAppendTest, ThroughASymbolicLinkReplacesTheFileItPointsTo) {
  const std::string link = dir_ / "link";
  // append is given the link, while FindBases reads program_ directly. lstat confirms the link was
  // not replaced by a plain file.
  ASSERT_EQ(::symlink(program_.c_str(), link.c_str()), 0);
  ASSERT_EQ(Psl({"append", link, Pack("alpha", "a\n")}).Code, 0);
  struct stat info {};
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(program_, catalogue));
  EXPECT_EQ(catalogue.Bases.at(0).Id, "alpha");
}

}  // namespace
}  // namespace pestrel
