// psl import-fortune: fortune files into one base.
#include <gtest/gtest.h>

#include "bases/body.h"
#include "bases/header.h"
#include "tests/psl/psl_test_support.h"
#include "text/cp1251.h"
#include "tools/psl/support.h"

namespace pestrel {
namespace {

using psltest::FixturePath;
using psltest::Psl;
using psltest::ReadFile;
using psltest::ToCp1251;
using psltest::WriteFile;

// Gives each test its own temporary folder and a way to read back, as UTF-8 text, the items a
// packed base holds.
class PslImportFortuneTest : public ::testing::Test {
 protected:
  // Reads every record of the file, loads the body of the first base and splits it into lines, one
  // item per line, converting each from cp1251 to UTF-8 so expectations can be written as plain
  // literals. A file with no base, or a body that fails to load, yields the single item
  // "<unreadable>", so the test reports a mismatch instead of crashing.
  std::vector<std::string> Items(const std::string& path) {
    const TCatalogue catalogue = ReadAllRecords(path);
    std::string body;
    // The emptiness check must come first: LoadBaseBody is asked for base 0, which exists only
    // when Bases holds at least one entry.
    if (catalogue.Bases.empty() || !LoadBaseBody(catalogue, 0, body)) return {"<unreadable>"};
    std::vector<std::string> items;
    for (const std::string& item : SplitLines(body)) items.push_back(Cp1251ToUtf8(item));
    return items;
  }

  psltest::TTempDir dir_;
};

TEST_F(PslImportFortuneTest, PacksSeveralFilesInOrder) {
  const std::string out = dir_ / "jokes.psl";
  // The two fixture files are packed in the order given, with every header option set explicitly
  // so the whole header can be compared below.
  const auto run =
      Psl({"import-fortune", FixturePath("fortune_a.txt"), FixturePath("fortune_b.txt"), "--id",
           "jokes", "--name", "Шутки", "--items", "шутка,шутки,шуток", "--descr", "Проверка",
           "--options", "noshuffle", "--date", "01.02.2009", "-o", out});
  // ASSERT stops the test here, so the reads below never run on a file the import did not write.
  ASSERT_EQ(run.Code, 0) << run.Err;

  // Blank-only entries (the end of fortune_a, the trailing "%" of fortune_b) are skipped,
  // trailing blanks dropped, tabs inside lines kept, a "|" of the text kept.
  EXPECT_EQ(Items(out), (std::vector<std::string>{
                            "Первая шутка.|\t— С табуляцией в начале.",
                            "Вторая|с чертой",
                            "Третья:\tтабуляция внутри.",
                        }));
  // The header comes out in cp1251 with CRLF line ends and a fixed key order (descr before items,
  // Count after options), not the order of the arguments. Count is the number of items kept after
  // blank-only entries are skipped: 3 here.
  EXPECT_EQ(psltest::HeaderAt(ReadFile(out)),
            ToCp1251("id=jokes\r\nname=Шутки\r\ndescr=Проверка\r\nitems=шутка,шутки,шуток\r\n"
                     "options=noshuffle\r\nCount=3\r\ndate=01.02.2009\r\n"));
}

// One row of the table of import failures, run by the parameterised test below.
struct TImportErrorCase {
  const char* name;
  std::vector<std::string> args;  // after "import-fortune"; %F% is a fortune file, %OUT% OUT
  std::string message;            // after "psl: "; %F% is the fortune file's path
};

// Googletest calls this to print a parameter in failure messages; printing only the name keeps
// those messages readable.
void PrintTo(const TImportErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class PslImportFortuneErrorTest : public ::testing::TestWithParam<TImportErrorCase> {};

// Each case gets its own temporary folder, so the check that only the fortune file remains is not
// disturbed by other cases.
TEST_P(PslImportFortuneErrorTest, FailsAndWritesNothing) {
  psltest::TTempDir dir;
  const std::string fortune = dir / "f.txt";
  // The third line, "плохо ☃", holds the snowman as its seventh character (five letters, a blank,
  // then U+2603). That gives the "3:7" in the expected message: columns count characters, not
  // bytes.
  WriteFile(fortune, "хорошо\n%\nплохо ☃\n%\n");
  const std::string out = dir / "out.psl";
  std::vector<std::string> args = {"import-fortune"};
  for (const std::string& arg : GetParam().args) {
    // Placeholders are replaced only when an argument is exactly "%F%" or "%OUT%". Any other text
    // passes unchanged.
    args.push_back(arg == "%F%" ? fortune : arg == "%OUT%" ? out : arg);
  }
  std::string message = GetParam().message;
  // Only a leading "%F%" is expanded; the rest of the message, from index 3 on, is kept as
  // written.
  if (message.starts_with("%F%")) message = fortune + message.substr(3);

  const auto run = Psl(args);
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Err, "psl: " + message + "\n");
  // Neither the output file nor any temporary file may be left behind by a failed import.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"f.txt"});
}

// The argument order varies between rows: NameOutsideCp1251 names the file after the options, so
// options and files may be mixed. Its "column 3" counts characters of "x ☃".
const TImportErrorCase kImportErrors[] = {
    {"CharacterOutsideCp1251InFile",
     {"%F%", "--id", "a", "--name", "b", "-o", "%OUT%"},
     "%F%:3:7: character U+2603 cannot be written in cp1251"},
    {"BadId",
     {"%F%", "--id", "a-b", "--name", "b", "-o", "%OUT%"},
     "--id: id 'a-b' may hold only ASCII letters, digits and _"},
    {"NoId", {"%F%", "--name", "b", "-o", "%OUT%"}, "import-fortune: --id ID is required"},
    {"NoName", {"%F%", "--id", "a", "-o", "%OUT%"}, "import-fortune: --name NAME is required"},
    {"NameOutsideCp1251",
     {"--name", "x ☃", "--id", "a", "%F%", "-o", "%OUT%"},
     "--name (column 3): character U+2603 cannot be written in cp1251"},
    {"NoFiles",
     {"--id", "a", "--name", "b", "-o", "%OUT%"},
     "import-fortune takes at least one FILE (see psl import-fortune --help)"},
};

// Each instance is named by the row's name field; googletest accepts only letters, digits and
// underscores in such names.
INSTANTIATE_TEST_SUITE_P(Cases, PslImportFortuneErrorTest, ::testing::ValuesIn(kImportErrors),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(PslImportFortuneTest, ReplaceTurnsCharactersOutsideCp1251IntoQuestionMarks) {
  const std::string fortune = dir_ / "f.txt";
  WriteFile(fortune, "хорошо\n%\nплохо ☃\n%\n");
  const std::string out = dir_ / "out.psl";
  // Without --replace the same input fails, and no output file is created.
  ASSERT_EQ(Psl({"import-fortune", fortune, "--id", "a", "--name", "b", "-o", out}).Code, 1);
  EXPECT_FALSE(std::filesystem::exists(out));
  const auto run =
      Psl({"import-fortune", fortune, "--id", "a", "--name", "снег ☃", "--replace", "-o", out});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(Items(out), (std::vector<std::string>{"хорошо", "плохо ?"}));
  EXPECT_EQ(HeaderValue(psltest::HeaderAt(ReadFile(out)), "name"), ToCp1251("снег ?"));
}

// Without --items the base says "запись" for its items, as the reader's favourites do, so
// that its information page reads "В базе 2 записи", not "В базе 2 ."; --items, even empty,
// is taken as given. psl check has nothing to say about either default.
TEST_F(PslImportFortuneTest, WritesGenericNounFormsUnlessItemsAreGiven) {
  const std::string fortune = dir_ / "f.txt";
  WriteFile(fortune, "раз\n%\nдва\n");
  struct Row {
    const char* name;
    std::vector<std::string> items_args;
    std::string items;  // the header's value
  };
  const std::vector<Row> rows = {
      {"default", {}, "запись,записи,записей"},
      {"given", {"--items", "тост,тоста,тостов"}, "тост,тоста,тостов"},
      {"given_empty", {"--items", ""}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row writes its own file, so default.psl is still there for the information-page check
    // after the loop.
    const std::string out = dir_ / (std::string(row.name) + ".psl");
    std::vector<std::string> args = {"import-fortune", fortune, "--id", "a",
                                     "--name",         "b",     "-o",   out};
    args.insert(args.end(), row.items_args.begin(), row.items_args.end());
    const auto run = Psl(args);
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(HeaderValue(psltest::HeaderAt(ReadFile(out)), "items"), ToCp1251(row.items));
    const auto check = Psl({"check", out});
    EXPECT_EQ(check.Code, 0);
    // check warns exactly when the items value is empty, which happens only in the given_empty
    // row.
    EXPECT_EQ(check.Err.find("warning") != std::string::npos, row.items.empty()) << check.Err;
  }
  // Two items take the second noun form, "записи", which the default value provides.
  const auto info = Psl({"show", dir_ / "default.psl", "info", "--text"});
  EXPECT_NE(info.Out.find("В базе 2 записи"), std::string::npos) << info.Out;
}

}  // namespace
}  // namespace pestrel
