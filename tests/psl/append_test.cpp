// psl append: records after a real executable's image.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "bases/body.h"
#include "bases/catalogue.h"
#include "bases/cp1251.h"
#include "bases/record.h"
#include "tests/psl/psl_test_support.h"

namespace pestrel {
namespace {

using psltest::Psl;
using psltest::ReadFile;
using psltest::ToCp1251;
using psltest::WriteFile;

unsigned ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class PslAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(PSL_FIXTURE_PROGRAM, program_);
    original_ = ReadFile(program_);
    image_end_ = ImageEnd(program_);
    ASSERT_GT(image_end_, 0);
  }

  std::string Pack(const std::string& id, const std::string& items) {
    WriteFile(dir_ / (id + ".txt"),
              "id=" + id + "\nname=База " + id + "\ndate=01.01.2009\n\n" + items);
    const auto run = Psl({"pack", dir_ / (id + ".txt"), "-o", dir_ / (id + ".psl")});
    EXPECT_EQ(run.Code, 0) << run.Err;
    return dir_ / (id + ".psl");
  }

  static int RunProgram(const std::string& path) {
    const int status = std::system(("'" + path + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  psltest::TTempDir dir_;
  std::string program_ = dir_ / "program";
  std::string original_;
  int32_t image_end_ = -1;
};

TEST_F(PslAppendTest, ProgramStillRunsAndCarriesTheBasesInOrder) {
  const std::string alpha = Pack("alpha", "раз\n%\nдва\n");
  const std::string beta = Pack("beta", "три\n");
  const unsigned mode = ModeOf(program_);

  const auto run = Psl({"append", program_, alpha, beta});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(RunProgram(program_), 7);
  EXPECT_EQ(ModeOf(program_), mode);
  const std::string bytes = ReadFile(program_);
  EXPECT_EQ(bytes.substr(0, static_cast<size_t>(image_end_)),
            original_.substr(0, static_cast<size_t>(image_end_)));
  const std::string alpha_record = ReadFile(alpha);
  EXPECT_EQ(bytes.substr(static_cast<size_t>(image_end_), alpha_record.size()), alpha_record);

  const auto list = Psl({"list", program_});
  ASSERT_EQ(list.Code, 0) << list.Err;
  const auto sizes = [](const std::string& path) {
    const TRecordFixedPart part = psltest::FixedPartAt(ReadFile(path));
    return std::to_string(part.RecordSize) + "\t" + std::to_string(part.HeaderSize) + "\t" +
           std::to_string(part.BodySize);
  };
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
  ASSERT_TRUE(LoadBaseBody(catalogue, 1, body));
  EXPECT_EQ(body, ToCp1251("три\r\n"));

  EXPECT_EQ(Psl({"cat", program_, "--id", "beta"}).Out, "три\n");
  EXPECT_EQ(Psl({"check", program_}).Code, 0);
}

TEST_F(PslAppendTest, AppendingAgainReplacesTheRecords) {
  ASSERT_EQ(Psl({"append", program_, Pack("alpha", "a\n"), Pack("beta", "b\n")}).Code, 0);
  const auto run = Psl({"append", program_, Pack("gamma", "c\n")});
  ASSERT_EQ(run.Code, 0) << run.Err;

  TCatalogue catalogue;
  ASSERT_TRUE(FindBases(program_, catalogue));
  ASSERT_EQ(catalogue.Bases.size(), 1u);
  EXPECT_EQ(catalogue.Bases[0].Id, "gamma");
  EXPECT_EQ(catalogue.Bases[0].RecordOffset, image_end_);
  EXPECT_EQ(Psl({"list", "--json", program_}).Out.find("alpha"), std::string::npos);
  EXPECT_EQ(RunProgram(program_), 7);
}

TEST_F(PslAppendTest, RefusesAFileWithoutAnExecutableImage) {
  const std::string text = dir_ / "notes.txt";
  WriteFile(text, std::string(5000, 'x'));
  const auto run = Psl({"append", text, Pack("alpha", "a\n")});
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Err, "psl: " + text + ": not an executable (cannot tell where its image ends)\n");
  EXPECT_EQ(ReadFile(text), std::string(5000, 'x'));
}

TEST_F(PslAppendTest, RefusesADamagedBaseAndLeavesTheProgramAlone) {
  const std::string good = Pack("alpha", "a\n");
  const std::string bad = dir_ / "bad.psl";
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

}  // namespace
}  // namespace pestrel
