// Pages that once kept Qt's layout busy for minutes: each is shown within a second of
// processor time, while the page's own text (LastPage, the copy command's text) stays as it
// was. Only what the page area receives changes: the sanitizer adds break opportunities to
// long runs and bounds what it writes, and the page area copies without them.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <optional>
#include <string>

#include "platform/memory.h"
#include "platform/page_view.h"
#include "qt/html_view.h"
#include "qt/strings.h"
#include "render/copy.h"
#include "render/page.h"
#include "render/render.h"
#include "tests/reference/render_reference.h"
#include "tests/support/rows.h"
#include "tests/ui/test_server.h"
#include "tests/ui/ui_fixtures.h"
#include "text/combining_marks.h"
#include "text/html_sanitize.h"
#include "text/html_text.h"

namespace pestrel {
namespace {

using ui_test::ProcessorSeconds;

// No freeze: a page is laid out and shown within this much processor time. The process's
// own time, so that other work on the machine does not count.
constexpr double kNoFreezeSeconds = 1.0;

// The processor time Qt takes to lay out `page` once, in a document as wide as the view's
// text and in its font.
double LayoutSeconds(const THtmlView& view, const std::u16string& page) {
  QTextDocument document;
  document.setDefaultFont(view.font());
  document.setTextWidth(view.viewport()->width());
  const double start = ProcessorSeconds();
  document.setHtml(ToQString(page));
  document.documentLayout()->documentSize();
  return ProcessorSeconds() - start;
}

QString WithoutRunBreaks(QString text) {
  return text.remove(QChar(kSanitizeRunBreak));
}

// An HTML list of `count` items as `item` writes each.
std::u16string List(const QString& item, int count) {
  return ToU16(QStringLiteral("<ul>") + item.repeated(count));
}

struct THostilePage {
  const char* Name;
  bool Html;  // an item of a base with the "html" option
  std::u16string Item;
  std::optional<std::u16string> Copy;  // the copy command's text, where the row checks it
  QString Shown;                       // how the page area's text starts
};

class HostilePages : public ::testing::TestWithParam<THostilePage> {};

TEST_P(HostilePages, AreShownWithinASecondAndTheirTextStaysExact) {
  const THostilePage& row = GetParam();
  const auto render = row.Html ? RenderHtml : RenderText;
  const TViewerSettings settings;
  // The page exactly as the renderer hands it over.
  TMemoryPageView handed;
  TPageState handed_state;
  render(settings, handed_state, handed, row.Item);

  THtmlView view;
  view.resize(360, 560);
  view.show();
  TPageState page;
  const double start = ProcessorSeconds();
  render(settings, page, view, row.Item);
  view.grab();  // painted
  const double shown = ProcessorSeconds() - start;
  const double layout = LayoutSeconds(view, SanitizeHtml(handed.Page));
  EXPECT_LT(layout, kNoFreezeSeconds) << "one layout of what the page area receives";
  EXPECT_LT(shown, kNoFreezeSeconds) << "rendered, laid out and painted in the page area";
  RecordProperty("layout_ms", static_cast<int>(layout * 1000));
  RecordProperty("shown_ms", static_cast<int>(shown * 1000));
  std::printf("%s: one layout %.0f ms, shown %.0f ms of processor time\n", row.Name, layout * 1000,
              shown * 1000);

  // The page's own text is what it was.
  EXPECT_TRUE(page.LastPage ==
              (row.Html ? row.Item : reference::PlainPageContent(row.Item, false, false)));
  if (row.Copy) {
    TMemoryClipboard clipboard;
    CopyPageText(page, clipboard);
    ASSERT_TRUE(clipboard.text.has_value());
    EXPECT_TRUE(*clipboard.text == *row.Copy) << "the copy command's text";
  }

  // The page area shows the text, and copies it without the breaks added.
  const QString text = WithoutRunBreaks(view.toPlainText());
  EXPECT_TRUE(text.startsWith(row.Shown)) << text.left(40).toStdString();
  view.selectAll();
  view.copy();
  const QString copied = QApplication::clipboard()->text();
  EXPECT_FALSE(copied.contains(QChar(kSanitizeRunBreak)));
  EXPECT_EQ(copied.size(), text.size());
  EXPECT_TRUE(copied == text);
  EXPECT_FALSE(copied.contains(QChar(0))) << "a reference of 0 drawn as a box";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HostilePages,
    ::testing::Values(
        THostilePage{"item_of_900_KiB_of_a", false, std::u16string(900 * 1024, u'a'),
                     std::u16string(900 * 1024, u'a'), QString(1000, u'a')},
        THostilePage{"item_of_1000_KiB_of_quotation_marks", false,
                     std::u16string(1000 * 1024, u'\u2039'), std::u16string(1000 * 1024, u'\u2039'),
                     QString(1000, u'\u2039')},
        // Each "<" becomes "&lt;" in the page: 4 M characters.
        THostilePage{"item_of_1_MB_of_angle_brackets", false, std::u16string(1000000, u'<'),
                     std::u16string(1000000, u'<'), QString(1000, u'<')},
        THostilePage{"html_item_of_1_MB_of_angle_brackets", true, std::u16string(1000000, u'<'),
                     std::nullopt, QString(1000, u'<')},
        // Items with text are the slow kind; empty ones Qt leaves out.
        THostilePage{"list_of_16383_items", true, List(QStringLiteral("<li>я"), 16383),
                     std::nullopt, QStringLiteral("я\nя\nя")},
        THostilePage{"list_of_16383_empty_items", true, List(QStringLiteral("<li>"), 16383) + u"x",
                     std::nullopt, QStringLiteral("x")},
        // What reaches the page from a large favourite: only the start is read.
        THostilePage{"item_of_8_MiB_of_a", false, std::u16string(8 << 20, u'a'),
                     std::u16string(8 << 20, u'a'), QString(1000, u'a')},
        THostilePage{"reference_of_the_character_0", true, u"а&#0;б&#x0;в", u"а&#0;б&#x0;в",
                     QStringLiteral("абв")}),
    testing::TRowName());

// An update answer of one word of 900 KiB (under the answer's cap of 1 MiB) was still being
// laid out after 300 s.
TEST(HostileAnswer, OneLongWordIsShownWithinASecond) {
  const QByteArray word(900 * 1024, 'x');
  ui_test::TTestServer server(
      ui_test::TTestServer::Response(200, "text/html", "<html><body>" + word + "</body></html>"));
  THtmlView view;
  view.resize(360, 560);
  view.show();
  QSignalSpy shown(&view, &THtmlView::NavigationShown);
  const double start = ProcessorSeconds();
  view.Navigate(ToU16(QStringLiteral("http://%1/check.php").arg(server.Host())));
  ASSERT_TRUE(shown.wait(20000));
  view.grab();
  const double seconds = ProcessorSeconds() - start;
  EXPECT_LT(seconds, kNoFreezeSeconds);
  EXPECT_TRUE(WithoutRunBreaks(view.toPlainText()).startsWith(QString(1000, u'x')));
  std::printf(
      "update answer of one 900 KiB word: fetched and shown in %.0f ms of processor "
      "time\n",
      seconds * 1000);
}

// No break goes before a combining mark, as Qt would take it into the mark's cluster: the
// table holds every mark of Qt's own Unicode data, and besides them only characters of the
// kinds a letter also takes into its cluster.
TEST(CombiningMarks, AreQtsMarks) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const QChar::Category category = QChar::category(c);
    const bool mark = category == QChar::Mark_NonSpacing ||
                      category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing;
    if (mark) {
      ASSERT_TRUE(IsCombiningMark(c)) << std::hex << static_cast<uint32_t>(c);
    } else if (IsCombiningMark(c)) {
      // Joiners and tags, jamo, sound marks, emoji modifiers, or unassigned between marks.
      ASSERT_TRUE(category == QChar::Other_Format || category == QChar::Letter_Other ||
                  category == QChar::Letter_Modifier || category == QChar::Symbol_Modifier ||
                  category == QChar::Other_NotAssigned)
          << std::hex << static_cast<uint32_t>(c);
    }
  }
}

}  // namespace
}  // namespace pestrel
