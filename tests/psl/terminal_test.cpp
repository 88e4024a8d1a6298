// What psl prints can reach a terminal: the control characters of items, names, ids and file
// names are printed as U+FFFD there, so that a base cannot set the terminal's title, write
// the clipboard or make the terminal type a reply into the shell; fortune, list, search and
// the text of show do so whatever the output is, and cat keeps the bytes for a pipe.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bases/record.h"
#include "tests/psl/psl_test_support.h"
#include "text/cp1251.h"

namespace pestrel {
namespace {

using psltest::Psl;
using psltest::PslOnTerminal;

constexpr std::string_view kStandIn = "\xEF\xBF\xBD";

// The first control character a terminal acts on, as "offset: byte", or nothing.
std::optional<std::string> FirstControl(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c0 = byte < 0x20 && byte != '\n' && byte != '\t';
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c0 || byte == 0x7F || c1) return std::to_string(i) + ": " + std::to_string(byte);
  }
  return std::nullopt;
}

// Sequences an item, a header value or a file name can carry (a CR ends an item or a header
// line, so it is left out): set the window's title, write the clipboard (OSC 52), ask the
// terminal for a reply it types into the shell (CSI 6n), a bell, DEL, and the byte 0x98,
// which cp1251 leaves as the C1 control U+0098.
const std::string kHostile =
    "\x1b]0;owned\x07"
    "\x1b]52;c;ZWNobyBvd25lZA==\x07"
    "\x1b[6n\x07\x7f\x98\x08";

class PslTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string item = ToCp("Шутка ") + kHostile + ToCp(" конец");
    base_ = dir_ / ("evil" + kHostile.substr(0, 5) + ".psl");
    psltest::WriteFile(base_,
                       BuildRecord("id=evil" + kHostile + "\r\nname=" + ToCp("Имя") + kHostile +
                                       "\r\noptions=" + kHostile + "\r\nCount=2\r\n",
                                   item + "\r\n" + item + "|2\r\n"));
    other_ = psltest::PackBase(dir_, "plain", "id=plain\nname=Простая\n", "раз\n%\nдва\n");
    // A damaged copy: check names it, its record and its id.
    std::string damaged = psltest::ReadFile(base_);
    damaged.resize(damaged.size() - 4);
    damaged_ = dir_ / ("damaged" + kHostile.substr(0, 5) + ".psl");
    psltest::WriteFile(damaged_, damaged);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }

  static std::string ToCp(const std::string& utf8) { return psltest::ToCp1251(utf8); }

  psltest::TTempDir dir_;
  std::string base_;
  std::string other_;
  std::string damaged_;
};

TEST_F(PslTerminalTest, ControlCharactersNeverReachATerminal) {
  struct Row {
    const char* Name;
    std::vector<std::string> Args;
    bool Always;             // replaced whatever the output is
    std::string_view Shown;  // what ESC shows as
  };
  constexpr std::string_view kJsonEscape = "\\u001b";
  const std::vector<Row> rows = {
      {"fortune", {"fortune", base_, "--seed", "1", "--count", "2"}, true, kStandIn},
      {"fortune_naming_its_base",
       {"fortune", base_, "-c", "--no-mask", "--seed", "2"},
       true,
       kStandIn},
      {"fortune_matches", {"fortune", base_, "-m", "шутка"}, true, kStandIn},
      {"fortune_bases", {"fortune", base_, "-f"}, true, kStandIn},
      {"list_of_several_files", {"list", base_, other_}, true, kStandIn},
      {"list_json", {"list", "--json", base_}, true, kJsonEscape},
      {"search", {"search", base_, "шутка", "--all"}, true, kStandIn},
      {"show_text", {"show", base_, "0", "--text"}, true, kStandIn},
      {"show_info_text", {"show", base_, "info", "--text"}, true, kStandIn},
      {"show", {"show", base_, "0"}, false, kStandIn},
      {"show_info", {"show", base_, "info"}, false, kStandIn},
      {"show_safe", {"show", base_, "1", "--safe"}, false, kStandIn},
      {"cat", {"cat", base_}, false, kStandIn},
      {"check", {"check", damaged_, base_}, false, kStandIn},
      {"install", {"install", base_}, false, kStandIn},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    std::filesystem::remove_all(dir_ / "data");
    const psltest::TRun terminal = PslOnTerminal(row.Args);
    EXPECT_EQ(FirstControl(terminal.Out), std::nullopt) << terminal.Out;
    EXPECT_EQ(FirstControl(terminal.Err), std::nullopt) << terminal.Err;
    EXPECT_NE((terminal.Out + terminal.Err).find(row.Shown), std::string::npos);

    std::filesystem::remove_all(dir_ / "data");
    const psltest::TRun piped = Psl(row.Args);
    EXPECT_EQ(piped.Code, terminal.Code);
    if (row.Always) {
      EXPECT_EQ(piped.Out, terminal.Out);
    } else {
      // The bytes themselves, for a file or a program that reads them.
      EXPECT_NE(FirstControl(piped.Out + piped.Err), std::nullopt);
    }
  }
}

// cat into a pipe keeps every byte, so that what it prints packs again to the same items.
TEST_F(PslTerminalTest, CatKeepsTheBytesWhenItsOutputIsNoTerminal) {
  const std::string item = "Шутка " + Cp1251ToUtf8(kHostile) + " конец";
  EXPECT_EQ(Psl({"cat", base_}).Out, item + "\n%\n" + item + "\n2\n");
  const std::string x(kStandIn);
  const std::string shown = "Шутка " + x + "]0;owned" + x + x + "]52;c;ZWNobyBvd25lZA==" + x + x +
                            "[6n" + x + x + x + x + " конец";
  EXPECT_EQ(PslOnTerminal({"cat", base_}).Out, shown + "\n%\n" + shown + "\n2\n");
}

// The filter is one function: every control character but line feed and tab, and nothing
// else, whatever the bytes around it.
TEST(TerminalText, ReplacesControlCharactersAndNothingElse) {
  struct Row {
    const char* Name;
    std::string In;
    std::string Out;
  };
  const std::string s(kStandIn);
  const std::vector<Row> rows = {
      {"plain_text", "Тост\tза всех\n", "Тост\tза всех\n"},
      {"escape_and_bell", "a\x1b]0;t\x07z", "a" + s + "]0;t" + s + "z"},
      {"carriage_return_and_nul", std::string("a\rb\0c", 5), "a" + s + "b" + s + "c"},
      {"del", "a\x7f", "a" + s},
      {"c1_csi_in_utf8",
       "a\xC2\x9B"
       "6n",
       "a" + s + "6n"},
      {"c1_bounds", "\xC2\x80\xC2\x9F\xC2\xA0", s + s + "\xC2\xA0"},
      {"not_utf8_kept", "\xFF\x9B\xC2", "\xFF\x9B\xC2"},
      {"u_fffd_itself", s, s},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReplaceControlCharacters(row.In), row.Out) << row.Name;
  }
}

}  // namespace
}  // namespace pestrel
