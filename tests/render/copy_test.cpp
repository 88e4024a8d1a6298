#include "render/copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory.h"

namespace pestrel {
namespace {

// Logs every call, so that the order of the clipboard calls can be checked.
class TRecordingClipboard : public IClipboard {
 public:
  bool Open() override {
    calls.push_back(u"open");
    return !fail_open;
  }
  void Empty() override { calls.push_back(u"empty"); }
  bool SetUnicodeText(std::u16string_view text) override {
    calls.push_back(u"set:" + std::u16string(text));
    return !fail_set;
  }
  void Close() override { calls.push_back(u"close"); }

  bool fail_open = false;
  bool fail_set = false;
  std::vector<std::u16string> calls;
};

struct TClipboardCase {
  const char* Name;
  std::u16string Text;
  bool FailOpen;
  bool FailSet;
  bool Expected;
  std::vector<std::u16string> Calls;
};

void PrintTo(const TClipboardCase& row, std::ostream* os) {
  *os << row.Name;
}

const std::vector<TClipboardCase> kClipboardCases = {
    {"text", u"Раз\r\nДва", false, false, true, {u"open", u"empty", u"set:Раз\r\nДва", u"close"}},
    {"empty_text_leaves_clipboard_empty", u"", false, false, true, {u"open", u"empty", u"close"}},
    {"open_fails", u"x", true, false, false, {u"open"}},
    {"set_fails", u"x", false, true, false, {u"open", u"empty", u"set:x", u"close"}},
};

class PutClipboardTextTest : public testing::TestWithParam<TClipboardCase> {};

TEST_P(PutClipboardTextTest, CallsInOrder) {
  const TClipboardCase& c = GetParam();
  TRecordingClipboard clipboard;
  clipboard.fail_open = c.FailOpen;
  clipboard.fail_set = c.FailSet;
  EXPECT_EQ(PutClipboardText(clipboard, c.Text), c.Expected);
  EXPECT_EQ(clipboard.calls, c.Calls);
}

INSTANTIATE_TEST_SUITE_P(Table, PutClipboardTextTest, testing::ValuesIn(kClipboardCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(CopyPageText, PutsPlainTextOfLastPage) {
  TPageState page;
  page.LastPage = u"<h3 align=center>Тост</h3>За &laquo;нас&raquo;!<br>Ура";
  TMemoryClipboard clipboard;
  clipboard.text = u"old";
  CopyPageText(page, clipboard);
  EXPECT_EQ(clipboard.text, u"Тост\r\nЗа «нас»!\r\nУра");
}

TEST(CopyPageText, EmptyLastPageEmptiesClipboard) {
  TPageState page;
  TMemoryClipboard clipboard;
  clipboard.text = u"old";
  CopyPageText(page, clipboard);
  EXPECT_FALSE(clipboard.text.has_value());
  EXPECT_EQ(clipboard.opens, 1);
}

TEST(CopyPageText, BusyClipboardChangesNothing) {
  TPageState page;
  page.LastPage = u"new";
  TMemoryClipboard clipboard;
  clipboard.text = u"old";
  clipboard.fail_open = true;
  CopyPageText(page, clipboard);
  EXPECT_EQ(clipboard.text, u"old");
}

}  // namespace
}  // namespace pestrel
