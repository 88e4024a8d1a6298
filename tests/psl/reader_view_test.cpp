// psl search and psl show: the reader's search and pages on the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/psl/psl_test_support.h"
#include "text/cp1251.h"
#include "text/html_sanitize.h"

namespace pestrel {
namespace {

using psltest::Psl;
using psltest::WriteFile;

// Concatenates `times` copies of `text`; zero copies gives an empty string.
std::string Repeated(const std::string& text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

class PslReaderViewTest : public ::testing::Test {
 protected:
  std::string Pack(const std::string& name, const std::string& header, const std::string& items) {
    return psltest::PackBase(dir_, name, header, items);
  }
  psltest::TTempDir dir_;
};

// Runs search on one file, so each output line is INDEX<TAB>TEXT with the stored "|" of a
// multi-line item kept. A run with no match exits with code 1 and prints only the "nothing found"
// line on stderr.
TEST_F(PslReaderViewTest, SearchUsesTheReadersRules) {
  const std::string base = Pack("jokes", "id=jokes\nname=Шутки\n",
                                "Сержант и рядовой\n%\nЁлка в казарме\n%\n"
                                "Рядовой спит\nа сержант нет\n%\nелка без ё\n%\nКомандир\n");
  struct Row {
    const char* name;
    std::vector<std::string> extra;
    std::string pattern;
    int code;
    std::string out;
  };
  // Case is ignored. Ё matches only Ё unless --yo is given; with --yo, Е and Ё match each other
  // both ways. "?" and "*" are wildcards anywhere in the pattern. "спит а" fails because the
  // stored break is "|", not a blank. A pattern of 256 characters is still searched (one more is
  // refused below), and an empty pattern finds nothing.
  const std::vector<Row> rows = {
      {"first_match_in_stored_order", {}, "СЕРЖАНТ", 0, "0\tСержант и рядовой\n"},
      {"all_matches",
       {"--all"},
       "сержант",
       0,
       "0\tСержант и рядовой\n2\tРядовой спит|а сержант нет\n"},
      {"yo_is_not_ye", {"--all"}, "ёлк", 0, "1\tЁлка в казарме\n"},
      {"yo_as_ye_finds_both", {"--all", "--yo"}, "ёлк", 0, "1\tЁлка в казарме\n3\tелка без ё\n"},
      {"ye_finds_yo_with_yo_option", {"--yo"}, "ЕЛКА", 0, "1\tЁлка в казарме\n"},
      {"wildcards_anywhere",
       {"--all"},
       "р?д*й",
       0,
       "0\tСержант и рядовой\n2\tРядовой спит|а сержант нет\n"},
      {"line_break_is_part_of_the_text", {}, "спит а", 1, ""},
      {"no_match", {}, "генерал", 1, ""},
      {"character_outside_cp1251_never_a_wildcard", {"--all"}, "К\xE2\x98\x83мандир", 1, ""},
      {"empty_pattern", {}, "", 1, ""},
      {"longest_pattern_is_searched", {}, Repeated("ы", 256), 1, ""},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args = {"search", base, row.pattern};
    // Options go after the file and the pattern.
    args.insert(args.end(), row.extra.begin(), row.extra.end());
    const auto run = Psl(args);
    EXPECT_EQ(run.Code, row.code) << row.name << ": " << run.Err;
    EXPECT_EQ(run.Out, row.out) << row.name;
    if (row.code == 1) {
      EXPECT_EQ(run.Err, "Ничего не найдено.\n") << row.name;
    }
  }
}

// Without a file: every base the reader lists, in the order of its list (the user's folder,
// then each system folder; an id listed already left out, as the reader leaves it out), each
// match as ID<TAB>INDEX<TAB>TEXT; with a file the output has no id, as before.
TEST_F(PslReaderViewTest, SearchWithoutAFileGoesOverEveryBaseTheReaderLists) {
  namespace fs = std::filesystem;
  // One user folder and two system folders, laid out as the XDG variables below point at them.
  for (const char* folder : {"home/pestrel/bases", "one/pestrel/bases", "two/pestrel/bases"}) {
    fs::create_directories(dir_ / folder);
  }
  Pack("home/pestrel/bases/anec", "id=anec\nname=Анекдоты\n",
       "Ёлка в казарме\n%\nПро сержанта\n%\nСнова ёлка\n");
  // This second base also has the id anec, and the user's base with that id comes first, so "Ёлка
  // из копии" must never appear in any result.
  Pack("one/pestrel/bases/again", "id=anec\nname=Копия\n", "Ёлка из копии\n");
  Pack("one/pestrel/bases/toasts", "id=toasts\nname=Тосты\n", "За ёлку!\n%\nЗа елку без точек\n");
  Pack("two/pestrel/bases/games", "id=games\nname=Игры\n", "Игра без неё\n");
  // A damaged base is passed over with a line on stderr; the search goes on.
  const std::string broken =
      Pack("two/pestrel/bases/broken", "id=broken\nname=Сломанная\n", "Ёлка в сломанной\n");
  std::string bytes = psltest::ReadFile(broken);
  // Overwrites the last six bytes of the record with 0xFF, so that this base can no longer be
  // opened.
  for (size_t i = bytes.size() - 6; i < bytes.size(); ++i) bytes[i] = '\xFF';
  WriteFile(broken, bytes);
  const psltest::TEnvironment home("XDG_DATA_HOME", dir_ / "home");
  // XDG_DATA_DIRS is a colon-separated list; folder one is listed before folder two.
  const psltest::TEnvironment dirs("XDG_DATA_DIRS", dir_ / "one:" + dir_ / "two");
  struct Row {
    const char* name;
    std::vector<std::string> args;  // after "search"
    int code;
    std::string out;
    bool broken_reached;  // the damaged base was searched, and told on stderr
  };
  // broken_reached is false only where the search stops before the damaged base: when the first
  // match is found in anec, or when --id picks a single base.
  const std::vector<Row> rows = {
      {"first_match_of_the_first_base", {"ёлк"}, 0, "anec\t0\tЁлка в казарме\n", false},
      {"every_match_grouped_by_base",
       {"ёлк", "--all"},
       0,
       "anec\t0\tЁлка в казарме\nanec\t2\tСнова ёлка\ntoasts\t0\tЗа ёлку!\n",
       true},
      {"yo_as_ye_in_every_base",
       {"ЕЛК", "--all", "--yo"},
       0,
       "anec\t0\tЁлка в казарме\nanec\t2\tСнова ёлка\ntoasts\t0\tЗа ёлку!\n"
       "toasts\t1\tЗа елку без точек\n",
       true},
      {"first_bases_without_a_match_passed_over", {"неё"}, 0, "games\t0\tИгра без неё\n", true},
      {"one_base_by_its_id", {"ёлк", "--all", "--id", "toasts"}, 0, "toasts\t0\tЗа ёлку!\n", false},
      {"wildcards", {"за*без", "--all"}, 0, "toasts\t1\tЗа елку без точек\n", true},
      {"nothing", {"генерал", "--all"}, 1, "", true},
  };
  const std::string skipped = "psl: " + broken + ": base 'broken' cannot be opened; left out\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"search"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const auto run = Psl(args);
    EXPECT_EQ(run.Code, row.code);
    EXPECT_EQ(run.Out, row.out);
    EXPECT_EQ(run.Err,
              (row.broken_reached ? skipped : "") + (row.code == 1 ? "Ничего не найдено.\n" : ""));
  }
  // An unknown id names the ids listed.
  const auto unknown = Psl({"search", "ёлк", "--id", "verses"});
  EXPECT_EQ(unknown.Code, 1);
  // The list of ids holds the damaged base as well, and leaves out the second anec.
  EXPECT_EQ(unknown.Err, "psl: no base with id 'verses' (ids: anec, toasts, broken, games)\n");
}

// show prints the page built for one item, or for "info". With options=header the first line of a
// multi-line item becomes an h3 heading, and a one-line item gets no heading. Text is HTML-escaped
// with lines joined by <br>, and an HTML item goes into its frame unchanged between CRLFs.
TEST_F(PslReaderViewTest, ShowPrintsTheFramedPageTheReaderShows) {
  const std::string verses =
      Pack("verses", "id=verses\nname=Стихи\nitems=стих,стиха,стихов\noptions=header\n",
           "Папе\nСтрока <один>\nСтрока \"два\"\n%\nОдна строка\n");
  const std::string about = Pack("about", "id=about\nname=О\noptions=html\n", "<b>Жирно</b>\n");
  const std::string anec =
      Pack("anec", "id=anec\nname=Анекдоты\nitems=анекдот,анекдота,анекдотов\noptions=obscene\n",
           "Вот сука, а не комар!\n%\nВторой\n");
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Row> rows = {
      {"heading_and_escaping",
       {"show", verses, "0"},
       "<html><body><h3 align=center>Папе</h3>Строка &lt;один&gt;<br>Строка &quot;два&quot;"
       "</html></body>\n"},
      {"one_line_item_has_no_heading",
       {"show", verses, "1", "--night"},
       "<html><body bgcolor=\"black\" text=#00FF00>Одна строка</html></body>\n"},
      {"html_item_unchanged_in_its_frame",
       {"show", about, "0"},
       "<html><body>\r\n<b>Жирно</b>\r\n</html></body>\n"},
      {"masked",
       {"show", anec, "0", "--mask"},
       "<html><body>Вот с*ка, а не комар!</html></body>\n"},
      {"unmasked_without_the_option",
       {"show", anec, "0"},
       "<html><body>Вот сука, а не комар!</html></body>\n"},
      {"plain_text", {"show", verses, "0", "--text"}, "Папе\nСтрока <один>\nСтрока \"два\"\n"},
      {"information_page",
       {"show", anec, "info"},
       "<html><body>\r\n<h3 align=center>Анекдоты</h3>\r\n<p></p>\r\n<ul>\r\n"
       "<li>В базе 2 анекдота.</li>\r\n<li>База обновлена 01.01.2009</li>\r\n</ul>\r\n"
       "<p><b>Внимание!</b> Текст может содержать ненормативную лексику! Используйте меню "
       "&laquo;Антимат&raquo; для ее исключения.</p>\r\n\r\n</html></body>\n"},
  };
  for (const auto& row : rows) {
    const auto run = Psl(row.args);
    EXPECT_EQ(run.Code, 0) << row.name << ": " << run.Err;
    EXPECT_EQ(run.Out, row.out) << row.name;
  }
}

// show prints the page the reader builds, the base's own markup included; --safe prints
// what the page area receives: the same page through the sanitizer.
TEST_F(PslReaderViewTest, ShowSafePrintsThePageAsThePageAreaReceivesIt) {
  // The name carries markup too, so the info page and item 0 both have something for the sanitizer
  // to remove.
  const std::string html = Pack("html", "id=html\nname=<img src=name.png>\noptions=html\n",
                                "<b>Жирно</b><script>alert(1)</script><img src=secret.png>"
                                "<a href=http://example.com>ссылка</a>\n");
  for (const std::string which : {"0", "info"}) {
    SCOPED_TRACE(which);
    const auto built = Psl({"show", html, which});
    const auto safe = Psl({"show", html, which, "--safe"});
    ASSERT_EQ(built.Code, 0) << built.Err;
    ASSERT_EQ(safe.Code, 0) << safe.Err;
    // The built page must really hold the tag, or the checks on --safe below would prove nothing.
    EXPECT_NE(built.Out.find("<img src="), std::string::npos) << built.Out;
    std::u16string page;
    // Drops the trailing newline and decodes the page to UTF-16, so that --safe must equal
    // SanitizeHtml applied to exactly the built page.
    ASSERT_TRUE(DecodeUtf8(built.Out.substr(0, built.Out.size() - 1), page));
    EXPECT_EQ(safe.Out, EncodeUtf8(SanitizeHtml(page)) + "\n");
    for (const char* gone : {"<img", "<script", "alert(1)", "<a "}) {
      EXPECT_EQ(safe.Out.find(gone), std::string::npos) << gone << " in " << safe.Out;
    }
  }
  // The sanitizer keeps harmless formatting such as <b>.
  EXPECT_NE(Psl({"show", html, "0", "--safe"}).Out.find("<b>Жирно</b>"), std::string::npos);
}

TEST_F(PslReaderViewTest, ShowAndSearchRefuseBadArguments) {
  const std::string base = Pack("b", "id=b\nname=B\n", "один\n%\nдва\n");
  // An empty items string gives a base with Count 0.
  const std::string empty = Pack("e", "id=e\nname=E\n", "");
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  // The valid INDEX range is 0 to Count-1, so a base with two items allows 0 and 1. A number with
  // trailing characters is refused in the same way as one out of range.
  const std::vector<Row> rows = {
      {"index_past_the_end",
       {"show", base, "2"},
       "psl: " + base + ": INDEX must be info or a number from 0 to 1, not '2'\n"},
      {"index_not_a_number",
       {"show", base, "1x"},
       "psl: " + base + ": INDEX must be info or a number from 0 to 1, not '1x'\n"},
      {"unknown_id",
       {"search", base, "x", "--id", "zz"},
       "psl: " + base + ": no base with id 'zz' (ids: b)\n"},
      {"no_pattern", {"search"}, "psl: search takes PATTERN, or FILE and PATTERN\n"},
      {"more_than_a_file_and_a_pattern",
       {"search", base, "x", "y"},
       "psl: search takes PATTERN, or FILE and PATTERN\n"},
      // Said "a number from 0 to -1".
      {"item_of_a_base_without_items",
       {"show", empty, "0"},
       "psl: " + empty + ": the base has no items; only its info page can be shown\n"},
      {"pattern_too_long",
       {"search", base, Repeated("ы", 257)},
       "psl: PATTERN is longer than 256 characters\n"},
      {"safe_and_text",
       {"show", base, "0", "--safe", "--text"},
       "psl: --safe and --text exclude each other: --text prints the page's text\n"},
  };
  // Every refusal exits with code 1 and prints nothing on stdout.
  for (const auto& row : rows) {
    const auto run = Psl(row.args);
    EXPECT_EQ(run.Code, 1) << row.name;
    EXPECT_EQ(run.Err, row.err) << row.name;
    EXPECT_EQ(run.Out, "") << row.name;
  }
}

}  // namespace
}  // namespace pestrel
