// psl web: the static site with the bases to publish, from a web reader's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/psl/psl_test_support.h"

namespace pestrel {
namespace {

using psltest::Psl;
using psltest::ReadFile;
using psltest::WriteFile;

// A web reader's folder as the build stages it: the page, the module, a script in a
// subfolder and the service worker; no bases and no list yet.
class PslWebTest : public ::testing::Test {
 protected:
  // Builds the reader folder as the build stages it, then packs two bases into sources_. The
  // module's bytes are given with an explicit length of 8 because they start with a NUL, at which
  // a plain C-string constructor would stop.
  void SetUp() override {
    std::filesystem::create_directories(app_ / "js");
    WriteFile(app_ / "index.html", "<!doctype html><title>Пестрел</title>");
    WriteFile(app_ / "pestrel_core.wasm", std::string("\0asm\1\0\0\0", 8));
    WriteFile(app_ / "js/main.js", "import './core.js';\n");
    WriteFile(app_ / "sw.js", "importScripts('site.js');\n");
    // "%" on its own line separates records, so toasts holds two, which the "В базе 2" check below
    // relies on.
    toasts_ = psltest::PackBase(sources_, "toasts", "id=toasts\nname=Тосты\ndescr=Для стола.\n",
                                "За нас!\n%\nЗа вас!\n");
    games_ = psltest::PackBase(sources_, "games", "id=games\nname=Игры\n", "Прятки\n");
  }
  // A path inside the output folder; with no argument it is site.js, the list the reader loads.
  std::string Site(const std::string& name = "site.js") const { return out_ / name; }

  psltest::TTempDir app_;
  psltest::TTempDir sources_;
  psltest::TTempDir out_;
  std::string toasts_;
  std::string games_;
};

TEST_F(PslWebTest, WritesTheReaderTheBasesAndTheirListInTheOrderGiven) {
  // Bases are passed games first. The output count is 7 files: four reader files, two bases and
  // site.js.
  const auto run = Psl({"web", out_ / "", "--app", app_ / "", games_, toasts_});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Out, out_ / "" + ": 2 bases, 7 files\n");
  EXPECT_EQ(ReadFile(Site("js/main.js")), ReadFile(app_ / "js/main.js"));
  EXPECT_EQ(ReadFile(Site("pestrel_core.wasm")), ReadFile(app_ / "pestrel_core.wasm"));
  EXPECT_EQ(ReadFile(Site("bases/toasts.psl")), ReadFile(toasts_));
  const std::string list = ReadFile(Site());
  EXPECT_NE(list.find("\"bases\": [\n    \"games.psl\",\n    \"toasts.psl\"\n  ]"),
            std::string::npos)
      << list;
  // The list the reader shows for them, made by the core.
  EXPECT_NE(list.find("{\"name\": \"Игры\""), std::string::npos) << list;
  EXPECT_LT(list.find("\"Игры\""), list.find("\"Тосты\""));
  EXPECT_NE(list.find("\"info\": \"Для стола.\\u000aВ базе 2 записей"), std::string::npos) << list;
  // The list names reader files by their path in the folder, bases under bases/, and the list
  // itself is not expected among them.
  for (const char* file : {"index.html", "js/main.js", "sw.js", "bases/toasts.psl"}) {
    EXPECT_NE(list.find(std::string("\"") + file + "\""), std::string::npos) << file;
  }
}

TEST_F(PslWebTest, TheVersionChangesWithAnyFileAndOnlyThen) {
  const auto version = [this] {
    const std::string list = ReadFile(Site());
    // 12 is the length of `"version": "`, so the next 16 characters are the version value.
    const size_t at = list.find("\"version\": \"") + 12;
    return list.substr(at, 16);
  };
  ASSERT_EQ(Psl({"web", out_ / "", "--app", app_ / "", toasts_}).Code, 0);
  const std::string first = version();
  ASSERT_EQ(Psl({"web", out_ / "", "--app", app_ / "", toasts_}).Code, 0);
  EXPECT_EQ(version(), first);
  // Only one reader file changes between the second and third runs, and the bases stay the same.
  WriteFile(app_ / "js/main.js", "import './core.js'; // new\n");
  ASSERT_EQ(Psl({"web", out_ / "", "--app", app_ / "", toasts_}).Code, 0);
  EXPECT_NE(version(), first);
}

TEST_F(PslWebTest, WithoutBasesTheFolderOwnBasesArePublishedAgain) {
  ASSERT_EQ(Psl({"web", out_ / "", "--app", app_ / "", toasts_, games_}).Code, 0);
  psltest::TTempDir again;
  // Called with no bases and the first output as --app, so the only bases available are those
  // already in its bases folder.
  const auto run = Psl({"web", again / "", "--app", out_ / ""});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(ReadFile(again / "bases/games.psl"), ReadFile(games_));
  // The republished list matches byte for byte, so bases keep the order and version they had.
  EXPECT_EQ(ReadFile(again / "site.js"), ReadFile(Site()));
}

TEST_F(PslWebTest, ADamagedBaseIsRefusedAndNothingIsWritten) {
  std::string bytes = ReadFile(games_);
  // Cutting 3 bytes from the end is enough to make the record fail its check.
  bytes.resize(bytes.size() - 3);
  WriteFile(games_, bytes);
  const auto run = Psl({"web", out_ / "site", "--app", app_ / "", toasts_, games_});
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Err, "psl: " + games_ + ": the record is damaged\n");
  // The check fails before anything is written, so the output folder is never created.
  EXPECT_FALSE(std::filesystem::exists(out_ / "site"));
}

TEST_F(PslWebTest, AFolderWithoutTheReaderIsRefused) {
  psltest::TTempDir empty;
  const auto run = Psl({"web", out_ / "site", "--app", empty / "", toasts_});
  EXPECT_EQ(run.Code, 1);
  EXPECT_NE(run.Err.find("no web reader found in"), std::string::npos) << run.Err;
}

}  // namespace
}  // namespace pestrel
