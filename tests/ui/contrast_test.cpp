// Every text the windows draw from their palettes stands out from its ground at least as
// much as WCAG 2 level AA asks, by day and by night.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <functional>
#include <utility>

#include "qt/accessible.h"
#include "qt/form.h"
#include "tests/support/rows.h"
#include "ui/header.h"

namespace pestrel {
namespace {

using testing::PrintTo;

// The selection Qt's own look draws: white on this blue.
constexpr QRgb kQtSelection = 0xff308cc6;

// Each row is checked against the WCAG ratio to within 0.01. For black on white that is (1.0 +
// 0.05) / (0.0 + 0.05) = 21.
TEST(ContrastRatioTest, FollowsTheWcagFormula) {
  struct TRow {
    const char* Name;
    QColor A;
    QColor B;
    double Expected;
  };
  // Swapping the two colours must give the same figure, and a colour against itself gives the
  // floor of 1. The last two rows pin the low figures that the replacements below exist for.
  const TRow rows[] = {
      {"BlackOnWhite", Qt::black, Qt::white, 21.0},
      {"SameColour", QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77), 1.0},
      {"OrderDoesNotMatter", Qt::white, Qt::black, 21.0},
      // The measured figures the desktop's selection and the title were reported with.
      {"QtSelection", Qt::white, QColor::fromRgb(kQtSelection), 3.69},
      {"YellowOnLightGrey", QColor(255, 255, 0), QColor(0xef, 0xef, 0xef), 1.07},
  };
  // The row's name is streamed into the failure message, because a plain array loop gives no other
  // way to tell which row failed.
  for (const TRow& row : rows) {
    EXPECT_NEAR(ContrastRatio(row.A, row.B), row.Expected, 0.01) << row.Name;
  }
}

// A palette is built with Qt's own blue selection, which the table above puts at 3.69 against
// white. ReadablePalette must swap that highlight for kDaySelection, bring the highlighted text up
// to kMinTextContrast, and leave every other role as it was.
TEST(ReadablePaletteTest, ReplacesOnlyAFaintSelection) {
  // Qt derives the palette's other roles, the window among them, from this single colour.
  QPalette faint(QColor(0xef, 0xef, 0xef));
  faint.setColor(QPalette::Highlight, QColor::fromRgb(kQtSelection));
  faint.setColor(QPalette::HighlightedText, Qt::white);
  const QPalette mended = ReadablePalette(faint);
  // Both groups are checked, because an unfocused window draws its selection from the Inactive
  // group.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    EXPECT_EQ(mended.color(group, QPalette::Highlight), QColor::fromRgb(kDaySelection));
    EXPECT_GE(ContrastRatio(mended.color(group, QPalette::HighlightedText),
                            mended.color(group, QPalette::Highlight)),
              kMinTextContrast);
  }
  // Only the selection may change. The window colour passes through untouched.
  EXPECT_EQ(mended.color(QPalette::Window), faint.color(QPalette::Window));

  // The copy differs from the faint palette in its highlight alone. White on black is 21, so a
  // selection that is already readable must be kept.
  QPalette strong = faint;
  strong.setColor(QPalette::Highlight, Qt::black);
  EXPECT_EQ(ReadablePalette(strong).color(QPalette::Highlight), QColor(Qt::black))
      << "a readable selection of the desktop stays";
}

// The colours are produced by a function rather than stored. The palettes are then read only when
// each test body runs, not when the rows are listed.
struct TPairRow {
  const char* Name;
  std::function<std::pair<QColor, QColor>()> Colours;  // text, ground
};

class TextContrastTest : public ::testing::TestWithParam<TPairRow> {};

TEST_P(TextContrastTest, IsAtLeastAA) {
  // The pair's first colour is the text and its second the ground it is drawn on.
  const auto [text, ground] = GetParam().Colours();
  EXPECT_GE(ContrastRatio(text, ground), kMinTextContrast)
      << text.name().toStdString() << " on " << ground.name().toStdString();
}

// The day look: the desktop's palette as the reader shows it.
QPalette Day() {
  // The desktop palette is passed through the same ReadablePalette step the program applies, so a
  // faint desktop selection is measured after it has been replaced.
  return ReadablePalette(QApplication::palette());
}

// Builds a row's colour source: each call rebuilds the palette from `palette` and reads the text
// and ground roles from the given group.
std::function<std::pair<QColor, QColor>()> Roles(std::function<QPalette()> palette,
                                                 QPalette::ColorGroup group,
                                                 QPalette::ColorRole text,
                                                 QPalette::ColorRole ground) {
  // The lambda captures by value, because it outlives the arguments of Roles and is called later
  // from the test body.
  return [=] {
    const QPalette look = palette();
    return std::pair{look.color(group, text), look.color(group, ground)};
  };
}

// For colours that come from no palette, such as the title's outline and letters.
std::function<std::pair<QColor, QColor>()> Fixed(QColor text, QColor ground) {
  return [=] { return std::pair{text, ground}; };
}

// Both looks are held as std::function so that Roles can take them alike. NightPalette is wrapped
// in a lambda to match that type.
const std::function<QPalette()> kDay = Day;
const std::function<QPalette()> kNight = [] { return NightPalette(); };

// The palette rows cover every text role on its ground, by day and by night. The strip rows check
// the focused "done" button with ink and strip swapped, since focus inverts it. The table above
// puts yellow on the panel grey at 1.07, so the title's outline is checked against both the panel
// and the yellow letters.
INSTANTIATE_TEST_SUITE_P(
    Looks, TextContrastTest,
    ::testing::Values(
        TPairRow{"DayListText", Roles(kDay, QPalette::Active, QPalette::Text, QPalette::Base)},
        TPairRow{"DayLabels",
                 Roles(kDay, QPalette::Active, QPalette::WindowText, QPalette::Window)},
        TPairRow{"DaySoftKeys",
                 Roles(kDay, QPalette::Active, QPalette::ButtonText, QPalette::Button)},
        TPairRow{"DaySelectedRow",
                 Roles(kDay, QPalette::Active, QPalette::HighlightedText, QPalette::Highlight)},
        TPairRow{"DaySelectedRowInactive",
                 Roles(kDay, QPalette::Inactive, QPalette::HighlightedText, QPalette::Highlight)},
        TPairRow{"NightListText", Roles(kNight, QPalette::Active, QPalette::Text, QPalette::Base)},
        TPairRow{"NightLabels",
                 Roles(kNight, QPalette::Active, QPalette::WindowText, QPalette::Window)},
        TPairRow{"NightSoftKeys",
                 Roles(kNight, QPalette::Active, QPalette::ButtonText, QPalette::Button)},
        TPairRow{"NightSelectedRow",
                 Roles(kNight, QPalette::Active, QPalette::HighlightedText, QPalette::Highlight)},
        TPairRow{"NightSelectedRowInactive",
                 Roles(kNight, QPalette::Inactive, QPalette::HighlightedText, QPalette::Highlight)},
        TPairRow{"NightToolTip",
                 Roles(kNight, QPalette::Active, QPalette::ToolTipText, QPalette::ToolTipBase)},
        TPairRow{"NightLinks", Roles(kNight, QPalette::Active, QPalette::Link, QPalette::Base)},
        TPairRow{"NightPlaceholder",
                 Roles(kNight, QPalette::Active, QPalette::PlaceholderText, QPalette::Base)},
        TPairRow{"DayStripCaption",
                 [] { return std::pair{StripColours(false).Ink, StripColours(false).Strip}; }},
        TPairRow{"DayDoneButton",
                 [] { return std::pair{StripColours(false).Ink, StripColours(false).Button}; }},
        TPairRow{"DayDoneButtonFocused",
                 [] { return std::pair{StripColours(false).Strip, StripColours(false).Ink}; }},
        TPairRow{"NightStripCaption",
                 [] { return std::pair{StripColours(true).Ink, StripColours(true).Strip}; }},
        TPairRow{"NightDoneButton",
                 [] { return std::pair{StripColours(true).Ink, StripColours(true).Button}; }},
        TPairRow{"NightDoneButtonFocused",
                 [] { return std::pair{StripColours(true).Strip, StripColours(true).Ink}; }},
        // The title keeps its yellow on the panel's grey; its ring carries the contrast.
        TPairRow{
            "DayTitleRingOnPanel",
            [] { return std::pair{QColor::fromRgb(kTitleOutline), Day().color(QPalette::Window)}; }},
        TPairRow{"TitleLettersOnRing", Fixed(QColor(255, 255, 0), QColor::fromRgb(kTitleOutline))},
        TPairRow{
            "NightTitleOnPanel",
            [] { return std::pair{QColor(255, 255, 0), NightPalette().color(QPalette::Window)}; }}),
    testing::TRowName());

}  // namespace
}  // namespace pestrel
