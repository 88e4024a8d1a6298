// psl pack: base sources into records.
#include <gtest/gtest.h>
#include <stdlib.h>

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

// The items of the fixture verses.txt as the reader must get them: trailing blanks and the
// empty lines around items gone, blank and "%"-only items skipped, tabs and inner empty
// lines kept, lines joined with "|".
const std::vector<std::string> kVerseItems = {
    "Коллегам|Пусть всегда вам будет сладко,|\tИ в работе всё в порядке!",
    "Друзьям||Второй куплет после пустой строки.",
    "Одна строка|с чертой внутри",
    "Ёлка, ёжик — последний стих.",
};

std::vector<std::string> BodyItemsUtf8(const std::string& psl_path) {
  const TCatalogue catalogue = ReadAllRecords(psl_path);
  std::string body;
  if (catalogue.Bases.empty() || !LoadBaseBody(catalogue, 0, body)) return {"<unreadable>"};
  std::vector<std::string> items;
  for (const std::string& item : SplitLines(body)) items.push_back(Cp1251ToUtf8(item));
  return items;
}

class PslPackTest : public ::testing::Test {
 protected:
  psltest::TTempDir dir_;
};

// Packs the fixture and checks the record byte for byte: the header comes out in cp1251 with CRLF
// line ends, keys in the fixed order id, name, descr, items, options, Count, date, and Count=4
// equals the number of items in kVerseItems.
TEST_F(PslPackTest, WritesHeaderInFormatOrderAndItemsEachEndedByCrLf) {
  const std::string out = dir_ / "verses.psl";
  const auto run = Psl({"pack", FixturePath("verses.txt"), "-o", out});
  ASSERT_EQ(run.Code, 0) << run.Err;
  // A successful pack writes nothing to stderr, not even a warning.
  EXPECT_EQ(run.Err, "");

  const std::string bytes = ReadFile(out);
  EXPECT_EQ(psltest::HeaderAt(bytes), ToCp1251("id=verses\r\n"
                                               "name=Стихи для проверки\r\n"
                                               "descr=Несколько стихов: «кавычки», тире — и Ё.\r\n"
                                               "items=стих,стиха,стихов\r\n"
                                               "options=header\r\n"
                                               "Count=4\r\n"
                                               "date=16.02.2009\r\n"));
  // Reads the record back through the library reader rather than by offsets, so the body is
  // checked as the reader sees it.
  const TCatalogue catalogue = ReadAllRecords(out);
  ASSERT_EQ(catalogue.Bases.size(), 1u);
  std::string body;
  ASSERT_TRUE(LoadBaseBody(catalogue, 0, body));
  std::string expected_body;
  // Each item is converted to cp1251 and ended by CRLF with nothing between items; a "%" separator
  // of the source is not stored.
  for (const std::string& item : kVerseItems) expected_body += ToCp1251(item) + "\r\n";
  EXPECT_EQ(body, expected_body);
  // The size stored in the fixed part must agree with the body actually read, so a reader that
  // trusts BodySize stops at the right byte.
  EXPECT_EQ(static_cast<size_t>(catalogue.Bases[0].BodySize), expected_body.size());
}

// cat turns the stored "|" back into line breaks and puts "%" lines between items; prepending the
// source header to that output must give the same bytes as the first pack.
TEST_F(PslPackTest, RoundTripThroughListAndCat) {
  const std::string out = dir_ / "verses.psl";
  ASSERT_EQ(Psl({"pack", FixturePath("verses.txt"), "-o", out}).Code, 0);

  const auto list = Psl({"list", out});
  ASSERT_EQ(list.Code, 0) << list.Err;
  const TRecordFixedPart part = psltest::FixedPartAt(ReadFile(out));
  // list prints one line per record: index, the three sizes taken from the fixed part, then id,
  // name, Count and options, separated by tabs.
  EXPECT_EQ(list.Out, "0\t" + std::to_string(part.RecordSize) + "\t" +
                          std::to_string(part.HeaderSize) + "\t" + std::to_string(part.BodySize) +
                          "\tverses\tСтихи для проверки\t4\theader\n");

  const auto cat = Psl({"cat", out});
  ASSERT_EQ(cat.Code, 0) << cat.Err;
  EXPECT_EQ(cat.Out,
            "Коллегам\nПусть всегда вам будет сладко,\n\tИ в работе всё в порядке!\n"
            "%\nДрузьям\n\nВторой куплет после пустой строки.\n"
            "%\nОдна строка\nс чертой внутри\n"
            "%\nЁлка, ёжик — последний стих.\n");

  // What cat prints packs again to the very same record.
  const std::string source = ReadFile(FixturePath("verses.txt"));
  // Keeps the fixture's header lines and the blank line after them, up to and including the first
  // "\n\n".
  const std::string header = source.substr(0, source.find("\n\n") + 2);
  WriteFile(dir_ / "again.txt", header + cat.Out);
  ASSERT_EQ(Psl({"pack", dir_ / "again.txt", "-o", dir_ / "again.psl"}).Code, 0);
  EXPECT_EQ(ReadFile(dir_ / "again.psl"), ReadFile(out));
}

// Packing must not depend on the moment or the output path, since the fixture carries its own
// date.
TEST_F(PslPackTest, PackingTwiceGivesIdenticalBytes) {
  ASSERT_EQ(Psl({"pack", FixturePath("verses.txt"), "-o", dir_ / "a.psl"}).Code, 0);
  ASSERT_EQ(Psl({"pack", FixturePath("verses.txt"), "-o", dir_ / "b.psl"}).Code, 0);
  EXPECT_EQ(ReadFile(dir_ / "a.psl"), ReadFile(dir_ / "b.psl"));
}

// The same source in three other forms (every LF replaced by CRLF, every LF replaced by a lone CR,
// and a UTF-8 byte order mark in front) must pack to the bytes of the LF pack.
TEST_F(PslPackTest, LineEndsAndByteOrderMarkDoNotChangeTheRecord) {
  const std::string lf = ReadFile(FixturePath("verses.txt"));
  ASSERT_EQ(Psl({"pack", FixturePath("verses.txt"), "-o", dir_ / "lf.psl"}).Code, 0);
  const auto replace_all = [](std::string text, const std::string& with) {
    std::string out;
    // Builds a copy with every '\n' replaced by `with`; all other bytes stay as they are.
    for (char c : text) c == '\n' ? out += with : out += c;
    return out;
  };
  const struct {
    const char* name;
    std::string text;
  } variants[] = {
      {"crlf", replace_all(lf, "\r\n")},
      {"cr", replace_all(lf, "\r")},
      {"bom", "\xEF\xBB\xBF" + lf},
  };
  for (const auto& variant : variants) {
    // Tags failures with the variant's name, because all three write to the same src.txt and
    // out.psl.
    SCOPED_TRACE(variant.name);
    WriteFile(dir_ / "src.txt", variant.text);
    const auto run = Psl({"pack", dir_ / "src.txt", "-o", dir_ / "out.psl"});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(ReadFile(dir_ / "out.psl"), ReadFile(dir_ / "lf.psl"));
  }
}

// With options=HTML the lines of an item are joined by one blank instead of "|". A "|" inside the
// text stays as it is, the trailing blanks of an inner line stay, and the empty line between the
// two paragraphs does not end the item; only the "%" line does.
TEST_F(PslPackTest, HtmlBaseJoinsLinesWithABlank) {
  WriteFile(dir_ / "src.txt",
            "id=page\nname=Статья\noptions=HTML noshuffle\n\n<p>Первая строка\n"
            "вторая | строка</p>  \n\n<p>абзац</p>\n%\n<b>второй</b>\n");
  ASSERT_EQ(Psl({"pack", dir_ / "src.txt", "-o", dir_ / "page.psl"}).Code, 0);
  EXPECT_EQ(BodyItemsUtf8(dir_ / "page.psl"),
            (std::vector<std::string>{"<p>Первая строка вторая | строка</p>  <p>абзац</p>",
                                      "<b>второй</b>"}));
  // cat leaves an HTML item as it is: one line, "|" untouched.
  EXPECT_EQ(Psl({"cat", dir_ / "page.psl"}).Out,
            "<p>Первая строка вторая | строка</p>  <p>абзац</p>\n%\n<b>второй</b>\n");
}

// With no date key, pack writes the day of SOURCE_DATE_EPOCH as DD.MM.YYYY in UTC. The variable is
// removed right after the run so that other tests get today's date.
TEST_F(PslPackTest, MissingDateIsTodayOrTheDayOfSourceDateEpoch) {
  WriteFile(dir_ / "src.txt", "id=a\nname=b\n\nx\n");
  ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", "1234567890", 1), 0);  // 2009-02-13 23:31:30 UTC
  const auto run = Psl({"pack", dir_ / "src.txt", "-o", dir_ / "a.psl"});
  unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(HeaderValue(psltest::HeaderAt(ReadFile(dir_ / "a.psl")), "date"), "13.02.2009");
  // Count is filled in even for a one-item source that has no options line.
  EXPECT_EQ(HeaderValue(psltest::HeaderAt(ReadFile(dir_ / "a.psl")), "Count"), "1");
}

// Without --replace, a character outside cp1251 makes pack fail with exit code 1. With --replace
// each such character becomes a single "?". That holds for the four-byte emoji as well, so the
// replacement counts characters, not UTF-8 bytes.
TEST_F(PslPackTest, ReplaceWritesOneQuestionMarkPerCharacterOutsideCp1251) {
  WriteFile(dir_ / "src.txt", "id=a\nname=Зима ❄\n\nснег ☃ и 😀!\n");
  const std::string out = dir_ / "a.psl";
  ASSERT_EQ(Psl({"pack", dir_ / "src.txt", "-o", out}).Code, 1);
  const auto run = Psl({"pack", "--replace", dir_ / "src.txt", "-o", out});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(BodyItemsUtf8(out), std::vector<std::string>{"снег ? и ?!"});
  // The replacement also applies to header values, not only to items.
  EXPECT_EQ(HeaderValue(psltest::HeaderAt(ReadFile(out)), "name"), ToCp1251("Зима ?"));
}

// One table row for the parametrised error test.
struct TPackErrorCase {
  const char* name;
  std::string source;  // written to src.txt; empty: no source file at all
  std::vector<std::string> extra_args;
  std::string message;  // the expected line on stderr after "psl: "; %DIR% is the folder
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const TPackErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class PslPackErrorTest : public ::testing::TestWithParam<TPackErrorCase> {};

// Every case must exit with code 1, print nothing on stdout, print exactly "psl: MESSAGE" on
// stderr, and leave the folder unchanged, whether OUT is absent or already exists.
TEST_P(PslPackErrorTest, FailsNamingThePlaceAndWritesNothing) {
  const TPackErrorCase& c = GetParam();
  psltest::TTempDir dir;
  const std::string src = dir / "src.txt";
  if (!c.source.empty()) WriteFile(src, c.source);
  const std::string out = dir / "out.psl";

  std::vector<std::string> args = {"pack", src};
  // "%OUT%" stands for the output path in this case's folder; a case with no extra arguments runs
  // pack without -o.
  for (const std::string& arg : c.extra_args) args.push_back(arg == "%OUT%" ? out : arg);
  std::string message = c.message;
  // Drops the six characters "%DIR%/" and puts the folder joined with an empty name in front,
  // which gives the real path of src.txt in the message.
  if (message.starts_with("%DIR%")) message = (dir / "") + message.substr(6);
  // Taken after src.txt is written, so the comparison below catches only files that pack itself
  // leaves behind.
  const std::vector<std::string> before = dir.Entries();

  // No OUT before: none after, and no temporary file left behind.
  auto run = Psl(args);
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "psl: " + message + "\n");
  EXPECT_EQ(dir.Entries(), before);

  // An old OUT stays exactly as it was.
  WriteFile(out, "old base");
  // The second run repeats the same arguments, now with an existing OUT that must not be replaced
  // or cut.
  run = Psl(args);
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(ReadFile(out), "old base");
}

// Builds the expected message for a case that names the source: the path is followed by ":LINE:",
// ":LINE:COLUMN:" or ": ".
std::string Src(const std::string& rest) {
  return "%DIR%/src.txt" + rest;
}  // the source

// Lines and columns count from 1, and columns count characters from the line's start, key
// included. In "name=  Зима ❄" the snowman is character 13: five for "name=", two blanks, four
// letters, one blank. A NUL byte is refused like any other character outside cp1251, with its own
// column.
const TPackErrorCase kPackErrors[] = {
    {"IdWithBlank",
     "id=my base\nname=x\n\nitem\n",
     {"-o", "%OUT%"},
     Src(":1: id 'my base' may hold only ASCII letters, digits and _")},
    {"IdCyrillic",
     "name=x\nid=стихи\n\nitem\n",
     {"-o", "%OUT%"},
     Src(":2: id 'стихи' may hold only ASCII letters, digits and _")},
    {"IdEmpty", "id=\nname=x\n\nitem\n", {"-o", "%OUT%"}, Src(":1: id is empty")},
    {"IdMissing", "name=x\n\nitem\n", {"-o", "%OUT%"}, Src(": the header has no id")},
    {"ItemsRightAfterHeader",
     "id=a\nname=b\nПервый стих\n",
     {"-o", "%OUT%"},
     Src(":3: expected key=value in the header, or a blank line before the items")},
    {"NoBlankLineAtAll",
     "id=a\nname=b\n",
     {"-o", "%OUT%"},
     Src(": the header must be followed by a blank line, then the items")},
    {"UnknownKey",
     "id=a\ncolour=red\n\nx\n",
     {"-o", "%OUT%"},
     Src(":2: unknown header key 'colour' (known: id, name, descr, items, options, date)")},
    {"CountGiven",
     "id=a\nCount=3\n\nx\n",
     {"-o", "%OUT%"},
     Src(":2: Count is counted from the items and cannot be given")},
    {"CountInOtherCase",
     "id=a\ncount=3\n\nx\n",
     {"-o", "%OUT%"},
     Src(":2: Count is counted from the items and cannot be given")},
    {"KeyTwice",
     "id=a\nname=b\nName=c\n\nx\n",
     {"-o", "%OUT%"},
     Src(":3: name given twice (first on line 2)")},
    {"DateNotDdMmYyyy",
     "id=a\ndate=2009-02-12\n\nx\n",
     {"-o", "%OUT%"},
     Src(":2: date '2009-02-12' is not DD.MM.YYYY")},
    {"CharacterOutsideCp1251InItem",
     "id=a\n\nпервый\n%\nснег ☃\n",
     {"-o", "%OUT%"},
     Src(":5:6: character U+2603 cannot be written in cp1251")},
    {"CharacterOutsideCp1251InHeaderValue",
     "id=a\nname=  Зима ❄\n\nx\n",
     {"-o", "%OUT%"},
     Src(":2:13: character U+2744 cannot be written in cp1251")},
    {"CharacterBeyondSixteenBits",
     "id=a\n\nok\nab😀\n",
     {"-o", "%OUT%"},
     Src(":4:3: character U+1F600 cannot be written in cp1251")},
    {"ZeroByteWouldCutTheBody",
     std::string("id=a\n\nab\0c\n", 11),
     {"-o", "%OUT%"},
     Src(":3:3: character U+0000 cannot be written in cp1251")},
    {"InvalidUtf8", "id=a\n\nяб\xFFц\n", {"-o", "%OUT%"}, Src(":3:3: invalid UTF-8")},
    {"SourceMissing", "", {"-o", "%OUT%"}, Src(": cannot open: No such file or directory")},
    {"OutputMissing", "id=a\n\nx\n", {}, "pack: -o OUT.psl is required (see psl pack --help)"},
    {"UnknownOption", "id=a\n\nx\n", {"-o", "%OUT%", "--fast"}, "unknown option --fast"},
};

// The test names come from the name field, so each name must be unique and must be a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(Cases, PslPackErrorTest, ::testing::ValuesIn(kPackErrors),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace pestrel
