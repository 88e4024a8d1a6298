// Items and header lines kept as spans of one text, checked against the plain rule
// (SplitLines, HeaderValue on a bare text) on edge cases and on random texts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bases/catalogue.h"
#include "bases/header.h"
#include "bases/items.h"
#include "bases/record.h"

namespace pestrel {
namespace {

// Copying the items to strings lets the tests compare and print them as plain vectors.
std::vector<std::string> Texts(const TItemList& items) {
  return std::vector<std::string>(items.begin(), items.end());
}

// Random texts over the bytes that matter to the rule, of every length up to 24.
std::vector<std::string> RandomTexts(std::string_view alphabet, int count, uint32_t seed) {
  // A fixed seed gives the same texts on every run, so a failure can be repeated; gen() % 25 gives
  // lengths 0 to 24.
  std::mt19937 gen(seed);
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    std::string text(gen() % 25, '\0');
    for (char& c : text) c = alphabet[gen() % alphabet.size()];
    texts.push_back(std::move(text));
  }
  return texts;
}

// For every text, iteration, size, indexing and CountLines must all agree with SplitLines.
TEST(ItemList, SplitsABodyExactlyAsThePlainRule) {
  std::vector<std::string> texts = {
      "a\r\nb\r\n",
      "a\r\n\r\nc\r\n",
      "a|b\r\nc\r\n",
      "a\r\nb",
      "a\nb\nc\n",
      "a\rb\r",
      "a\r\n\nb\r\n",
      std::string("a\r\nb\0c\r\n", 8),
      std::string("\0a\r\n", 4),
      "",
      "\r\n",
      "\r",
      "\r\r",
      "\n",
      "\n\r\n",
      "a\r\r\n",
      "\r\n\r\n",
  };
  // The alphabet's length is given so that its zero byte is kept as a sixth letter.
  const std::vector<std::string> random = RandomTexts(std::string("ab|\r\n\0", 6), 3000, 7);
  texts.insert(texts.end(), random.begin(), random.end());
  for (const std::string& text : texts) {
    const std::vector<std::string> expected = SplitLines(text);
    TItemList items;
    // No text here is longer than 24 bytes, so kMaxItems is never reached and FromBody must
    // succeed.
    ASSERT_TRUE(TItemList::FromBody(text, kMaxItems, items));
    EXPECT_EQ(Texts(items), expected) << ::testing::PrintToString(text);
    EXPECT_EQ(CountLines(text), expected.size()) << ::testing::PrintToString(text);
    ASSERT_EQ(items.size(), expected.size());
    // Indexing is checked apart from iteration, since the two could read the spans differently.
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i], expected[i]);
  }
}

TEST(ItemList, RefusesMoreItemsThanAskedAndKeepsWhatItHeld) {
  struct Row {
    const char* name;
    std::string body;
    bool fits;  // into three items
  };
  const std::vector<Row> rows = {
      {"three_crlf_items", "a\r\nb\r\nc\r\n", true},
      {"three_without_last_line_end", "a\rb\rc", true},
      {"four_empty_items", "\r\r\r\r", false},
      {"fourth_item_without_line_end", "a\r\nb\r\nc\r\nd", false},
      {"fourth_after_a_zero_byte_is_not_read", std::string("a\rb\rc\r\0d\r", 9), true},
  };
  for (const Row& row : rows) {
    // Starting from "before" shows whether a refused call left the list untouched.
    TItemList items = {"before"};
    // With a limit of 3, the body fits only if it splits into at most three items. Four "\r" give
    // four empty items and are refused, while a fourth item after a zero byte is never read.
    EXPECT_EQ(TItemList::FromBody(row.body, 3, items), row.fits) << row.name;
    EXPECT_EQ(Texts(items), row.fits ? SplitLines(row.body) : std::vector<std::string>{"before"})
        << row.name;
  }
}

// Items built from texts come back byte for byte, including CR, zero bytes and "|", and a default
// list is empty.
TEST(ItemList, BuiltFromTextsKeepsEveryByte) {
  const std::vector<std::string> texts = {"one", "", "with\rcr", std::string("zero\0in", 7), "|"};
  EXPECT_EQ(Texts(TItemList::FromTexts(texts)), texts);
  const TItemList listed = {"x", "", "y\r\n"};
  EXPECT_EQ(Texts(listed), (std::vector<std::string>{"x", "", "y\r\n"}));
  EXPECT_TRUE(TItemList().empty());
}

// THeaderText finds its lines once; each lookup on it must match HeaderValue on the bare text. The
// texts include empty lines before a key and edge keys such as "k=", "=" and "".
TEST(HeaderText, LookupOnTheLinesFoundOnceMatchesThePlainRule) {
  std::vector<std::string> headers = {
      "id=23_verses\r\nname=Стихи\r\nCount=77\r\nvalue=a=b\r\nkey =x\r\nid=second\r\n",
      "a=1\nb=2\r\n",
      std::string("a=1\0\r\nb=2\r\n", 11),
      "name=  spaced  ",
      "\r\r\rname=late\r\n",
  };
  const std::vector<std::string> random = RandomTexts(std::string("kKeY=\r\n\0x", 9), 3000, 11);
  headers.insert(headers.end(), random.begin(), random.end());
  const std::vector<std::string> keys = {"k", "K",  "ke",   "key",   "KEY", "k=", "=",    "",
                                         "x", "id", "name", "count", "b",   "a",  "value"};
  for (const std::string& text : headers) {
    THeaderText header(text);
    for (const std::string& key : keys) {
      EXPECT_EQ(HeaderValue(header, key), HeaderValue(std::string_view(text), key))
          << ::testing::PrintToString(text) << " / " << key;
    }
  }
}

TEST(HeaderText, ANewTextReplacesTheLinesOfTheOld) {
  TOneBase base;
  base.Header = "a=1\r\nb=2\r\n";
  TCatalogue catalogue;
  catalogue.Bases.push_back(base);
  // Assigning a new text to the entry must drop the lines found in the old one.
  catalogue.Bases[0].Header = "b=3\r\n";
  EXPECT_EQ(HeaderValue(catalogue, 0, "a"), "");
  EXPECT_EQ(HeaderValue(catalogue, 0, "b"), "3");
  // The catalogue holds its own copy of `base`, so the original keeps its own lines.
  EXPECT_EQ(HeaderValue(base.Header, "a"), "1") << "a copy keeps its own lines";
}

}  // namespace
}  // namespace pestrel
