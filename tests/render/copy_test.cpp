/*
 * Checks that CopyPageText puts the plain-text form of LastPage on the clipboard in one set call,
 * and clears the clipboard when the page is empty. A busy clipboard is left holding its old text.
 */
#include "render/copy.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory.h"

namespace pestrel {
namespace {

TEST(CopyPageText, PutsPlainTextOfLastPage) {
  TPageState page;
  page.LastPage = u"<h3 align=center>Тост</h3>За &laquo;нас&raquo;!<br>Ура";
  TMemoryClipboard clipboard;
  clipboard.text = u"old";
  CopyPageText(page, clipboard);
  // Tags are dropped, entities become their characters, and both "</h3>" and "<br>" become CR LF.
  EXPECT_EQ(clipboard.text, u"Тост\r\nЗа «нас»!\r\nУра");
  EXPECT_EQ(clipboard.sets, 1);
}

TEST(CopyPageText, EmptyLastPageEmptiesClipboard) {
  TPageState page;
  TMemoryClipboard clipboard;
  clipboard.text = u"old";
  CopyPageText(page, clipboard);
  // An empty page clears the clipboard rather than keeping "old", and this still counts as one
  // set.
  EXPECT_FALSE(clipboard.text.has_value());
  EXPECT_EQ(clipboard.sets, 1);
}

TEST(CopyPageText, BusyClipboardChangesNothing) {
  TPageState page;
  page.LastPage = u"new";
  TMemoryClipboard clipboard;
  clipboard.text = u"old";
  clipboard.busy = true;
  CopyPageText(page, clipboard);
  // The old text survives, so nothing is written while the clipboard reports busy.
  EXPECT_EQ(clipboard.text, u"old");
}

}  // namespace
}  // namespace pestrel
