// psl fortune: a random item of the bases on the terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bases/record.h"
#include "tests/psl/psl_test_support.h"

namespace pestrel {
namespace {

using psltest::Psl;
using psltest::ToCp1251;
using psltest::WriteFile;

// The items printed, split at the "%" lines.
std::vector<std::string> Fortunes(const std::string& out) {
  std::vector<std::string> texts;
  std::string text;
  size_t from = 0;
  while (from < out.size()) {
    size_t end = out.find('\n', from);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(from, end - from);
    if (line == "%") {
      texts.push_back(text);
      text.clear();
    } else {
      text += (text.empty() ? "" : "\n") + line;
    }
    from = end + 1;
  }
  texts.push_back(text);
  return texts;
}

// Sets an environment variable for the life of the object.
class TEnvironment {
 public:
  TEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~TEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  TEnvironment(const TEnvironment&) = delete;
  TEnvironment& operator=(const TEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class PslFortuneTest : public ::testing::Test {
 protected:
  std::string Pack(const std::string& name, const std::string& header, const std::string& items) {
    return psltest::PackBase(dir_, name, header, items);
  }
  // A base file written directly, for bodies that pack would not make (empty items).
  std::string Record(const std::string& name, const std::string& header_utf8,
                     const std::string& body_utf8) {
    const std::string path = dir_ / (name + ".psl");
    WriteFile(path, BuildRecord(ToCp1251(header_utf8), ToCp1251(body_utf8)));
    return path;
  }
  psltest::TTempDir dir_;
};

TEST_F(PslFortuneTest, EveryItemIsEquallyLikelyWhateverTheSizeOfItsBase) {
  const std::string small = Pack("small", "id=small\nname=S\n", "s0\n%\ns1\n");
  const std::string large =
      Pack("large", "id=large\nname=L\n", "l0\n%\nl1\n%\nl2\n%\nl3\n%\nl4\n%\nl5\n");
  std::map<std::string, int> counts;
  constexpr int kDraws = 4000;
  for (int seed = 0; seed < kDraws; ++seed) {
    const auto run = Psl({"fortune", small, large, "--seed", std::to_string(seed)});
    ASSERT_EQ(run.Code, 0) << run.Err;
    ++counts[run.Out];
  }
  ASSERT_EQ(counts.size(), 8u);
  double chi_square = 0;
  constexpr double kExpected = kDraws / 8.0;
  for (const auto& [text, count] : counts) {
    chi_square += (count - kExpected) * (count - kExpected) / kExpected;
  }
  // Seven degrees of freedom: a uniform choice goes above 24.32 once in a thousand runs.
  // A choice of the base first would give each of the small base's two items a quarter.
  EXPECT_LT(chi_square, 24.32);
  // The same seed, the same item.
  EXPECT_EQ(Psl({"fortune", small, large, "--seed", "17"}).Out,
            Psl({"fortune", small, large, "--seed=17"}).Out);
}

// Printed as the reader shows it: the copy text of its page, with or without the filter.
TEST_F(PslFortuneTest, PrintsTheTextOfThePageAndMasksAsTheFilterDoes) {
  const std::string plain =
      Pack("plain", "id=plain\nname=P\noptions=obscene\n", "Вот сука, а не <комар>!\nВторая\n");
  const std::string verses =
      Pack("verses", "id=verses\nname=V\noptions=header\n", "Сука-зима\nМетёт &quot;снег&quot;\n");
  const std::string html =
      Pack("html", "id=html\nname=H\noptions=html\n", "<p>Вот <b>сука</b>&nbsp;такая</p><br>\n");
  for (const std::string& base : {plain, verses, html}) {
    for (const bool mask : {false, true}) {
      std::vector<std::string> fortune = {"fortune", base, "--seed", "1"};
      std::vector<std::string> show = {"show", base, "0", "--text"};
      if (mask) {
        fortune.push_back("--mask");
        show.push_back("--mask");
      }
      const auto printed = Psl(fortune);
      EXPECT_EQ(printed.Code, 0) << printed.Err;
      EXPECT_EQ(printed.Out, Psl(show).Out) << base << (mask ? " masked" : "");
      EXPECT_EQ(printed.Out.find("ука") == std::string::npos, mask) << printed.Out;
    }
  }
  EXPECT_EQ(Psl({"fortune", plain}).Out, "Вот сука, а не <комар>!\nВторая\n");
  EXPECT_EQ(Psl({"fortune", verses, "--mask"}).Out, "С*ка-зима\nМетёт \"снег\"\n");
}

TEST_F(PslFortuneTest, SeveralItemsAreDifferentAndEmptyOnesArePassedOver) {
  // Two empty items, a text in two places, and one that shows nothing.
  const std::string base = Record("mixed", "id=mixed\r\nname=M\r\n",
                                  "\r\nодин\r\nдва\r\n\r\nтри\r\nодин\r\n<b>\r\nчетыре\r\n");
  const std::set<std::string> all = {"один", "два", "три", "<b>", "четыре"};
  for (int seed = 0; seed < 30; ++seed) {
    const auto three = Psl({"fortune", base, "-n", "3", "--seed", std::to_string(seed)});
    ASSERT_EQ(three.Code, 0) << three.Err;
    const std::vector<std::string> texts = Fortunes(three.Out);
    EXPECT_EQ(texts.size(), 3u) << three.Out;
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), 3u) << three.Out;
    for (const std::string& text : texts) EXPECT_TRUE(all.contains(text)) << text;

    // More than there are: each once.
    const auto every = Psl({"fortune", base, "-n", "50", "--seed", std::to_string(seed)});
    ASSERT_EQ(every.Code, 0) << every.Err;
    const std::vector<std::string> each = Fortunes(every.Out);
    EXPECT_EQ(each.size(), all.size()) << every.Out;
    EXPECT_EQ(std::set<std::string>(each.begin(), each.end()), all);
  }
}

TEST_F(PslFortuneTest, BaseOptionKeepsToOneBase) {
  const std::string two = dir_ / "two.psl";
  const std::string first = Pack("first", "id=first\nname=F\n", "f0\n%\nf1\n");
  const std::string second = Pack("second", "id=second\nname=S\n", "s0\n%\ns1\n%\ns2\n");
  // Both records in one file, as an executable carries them.
  WriteFile(two, psltest::ReadFile(first) + psltest::ReadFile(second));
  std::set<std::string> seen;
  for (int seed = 0; seed < 60; ++seed) {
    const auto run = Psl({"fortune", two, "--base", "second", "--seed", std::to_string(seed)});
    ASSERT_EQ(run.Code, 0) << run.Err;
    seen.insert(run.Out);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"s0\n", "s1\n", "s2\n"}));
}

TEST_F(PslFortuneTest, RefusesBadArguments) {
  const std::string base = Pack("jokes", "id=jokes\nname=J\n", "a\n%\nb\n");
  const std::string blank = Record("blank", "id=blank\r\n", "\r\n\r\n");
  WriteFile(dir_ / "text.psl", "not a base");
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Row> rows = {
      {"no_items", {"fortune", "-n", "0", base}, "psl: -n must be at least 1\n"},
      {"count_not_a_number",
       {"fortune", "-n", "x", base},
       "psl: -n must be a whole number from 0 to 4294967295, not 'x'\n"},
      {"negative_seed",
       {"fortune", "--seed", "-1", base},
       "psl: --seed must be a whole number from 0 to 4294967295, not '-1'\n"},
      {"seed_too_large",
       {"fortune", "--seed", "4294967296", base},
       "psl: --seed must be a whole number from 0 to 4294967295, not '4294967296'\n"},
      {"unknown_base",
       {"fortune", base, "--base", "toasts"},
       "psl: no base with id 'toasts' (ids: jokes)\n"},
      {"not_a_base",
       {"fortune", dir_ / "text.psl"},
       "psl: " + dir_ / "text.psl" + ": no base record (psl check tells why)\n"},
      {"only_empty_items", {"fortune", blank}, "psl: the bases hold no item with text\n"},
      {"unknown_option", {"fortune", base, "--all"}, "psl: unknown option --all\n"},
  };
  for (const auto& row : rows) {
    const auto run = Psl(row.args);
    EXPECT_EQ(run.Code, 1) << row.name;
    EXPECT_EQ(run.Err, row.err) << row.name;
    EXPECT_EQ(run.Out, "") << row.name;
  }
}

// Without files: the user's base folder, then the system's; an id found again later is left
// out, and relative folders are not looked at.
TEST_F(PslFortuneTest, WithoutFilesTakesTheBasesTheReaderLists) {
  namespace fs = std::filesystem;
  for (const char* folder : {"home/pestrel/bases", "one/pestrel/bases", "two/pestrel/bases"}) {
    fs::create_directories(dir_ / folder);
  }
  psltest::PackBase(dir_, "home/pestrel/bases/mine", "id=mine\nname=M\n", "мой\n");
  psltest::PackBase(dir_, "one/pestrel/bases/again", "id=mine\nname=M\n", "чужой\n");
  psltest::PackBase(dir_, "one/pestrel/bases/toasts", "id=toasts\nname=T\n", "тост\n");
  psltest::PackBase(dir_, "two/pestrel/bases/B", "id=games\nname=G\n", "игра\n");
  const TEnvironment home("XDG_DATA_HOME", dir_ / "home");
  const TEnvironment dirs("XDG_DATA_DIRS", dir_ / "one" + ":one:" + dir_ / "two");
  const auto run = Psl({"fortune", "-n", "9", "--seed", "4"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const std::vector<std::string> texts = Fortunes(run.Out);
  EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()),
            (std::set<std::string>{"мой", "тост", "игра"}));

  const TEnvironment nowhere("XDG_DATA_HOME", dir_ / "nowhere");
  const TEnvironment nowhere_either("XDG_DATA_DIRS", dir_ / "nowhere");
  const auto none = Psl({"fortune"});
  EXPECT_EQ(none.Code, 1);
  EXPECT_EQ(none.Err, "psl: no bases found (name base files, or install some: see psl(1))\n");
}

}  // namespace
}  // namespace pestrel
