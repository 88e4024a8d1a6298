// Header values and the noun forms for a count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bases/header.h"

namespace pestrel {
namespace {

// The checks here are that key case is ignored, the first matching line wins, and a value keeps
// its own "=".
TEST(HeaderValue, LooksUpKeysLikeTheRecordsExpect) {
  const std::string header =
      "id=23_verses\r\nname=Стихи\r\nCount=77\r\nvalue=a=b\r\nkey =x\r\nid=second\r\n"
      "options=\r\nnamed=no\r\n";
  struct Row {
    const char* key;
    const char* value;
  };
  const std::vector<Row> rows = {
      {"count", "77"},  {"COUNT", "77"}, {"Name", "Стихи"}, {"id", "23_verses"},  // first line wins
      {"value", "a=b"},  // a value keeps its own "="
      {"key", ""},       // a blank before "=" is part of the key
      {"nam", ""},       // a prefix of a key does not match
      {"options", ""},  {"missing", ""}, {"", ""},
  };
  // Streaming the key names the failing row in the test output.
  for (const auto& row : rows) {
    EXPECT_EQ(HeaderValue(header, row.key), row.value) << row.key;
  }
}

TEST(HeaderValue, LinesEndAtCrOnlyAndTextEndsAtZero) {
  // Only "\r" ends a line, so the value of "a" runs on through "\n" up to the first "\r".
  EXPECT_EQ(HeaderValue("a=1\nb=2\r\n", "a"), "1\nb=2");
  // The length is given because the text holds a zero; the text ends there, so "b" is never
  // reached.
  EXPECT_EQ(HeaderValue(std::string("a=1\0\r\nb=2\r\n", 11), "b"), "");
  // A value keeps its spaces; nothing is trimmed.
  EXPECT_EQ(HeaderValue("name=  spaced  ", "name"), "  spaced  ");
}

// Counts ending in 1 take the first form, and counts ending in 2 to 4 take the second, except when
// the last two digits are 11 to 14. Everything else takes the third form, and a negative count
// gives an empty string.
TEST(ItemNoun, ChoosesTheRussianFormForACount) {
  struct Row {
    int32_t count;
    const char* form;
  };
  const std::vector<Row> rows = {
      {0, "стихов"},    {1, "стих"},    {2, "стиха"},   {3, "стиха"},    {4, "стиха"},
      {5, "стихов"},    {11, "стихов"}, {12, "стихов"}, {14, "стихов"},  {19, "стихов"},
      {21, "стих"},     {22, "стиха"},  {101, "стих"},  {111, "стихов"}, {112, "стихов"},
      {1500, "стихов"}, {-1, ""},       {-2, ""},       {-5, ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ItemNounFromForms("стих,стиха,стихов", row.count), row.form) << row.count;
  }
}

// Forms are split only at the first two commas; a missing form comes back empty instead of falling
// back to another.
TEST(ItemNoun, FewerCommasLeaveFormsEmpty) {
  struct Row {
    const char* forms;
    int32_t count;
    const char* form;
  };
  const std::vector<Row> rows = {
      {"игра", 1, "игра"},  {"игра", 21, "игра"},  {"игра", 31, "игра"}, {"игра", 2, ""},
      {"игра", 5, ""},      {"игра", 11, ""},      {"игра", 111, ""},    {"игра,игры", 3, "игры"},
      {"игра,игры", 7, ""}, {"a,b,c,d", 9, "c,d"},  // further commas stay in the third form
      {"", 1, ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ItemNounFromForms(row.forms, row.count), row.form) << row.forms << " / " << row.count;
  }
}

// 23 ends in 3, so the second form is chosen, and "ID" finds "id" in the entry's header.
TEST(ItemNoun, ReadsTheItemsValueOfACatalogueEntry) {
  TCatalogue catalogue;
  catalogue.Bases.push_back({});
  catalogue.Bases[0].Header = "id=x\r\nitems=тост,тоста,тостов\r\n";
  EXPECT_EQ(ItemNoun(catalogue, 0, 23), "тоста");
  EXPECT_EQ(HeaderValue(catalogue, 0, "ID"), "x");
}

}  // namespace
}  // namespace pestrel
