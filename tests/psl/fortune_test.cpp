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

using psltest::TEnvironment;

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

// Printed as the reader shows it: the copy text of its page. Obscene words are masked in a
// base marked obscene unless --no-mask, and in every base with --mask.
TEST_F(PslFortuneTest, PrintsTheTextOfThePageMaskedWhereTheBaseIsObscene) {
  const std::string plain =
      Pack("plain", "id=plain\nname=P\noptions=obscene\n", "Вот сука, а не <комар>!\nВторая\n");
  const std::string verses = Pack("verses", "id=verses\nname=V\noptions=header obscene\n",
                                  "Сука-зима\nМетёт &quot;снег&quot;\n");
  const std::string html = Pack("html", "id=html\nname=H\noptions=html obscene\n",
                                "<p>Вот <b>сука</b>&nbsp;такая</p><br>\n");
  const std::string clean = Pack("clean", "id=clean\nname=C\n", "Сука-зима\n");
  struct Row {
    const char* Name;
    std::string Base;
    std::vector<std::string> Options;
    bool Masked;
  };
  const std::vector<Row> rows = {
      {"plain base marked obscene", plain, {}, true},
      {"header base marked obscene", verses, {}, true},
      {"html base marked obscene", html, {}, true},
      {"base not marked obscene", clean, {}, false},
      {"no-mask", plain, {"--no-mask"}, false},
      {"no-mask in an html base", html, {"--no-mask"}, false},
      {"mask in a base not marked obscene", clean, {"--mask"}, true},
      {"mask in a base marked obscene", verses, {"--mask"}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    std::vector<std::string> fortune = {"fortune", row.Base, "--seed", "1"};
    fortune.insert(fortune.end(), row.Options.begin(), row.Options.end());
    std::vector<std::string> show = {"show", row.Base, "0", "--text"};
    if (row.Masked) show.push_back("--mask");
    const auto printed = Psl(fortune);
    EXPECT_EQ(printed.Code, 0) << printed.Err;
    EXPECT_EQ(printed.Out, Psl(show).Out);
    EXPECT_EQ(printed.Out.find("ука") == std::string::npos, row.Masked) << printed.Out;
  }
  EXPECT_EQ(Psl({"fortune", plain}).Out, "Вот с*ка, а не <комар>!\nВторая\n");
  EXPECT_EQ(Psl({"fortune", plain, "--no-mask"}).Out, "Вот сука, а не <комар>!\nВторая\n");
  EXPECT_EQ(Psl({"fortune", verses}).Out, "С*ка-зима\nМетёт \"снег\"\n");
}

// A line of only blanks (a blank between two line breaks of the page) is not printed; an
// empty line, which parts stanzas, is.
TEST_F(PslFortuneTest, DropsLinesHoldingOnlyBlanks) {
  const std::string text = Record("text", "id=text\r\nname=T\r\n", "раз| |два||три\r\n");
  const std::string html = Record("html", "id=html\r\nname=H\r\noptions=html\r\n",
                                  "<h3>Заголовок</h3> <p>Абзац</p> <br>&nbsp;<br>Конец\r\n");
  EXPECT_EQ(Psl({"show", text, "0", "--text"}).Out, "раз\n \nдва\n\nтри\n");
  EXPECT_EQ(Psl({"fortune", text}).Out, "раз\nдва\n\nтри\n");
  EXPECT_EQ(Psl({"fortune", html}).Out, "Заголовок\nАбзац \nКонец\n");
}

// Every option fortune(6) users reach for, each on bases where its effect shows in one
// output: the length of an item is that of the text printed, in characters.
TEST_F(PslFortuneTest, EachOptionAsFortuneHasIt) {
  std::string short_item;  // 160 Cyrillic letters: 320 bytes, short by default
  std::string long_item;   // 161 letters
  for (int i = 0; i < 160; ++i) short_item += "к";
  long_item = short_item + "д";
  const std::string edge =
      Pack("edge", "id=edge\nname=Граница\n", short_item + "\n%\n" + long_item + "\n");
  const std::string jokes =
      Pack("jokes", "id=jokes\nname=Шутки\n", "Вот шутка.\n%\nДругая\nшутка.\n%\nТретья.\n");
  const std::string toasts =
      Pack("toasts", "id=toasts\nname=Тосты\noptions=obscene\n", "Тост: вот сука!\n%\nЗа нас!\n");
  const std::string single = Pack("single", "id=single\nname=Одна\n", "Одна запись.\n");
  struct Row {
    const char* Name;
    std::vector<std::string> Args;  // after "fortune"
    int Code;
    std::string Out;
    std::string Err;
  };
  const std::vector<Row> rows = {
      {"-s: at most 160 characters by default", {edge, "-s"}, 0, short_item + "\n", ""},
      {"-l: more than 160 characters by default", {edge, "-l"}, 0, long_item + "\n", ""},
      {"-n moves the limit for -s",
       {edge, "-s", "-n", "159"},
       1,
       "",
       "psl: the bases hold no item of at most 159 characters\n"},
      {"-n moves the limit for -l",
       {edge, "-l", "-n", "161"},
       1,
       "",
       "psl: the bases hold no item of more than 161 characters\n"},
      {"-n counts characters, not bytes", {edge, "-l", "-n", "160"}, 0, long_item + "\n", ""},
      {"-n alone chooses among all", {single, "-n", "2"}, 0, "Одна запись.\n", ""},
      {"-c names the base above the item", {single, "-c"}, 0, "(single)\n%\nОдна запись.\n", ""},
      {"flags bundled as fortune takes them",
       {edge, "-sc"},
       0,
       "(edge)\n%\n" + short_item + "\n",
       ""},
      {"-e with one base", {single, "-e"}, 0, "Одна запись.\n", ""},
      {"-m prints every match, the bases named on stderr",
       {jokes, toasts, "-m", "вот"},
       0,
       "Вот шутка.\n%\nТост: вот с*ка!\n%\n",
       "(jokes)\n%\n(toasts)\n%\n"},
      {"-m takes the search's wildcards and line separators",
       {jokes, toasts, "-m", "др*|ш"},
       0,
       "Другая\nшутка.\n%\n",
       "(jokes)\n%\n"},
      {"-m with -s",
       {jokes, toasts, "-m", "а", "-s", "-n", "10"},
       0,
       "Вот шутка.\n%\nЗа нас!\n%\n",
       "(jokes)\n%\n(toasts)\n%\n"},
      {"-m with --no-mask",
       {toasts, "-m", "сук", "--no-mask"},
       0,
       "Тост: вот сука!\n%\n",
       "(toasts)\n%\n"},
      {"-m with --base",
       {jokes, toasts, "-m", "вот", "--base", "toasts"},
       0,
       "Тост: вот с*ка!\n%\n",
       "(toasts)\n%\n"},
      {"-m finding nothing", {jokes, "-m", "генерал"}, 1, "", "Ничего не найдено.\n"},
      {"-f lists the bases", {jokes, toasts, "-f"}, 0, "jokes\tШутки\ntoasts\tТосты\n", ""},
      {"-f with --base", {jokes, toasts, "-f", "--base", "toasts"}, 0, "toasts\tТосты\n", ""},
      {"--count: more than there are, each once",
       {single, "--count", "3"},
       0,
       "Одна запись.\n",
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    std::vector<std::string> args = {"fortune"};
    args.insert(args.end(), row.Args.begin(), row.Args.end());
    const auto run = Psl(args);
    EXPECT_EQ(run.Code, row.Code);
    EXPECT_EQ(run.Out, row.Out);
    EXPECT_EQ(run.Err, row.Err);
  }
}

// With -e a base is chosen first, every base equally likely, then one of its items: the two
// items of a small base come up as often as the six of a large one.
TEST_F(PslFortuneTest, EveryBaseIsEquallyLikelyWithE) {
  const std::string small = Pack("small", "id=small\nname=S\n", "s0\n%\ns1\n");
  const std::string large =
      Pack("large", "id=large\nname=L\n", "l0\n%\nl1\n%\nl2\n%\nl3\n%\nl4\n%\nl5\n");
  std::map<std::string, int> counts;
  constexpr int kDraws = 2000;
  for (int seed = 0; seed < kDraws; ++seed) {
    const auto run = Psl({"fortune", small, large, "-e", "--seed", std::to_string(seed)});
    ASSERT_EQ(run.Code, 0) << run.Err;
    ++counts[run.Out.substr(0, 1)];
  }
  ASSERT_EQ(counts.size(), 2u);
  constexpr double kExpected = kDraws / 2.0;
  double chi_square = 0;
  for (const auto& [base, count] : counts) {
    chi_square += (count - kExpected) * (count - kExpected) / kExpected;
  }
  // One degree of freedom: above 10.83 once in a thousand runs. Every item equally likely
  // would give the small base a quarter of the draws (chi-square 500).
  EXPECT_LT(chi_square, 10.83);

  // A base that holds no item of the length asked for is never chosen: "l" only.
  const std::string words = Pack("words", "id=words\nname=W\n", "длинное слово\n");
  for (int seed = 0; seed < 50; ++seed) {
    const auto run =
        Psl({"fortune", large, words, "-e", "-s", "-n", "2", "--seed", std::to_string(seed)});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out.substr(0, 1), "l");
  }
  // Several items with -e are still different ones.
  const auto every = Psl({"fortune", small, large, "-e", "--count", "20", "--seed", "3"});
  const std::vector<std::string> texts = Fortunes(every.Out);
  EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), 8u) << every.Out;
  EXPECT_EQ(texts.size(), 8u);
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
      {"no_items", {"fortune", "--count", "0", base}, "psl: --count must be at least 1\n"},
      {"count_not_a_number",
       {"fortune", "--count", "x", base},
       "psl: --count must be a whole number from 0 to 4294967295, not 'x'\n"},
      {"length_not_a_number",
       {"fortune", "-n", "-3", base},
       "psl: -n must be a whole number from 0 to 4294967295, not '-3'\n"},
      {"negative_seed",
       {"fortune", "--seed", "-1", base},
       "psl: --seed must be a whole number from 0 to 4294967295, not '-1'\n"},
      {"seed_too_large",
       {"fortune", "--seed", "4294967296", base},
       "psl: --seed must be a whole number from 0 to 4294967295, not '4294967296'\n"},
      {"short_and_long",
       {"fortune", "-s", "-l", base},
       "psl: -s and -l exclude each other: an item is either short or long\n"},
      {"mask_and_no_mask",
       {"fortune", "--mask", "--no-mask", base},
       "psl: --mask and --no-mask exclude each other\n"},
      {"match_and_count",
       {"fortune", "-m", "a", "--count", "2", base},
       "psl: -m prints every matching item; --count does not go with it\n"},
      {"match_and_name",
       {"fortune", "-m", "a", "-c", base},
       "psl: -m prints every matching item; -c does not go with it\n"},
      {"pattern_too_long",
       {"fortune", "-m", std::string(257, 'a'), base},
       "psl: -m is longer than 256 characters\n"},
      {"unknown_base",
       {"fortune", base, "--base", "toasts"},
       "psl: no base with id 'toasts' (ids: jokes)\n"},
      {"not_a_base",
       {"fortune", dir_ / "text.psl"},
       "psl: " + dir_ / "text.psl" + ": no base record (psl check tells why)\n"},
      {"only_empty_items", {"fortune", blank}, "psl: the bases hold no item with text\n"},
      {"bundled_unknown_letter", {"fortune", "-sx", base}, "psl: unknown option -sx\n"},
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
  const auto run = Psl({"fortune", "--count", "9", "--seed", "4"});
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
