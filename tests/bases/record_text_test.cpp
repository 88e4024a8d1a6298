// Text of the records: splitting into lines, option words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bases/record.h"

namespace pestrel {
namespace {

// Each row is one case of the line rules: CR LF or a lone CR ends a line, an LF alone does not, a
// zero byte ends the text, and text ending in CR LF gives no empty item after it.
TEST(SplitLines, FollowsTheFormatsLineRules) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  using V = std::vector<std::string>;
  // In "a\r\n\nb\r\n" only the LF right after the CR is dropped, so the second LF begins the next
  // item, "\nb".
  const std::vector<Row> rows = {
      {"crlf_ended", "a\r\nb\r\n", V{"a", "b"}},
      {"empty_line_is_an_empty_item", "a\r\n\r\nc\r\n", V{"a", "", "c"}},
      {"pipe_stays_inside", "a|b\r\nc\r\n", V{"a|b", "c"}},
      {"last_line_without_crlf", "a\r\nb", V{"a", "b"}},
      {"lf_only_is_one_item", "a\nb\nc\n", V{"a\nb\nc\n"}},
      {"cr_alone_ends_a_line", "a\rb\r", V{"a", "b"}},
      {"lf_after_cr_dropped_once", "a\r\n\nb\r\n", V{"a", "\nb"}},
      {"zero_byte_ends_text", std::string("a\r\nb\0c\r\n", 8), V{"a", "b"}},
      {"empty_text", "", V{}},
      {"only_crlf", "\r\n", V{""}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SplitLines(row.text), row.lines) << row.name;
  }
}

// The match is by substring, not by whole word: "subheaders" holds "header", and "NoShuffle" holds
// "noshuffle" once its capitals are folded.
TEST(Options, WordsAreSubstringsAfterFoldingAsciiCapitals) {
  struct Row {
    const char* options;
    const char* word;
    bool on;
  };
  const std::vector<Row> rows = {
      {"html", "html", true},           {"HTML", "html", true}, {"header,obscene", "obscene", true},
      {"subheaders", "header", true},   {"", "html", false},    {"htm", "html", false},
      {"NoShuffle", "noshuffle", true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(HasOption(row.options, row.word), row.on) << row.options << " / " << row.word;
  }
}

}  // namespace
}  // namespace pestrel
