// The platform layer on a desktop: the page's text column and colours, Qt's Russian texts,
// the header strip under a window manager, the program's pictures at any density, and the
// default size of a window on small and scaled screens.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include "platform/page_view.h"
#include "qt/art/raw_picture.h"
#include "qt/desktop.h"
#include "qt/form.h"
#include "qt/html_view.h"
#include "qt/services_qt.h"
#include "qt/strings.h"
#include "tests/ui/ui_fixtures.h"

namespace pestrel {
namespace {

// The night frame gives the body a black ground and green text; the day frame sets neither. Every
// page below is wrapped in one of these frames and closed with kFrameEnd.
const QString kNightFrame = QStringLiteral("<html><body bgcolor=\"black\" text=#00FF00>\r\n");
const QString kDayFrame = QStringLiteral("<html><body>\r\n");
const QString kFrameEnd = QStringLiteral("\r\n</html></body>");

// Converts the page to the UTF-16 form that ShowPage takes.
void Show(THtmlView& view, const QString& page) {
  ShowPage(view, ToU16(page));
}

// Where the text of the page's first paragraph is laid out, across the page area.
QRectF FirstBlock(THtmlView& view) {
  // The rectangle is in document coordinates, so its left edge is the column's offset inside the
  // viewport.
  QTextDocument* document = view.document();
  return document->documentLayout()->blockBoundingRect(document->firstBlock());
}

// Step is a zoom step from 0 to 4. Night selects the black frame.
struct TColumnRow {
  const char* Name;
  int32_t Step;
  bool Night;
};

class TextColumn : public ::testing::TestWithParam<TColumnRow> {};

TEST_P(TextColumn, IsCentredAndAboutSeventyCharactersWideOnAWideArea) {
  const TColumnRow& row = GetParam();
  const QString frame = row.Night ? kNightFrame : kDayFrame;
  // Thirty words of 40 'ж' each, separated by spaces, give 30 × 41 = 1230 characters. That is far
  // more than one line holds even at 1600 pixels, so the first block fills the full column width.
  const QString page = frame + QString(40, QChar(u'ж')).append(' ').repeated(30) + kFrameEnd;
  THtmlView view;
  view.resize(1600, 500);
  view.show();
  // Waits for the window to be exposed, so the viewport has its real width before layout is
  // measured.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // A new page at this size, and the size changed under a page already shown.
  SetZoomLevel(view, row.Step);
  Show(view, page);
  // The first pass measures a page laid out fresh at this zoom. The second moves the zoom away and
  // back under the shown page: step 1 goes to 3 and back to 1. Step 2 is set to 2 both times, so
  // for that row the two passes see the same zoom.
  for (const bool again : {false, true}) {
    if (again) {
      SetZoomLevel(view, 4 - row.Step);
      SetZoomLevel(view, row.Step);
    }
    // The expected width is taken from the view's font after the zoom, so each step has its own
    // width to match.
    const qreal average = QFontMetricsF(view.font()).averageCharWidth();
    const QRectF text = FirstBlock(view);
    const qreal area = view.viewport()->width();
    // The column must come within 2 pixels of kColumnCharacters average characters.
    EXPECT_NEAR(text.width(), kColumnCharacters * average, 2.0) << "again " << again;
    // The gap left of the text equals the gap right of it, so the column is centred.
    EXPECT_NEAR(text.left(), area - text.right(), 2.0) << "centred, again " << again;
    // A left gap over 100 pixels shows the column really is narrower than the 1600-pixel area.
    EXPECT_GT(text.left(), 100);
  }
  // Pixel (3, 3) and a pixel near the right edge both lie outside the centred column. Both must
  // still be black.
  if (row.Night) {
    // The page's black still fills the whole area, outside the column too.
    const QImage image = view.viewport()->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(3, 3)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(image.width() - 3, image.height() / 2)), QColor(Qt::black));
  }
  // Narrower than the column: the text takes the whole width again.
  view.resize(300, 500);
  // At 300 pixels the column cannot fit, so the text falls back to the document margin on each
  // side.
  const QRectF narrow = FirstBlock(view);
  EXPECT_NEAR(narrow.left(), view.document()->documentMargin(), 0.5);
  EXPECT_NEAR(narrow.width(), view.viewport()->width() - 2 * view.document()->documentMargin(),
              0.5);
}

// Every zoom step from 0 to 4 is covered, with both looks at steps 2 and 4.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TextColumn,
    ::testing::Values(TColumnRow{"smallest_day", 0, false}, TColumnRow{"small_night", 1, true},
                      TColumnRow{"medium_day", 2, false}, TColumnRow{"medium_night", 2, true},
                      TColumnRow{"large_night", 3, true}, TColumnRow{"largest_day", 4, false},
                      TColumnRow{"largest_night", 4, true}),
    testing::TRowName());

// Pixels of `image` in the band [top, bottom) that are near `colour`.
int PixelsNear(const QImage& image, int left, int right, int top, int bottom,
               const QColor& colour) {
  // A pixel counts when each of its channels lies within 39 of `colour`, which allows for
  // antialiased edges.
  int count = 0;
  // The band is clipped to the image, so bounds that reach past its edges count only pixels that
  // exist.
  for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) {
    for (int x = std::max(0, left); x < std::min(image.width(), right); ++x) {
      const QColor pixel(image.pixel(x, y));
      if (std::abs(pixel.red() - colour.red()) < 40 &&
          std::abs(pixel.green() - colour.green()) < 40 &&
          std::abs(pixel.blue() - colour.blue()) < 40) {
        ++count;
      }
    }
  }
  return count;
}

class BulletsAndRules : public ::testing::TestWithParam<bool> {};

// Bullets were black on a night page's black, rules grey in both modes.
TEST_P(BulletsAndRules, TakeThePagesTextColour) {
  // The parameter picks the night frame when true and the day frame when false.
  const bool night = GetParam();
  THtmlView view;
  view.resize(300, 200);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  Show(view, (night ? kNightFrame : kDayFrame) + QStringLiteral("<ul><li>пункт</li></ul><hr>") +
                 kFrameEnd);
  // At night the ink expected is the frame's green. By day it is the view's palette text colour,
  // since the day frame sets none.
  const QColor ink = night ? QColor(0, 255, 0) : view.palette().color(QPalette::Text);
  const QImage image = view.viewport()->grab().toImage();
  // The item's first letter; the bullet stands left of it on the same line.
  const QRect letter = view.cursorRect(QTextCursor(view.document()->firstBlock()));
  // The bullet band runs from the left edge to just before the first letter, over that letter's
  // line. The rule band lies below the line and needs more than 100 matching pixels.
  EXPECT_GT(PixelsNear(image, 0, letter.left() - 1, letter.top(), letter.bottom(), ink), 3)
      << "bullet";
  // The rule lies under the item, across the page.
  EXPECT_GT(PixelsNear(image, 0, image.width(), letter.bottom() + 2, image.height() - 1, ink), 100)
      << "rule";
}

INSTANTIATE_TEST_SUITE_P(Modes, BulletsAndRules, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return std::string(row.param ? "night" : "day");
                         });

// The test stops with the package name when the Qt translations cannot be installed, rather than
// reporting every caption as wrong.
TEST(QtTranslations, StockTextsAreRussian) {
  ASSERT_TRUE(InstallQtTranslations(*qApp)) << "qt6-translations-l10n is not installed";
  QMessageBox box(QMessageBox::Warning, QStringLiteral("pestrel"), QStringLiteral("?"),
                  QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Close);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
  EXPECT_EQ(box.button(QMessageBox::Close)->text(), QStringLiteral("Закрыть"));
  // Qt's Russian texts keep the Latin "OK".
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("OK"));

  THtmlView view;
  Show(view, QStringLiteral("<html><body>Текст</body></html>"));
  // createStandardContextMenu hands a new menu to the caller, so unique_ptr deletes it.
  std::unique_ptr<QMenu> page_menu(view.createStandardContextMenu());
  QStringList captions;
  for (QAction* entry : page_menu->actions()) captions << entry->text();
  // The captions are joined with '|' so that one search covers every entry. The '&' before a
  // letter is its mnemonic marker and belongs to the expected caption.
  EXPECT_TRUE(captions.join('|').contains(QStringLiteral("&Копировать")))
      << captions.join('|').toStdString();
  EXPECT_TRUE(captions.join('|').contains(QStringLiteral("Выделить всё")));

  QLineEdit edit;
  std::unique_ptr<QMenu> edit_menu(edit.createStandardContextMenu());
  captions.clear();
  for (QAction* entry : edit_menu->actions()) captions << entry->text();
  EXPECT_TRUE(captions.join('|').contains(QStringLiteral("В&ставить")))
      << captions.join('|').toStdString();
}

// TearDown clears the override so that later tests see the real window-manager detection again.
class DoneStrip : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override { OverrideWindowManager(std::nullopt); }
};

// With a window manager's title bar the strip keeps only "ok"; without one it also names
// the window, as that title bar would.
TEST_P(DoneStrip, NamesTheWindowOnlyWithoutAWindowManager) {
  const bool managed = GetParam();
  OverrideWindowManager(managed);
  // Confirms the override took effect before the form reads it.
  ASSERT_EQ(WindowManagerDecorates(), managed);
  TForm form(nullptr, QStringLiteral("Обновление"));
  bool checked = false;
  // A zero-delay timer runs once RunModal's event loop has started and the form is up. `checked`
  // proves the checks ran at all.
  QTimer::singleShot(0, &form, [&] {
    checked = true;
    EXPECT_TRUE(form.DoneStrip()->isVisible());
    EXPECT_TRUE(form.DoneButton()->isVisible());
    // The caption is hidden under a window manager, but its text is the form's title either way.
    EXPECT_EQ(form.DoneStripCaption()->isVisible(), !managed);
    EXPECT_EQ(form.DoneStripCaption()->text(), QStringLiteral("Обновление"));
    // "ok" keeps its place at the right edge either way.
    EXPECT_GE(form.DoneButton()->mapTo(&form, QPoint(form.DoneButton()->width(), 0)).x(),
              form.width() - 8);
    // Clicking "ok" ends the modal loop. The expectation below shows that gives 1.
    form.DoneButton()->click();
  });
  EXPECT_EQ(RunModal(form), 1);
  EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DoneStrip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return std::string(row.param ? "window_manager" : "bare");
                         });

// This test holds only under the offscreen platform and fails at once on any other.
TEST(DoneStrip, OffscreenHasNoWindowManager) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  EXPECT_FALSE(WindowManagerDecorates());
}

struct TArtRow {
  const char* Name;
  qreal Ratio;
  QSize Pixels;
};

class Art : public ::testing::TestWithParam<TArtRow> {};

TEST_P(Art, LogosKeepTheirSizeAndAreDrawnAtTheScreensDensity) {
  const TArtRow& row = GetParam();
  // Both logos must come out at the same 40 × 55 size.
  for (const char* name : {":/FORM1_IMAGELIST1", ":/FORM2_IMAGELIST1"}) {
    const QPixmap logo = ArtPixmap(QString::fromLatin1(name), row.Ratio);
    ASSERT_FALSE(logo.isNull()) << name;
    EXPECT_EQ(logo.size(), row.Pixels) << name;
    // Below a ratio of 1 the ratio stays 1. Worked case at 1.5: 40 × 1.5 = 60 and 55 × 1.5 = 82.5,
    // shown as 83 pixels, and 83 / 1.5 ≈ 55.3 stays within 0.5 of 55.
    EXPECT_DOUBLE_EQ(logo.devicePixelRatio(), row.Ratio > 1 ? row.Ratio : 1.0) << name;
    EXPECT_NEAR(logo.deviceIndependentSize().width(), 40, 0.5) << name;
    EXPECT_NEAR(logo.deviceIndependentSize().height(), 55, 0.5) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Ratios, Art,
                         ::testing::Values(TArtRow{"one", 1.0, QSize(40, 55)},
                                           TArtRow{"one_and_a_half", 1.5, QSize(60, 83)},
                                           TArtRow{"two", 2.0, QSize(80, 110)},
                                           TArtRow{"three", 3.0, QSize(120, 165)}),
                         testing::TRowName());

// Drawn anew at twice the size, not the small picture blown up: a blown-up picture has
// every pixel twice in each direction.
TEST(Art, DoubleSizeLogosAreDrawnAnew) {
  // Each pixel at an even position is compared with its diagonal neighbour. A picture merely
  // doubled would make them equal everywhere, so more than 100 differences shows it was drawn
  // anew.
  for (const char* name : {":/FORM1_IMAGELIST1", ":/FORM2_IMAGELIST1"}) {
    const QImage fine = ArtPixmap(QString::fromLatin1(name), 2.0).toImage();
    int differing = 0;
    for (int y = 0; y + 1 < fine.height(); y += 2) {
      for (int x = 0; x + 1 < fine.width(); x += 2) {
        if (fine.pixel(x, y) != fine.pixel(x + 1, y + 1)) ++differing;
      }
    }
    EXPECT_GT(differing, 100) << name;
  }
}

TEST(RawPicture, ComesBackAsDrawnAndNothingElseIsTakenForOne) {
  QImage drawn(3, 2, QImage::Format_RGBA8888);
  for (int y = 0; y < 2; ++y) {
    // Each pixel differs in colour and alpha: at x = 2, y = 1 it is (160, 200, 7, 253). A decoder
    // that dropped alpha or swapped channels would therefore not round-trip.
    for (int x = 0; x < 3; ++x) drawn.setPixelColor(x, y, QColor(x * 80, y * 200, 7, 255 - x));
  }
  const QByteArray bytes = EncodeRawPicture(drawn);
  // Four header bytes, then four bytes for each of the 3 × 2 pixels: 28 in all.
  EXPECT_EQ(bytes.size(), 4 + 3 * 2 * 4);
  EXPECT_EQ(DecodeRawPicture(bytes), drawn);
  // The inputs are empty, cut inside the header, one byte short, one byte long, and two
  // hand-written headers. Each must decode to a null image rather than a partial one.
  for (const QByteArray& broken :
       {QByteArray(), bytes.left(3), bytes.left(bytes.size() - 1), bytes + 'x',
        QByteArray::fromHex("00000200") + QByteArray(0, '\0'),
        QByteArray::fromHex("0300ffff") + bytes.mid(4)}) {
    // Only the first 8 bytes are shown as hex, which keeps the failure message short.
    EXPECT_TRUE(DecodeRawPicture(broken).isNull()) << broken.toHex().left(16).toStdString();
  }
}

TEST(ProgramIcon, ComesInEverySizeAfterTheFirstPaint) {
  const QIcon icon = ProgramIcon();
  for (const int size : {16, 32, 48, 64, 128}) {
    EXPECT_EQ(icon.pixmap(QSize(size, size), 1.0).size(), QSize(size, size)) << size;
  }
  // The application icon is cleared first, so the wait below sees only what
  // SetProgramIconAfterFirstPaint sets.
  QGuiApplication::setWindowIcon(QIcon());
  TForm window(nullptr, QStringLiteral("Пестрел"));
  SetProgramIconAfterFirstPaint(window);
  EXPECT_TRUE(QGuiApplication::windowIcon().isNull()) << "not before the window paints";
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // qWaitFor processes events until the window has painted and the icon appears, or until its
  // timeout.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QGuiApplication::windowIcon().isNull(); }));
  // Five sizes are expected, matching the five checked on ProgramIcon above.
  EXPECT_EQ(QGuiApplication::windowIcon().availableSizes().size(), 5);
  // The icon is cleared again so that later tests start without one.
  QGuiApplication::setWindowIcon(QIcon());
}

struct TFitRow {
  const char* Name;
  QRect Available;
  QSize Expected;
};

class FormSize : public ::testing::TestWithParam<TFitRow> {};

TEST_P(FormSize, IsThePortraitDefaultClampedToTheFreeArea) {
  EXPECT_EQ(FittedFormSize(GetParam().Available), GetParam().Expected);
}

// Whenever the free area is too small, 64 pixels are kept clear: 360 − 64 = 296 wide on the phone
// and 482 − 64 = 418 high when scaled twice. At 682 high, 682 − 64 = 618 still fits the default
// 560. At 40 × 30 the size bottoms out at 1 × 1.
INSTANTIATE_TEST_SUITE_P(
    Screens, FormSize,
    ::testing::Values(TFitRow{"desktop", QRect(0, 0, 1280, 994), QSize(360, 560)},
                      // 1280 x 1024 at scale 2, a panel of 30 pixels at the top.
                      TFitRow{"scaled_twice", QRect(0, 30, 640, 482), QSize(360, 418)},
                      TFitRow{"scaled_one_and_a_half", QRect(0, 0, 853, 682), QSize(360, 560)},
                      TFitRow{"phone", QRect(0, 0, 360, 720), QSize(296, 560)},
                      TFitRow{"tiny", QRect(0, 0, 40, 30), QSize(1, 1)}),
    testing::TRowName());

}  // namespace
}  // namespace pestrel
