// The viewer as a desktop reader uses it: its keys against its menu entries, the strip that
// says where the reader is, and the night look of everything the viewer opens.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <ostream>

#include "qt/form.h"
#include "qt/html_view.h"
#include "tests/ui/ui_fixtures.h"
#include "ui/main_form.h"
#include "ui/matches_form.h"
#include "ui/party_form.h"
#include "ui/search_form.h"
#include "ui/viewer_form.h"
#include "viewer/settings.h"

namespace pestrel {
namespace {

using ui_test::AnswerSearch;
using ui_test::NumberedItems;
using ui_test::OnModal;
using ui_test::PageText;
using ui_test::TFixtureBase;

// One reader with its own settings, fixture folder and main window, so two readers start
// from the same state.
class TReader {
 public:
  // The base is written before the main form is built, so Build finds it from the program path
  // beside it.
  explicit TReader(const TFixtureBase& base) {
    folder_.Add(base);
    main_ = std::make_unique<TMainForm>(harness_.Context);
    EXPECT_TRUE(main_->Build(folder_.ProgramPath(), nullptr));
    main_->show();
    // Waiting for activation lets the main window's shortcuts reach it.
    EXPECT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  }

  // Opens the base and runs `steps` while the viewer is shown.
  void Read(const std::function<void(TViewerForm&)>& steps) {
    ui_test::ReadInViewer(*main_, steps);
  }

  ui_test::THarness& Harness() { return harness_; }

 private:
  ui_test::TFixtureFolder folder_;
  // Members are destroyed in reverse order, so main_ goes before the harness whose Context it was
  // built from.
  ui_test::THarness harness_;
  std::unique_ptr<TMainForm> main_;
};

// Everything a command can change that the reader sees or keeps.
struct TSnapshot {
  QString Page;
  QString Strip;
  int Zoom = 0;
  int Scroll = 0;
  QList<bool> Marks;  // every checkable entry, in tag order
  bool NightMode = false;
  int32_t FontSize = 0;
  int32_t Position = 0;
  int32_t SearchStart = 0;
  std::string SearchPattern;
  std::u16string Clipboard;
  bool NightLook = false;
  bool Open = true;

  // The defaulted comparison checks every field, so any change to the page, strip, marks,
  // settings, clipboard or visibility makes two snapshots unequal.
  bool operator==(const TSnapshot&) const = default;
};

// gtest finds this PrintTo through the snapshot's namespace and uses it to show snapshots in
// failures.
void PrintTo(const TSnapshot& shot, std::ostream* out) {
  *out << "{page \"" << shot.Page.toStdString() << "\", strip \"" << shot.Strip.toStdString()
       << "\", zoom " << shot.Zoom << ", scroll " << shot.Scroll << ", night " << shot.NightMode
       << ", size " << shot.FontSize << ", position " << shot.Position << ", search start "
       << shot.SearchStart << ", open " << shot.Open << ", marks";
  for (const bool mark : shot.Marks) *out << ' ' << mark;
  *out << '}';
}

TSnapshot Snap(TViewerForm& viewer, ui_test::THarness& harness) {
  TSnapshot shot;
  shot.Page = PageText(viewer.Html());
  shot.Strip = viewer.PositionStrip()->text();
  shot.Zoom = viewer.Html()->ZoomStep();
  shot.Scroll = viewer.Html()->verticalScrollBar()->value();
  // Every tag from night mode up to resume reading is tried; only entries that exist and are
  // checkable add a mark, in tag order.
  for (uint32_t tag = kTagNightMode; tag <= kTagResumeReading; ++tag) {
    if (QAction* entry = viewer.Entry(tag); entry && entry->isCheckable()) {
      shot.Marks.append(entry->isChecked());
    }
  }
  const TProgramState& state = harness.State;
  shot.NightMode = state.Settings.NightMode;
  shot.FontSize = state.Settings.FontSize;
  shot.Position = viewer.Logic()->Reading().Position;
  shot.SearchStart = state.Search.SearchStart;
  shot.SearchPattern = state.Search.SearchPattern;
  // An empty memory clipboard reads as a fixed marker text, so an unset clipboard and a set one
  // still compare as different.
  shot.Clipboard = harness.Clipboard.text.value_or(u"(пусто)");
  shot.NightLook = HasNightLook(&viewer);
  shot.Open = viewer.isVisible();
  return shot;
}

// How a key reaches the viewer: as a shortcut of the active window, or, as without a window
// manager after a modal window, as a plain key press to the page area of a window that is
// not the active one.
enum class TRoute { Shortcut, PlainKeyPress };

void Press(TViewerForm& viewer, TRoute route, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  if (route == TRoute::Shortcut) {
    // Window shortcuts fire only in the active window, so the route waits for the viewer to be
    // active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    QTest::keyClick(viewer.Html(), key, modifiers);
    return;
  }
  // With no active window the key cannot come as a window shortcut; the ASSERT proves that case
  // really holds before the event goes straight to the page area.
  QApplication::setActiveWindow(nullptr);
  ASSERT_FALSE(viewer.isActiveWindow());
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QCoreApplication::sendEvent(viewer.Html(), &press);
}

struct TKeyRow {
  const char* Name;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
  uint32_t Tag;  // the entry the key stands for
  // Runs after the first step and before the first snapshot, to set up the state the key acts on.
  std::function<void(TViewerForm&)> Before = nullptr;
  QString Word = {};  // typed into the search dialog the command opens, if any
};

class ViewerKeys : public ::testing::TestWithParam<std::tuple<TKeyRow, TRoute>> {};

TEST_P(ViewerKeys, DoWhatTheirEntryDoesMarksIncluded) {
  // Each row runs twice in fresh readers: once by key, once by its menu entry. The two end
  // snapshots must be equal, and each must differ from its start.
  const auto& [row, route] = GetParam();
  const TFixtureBase base{"23_keys", "Клавиши", "noshuffle,obscene", NumberedItems(5)};
  auto run = [&](bool by_key) {
    TReader reader(base);
    TSnapshot before;
    TSnapshot after;
    reader.Read([&](TViewerForm& viewer) {
      // Both runs start from the first item shown.
      viewer.SoftKeys()->PressRight();
      if (row.Before) row.Before(viewer);
      before = Snap(viewer, reader.Harness());
      // The search answer is armed before the command, because the dialog's loop blocks inside the
      // key press or trigger.
      if (!row.Word.isEmpty()) AnswerSearch(row.Word);
      if (by_key) {
        Press(viewer, route, row.Key, row.Modifiers);
      } else {
        viewer.Entry(row.Tag)->trigger();
      }
      after = Snap(viewer, reader.Harness());
    });
    EXPECT_NE(after, before) << (by_key ? "the key" : "the entry") << " changed nothing";
    return after;
  };
  EXPECT_EQ(run(true), run(false));
}

void ChooseLargest(TViewerForm& viewer) {
  // Size entries run from kTagFontSizeFirst to +4, the largest; the edge test below shows +4 as
  // zoom step 4.
  viewer.Entry(kTagFontSizeFirst + 4)->trigger();
}

void SearchForNumber(TViewerForm& viewer) {
  AnswerSearch(QStringLiteral("номер"));
  // A search by word first, so F3 has a word to look for again.
  viewer.Entry(kTagFind)->trigger();
}

// The list of every match appears: its second row is chosen with Enter.
void ChooseSecondMatch(TViewerForm& /*viewer*/) {
  OnModal(QStringLiteral("MatchesForm"), [](QWidget* window) {
    auto& list = *static_cast<TMatchesForm*>(window);
    // Row index 1 is the second match; Return chooses it.
    list.List()->setCurrentIndex(list.List()->model()->index(1, 0));
    QTest::keyClick(list.List(), Qt::Key_Return);
  });
}

// The show appears: one step on, then Escape.
void StepInTheShow(TViewerForm& /*viewer*/) {
  OnModal(QStringLiteral("PartyForm"), [](QWidget* window) {
    auto& party = *static_cast<TPartyForm*>(window);
    // One step in the show, then Escape ends it so the F5 press returns.
    QTest::keyClick(party.Html(), Qt::Key_Right);
    QTest::keyClick(party.Html(), Qt::Key_Escape);
  });
}

// Every row runs by both routes; the default size is +2, so Ctrl+Plus means +3 and Ctrl+Minus +1,
// while from the largest (+4) Ctrl+Minus gives +3 and Ctrl+0 returns to +2.
INSTANTIATE_TEST_SUITE_P(
    Keys, ViewerKeys,
    ::testing::Combine(
        ::testing::Values(
            TKeyRow{"right", Qt::Key_Right, Qt::NoModifier, kTagNext},
            TKeyRow{"n", Qt::Key_N, Qt::NoModifier, kTagNext},
            // A short page is at its end at once.
            TKeyRow{"page_down_at_the_end", Qt::Key_PageDown, Qt::NoModifier, kTagNext},
            TKeyRow{"left", Qt::Key_Left, Qt::NoModifier, kTagPrevious},
            TKeyRow{"p", Qt::Key_P, Qt::NoModifier, kTagPrevious},
            TKeyRow{"ctrl_f", Qt::Key_F, Qt::ControlModifier, kTagFind, nullptr,
                    QStringLiteral("номер 3")},
            TKeyRow{"f3", Qt::Key_F3, Qt::NoModifier, kTagFindNext, SearchForNumber},
            TKeyRow{"f3_without_a_word", Qt::Key_F3, Qt::NoModifier, kTagFindNext, nullptr,
                    QStringLiteral("номер 4")},
            TKeyRow{"ctrl_plus", Qt::Key_Plus, Qt::ControlModifier, kTagFontSizeFirst + 3},
            TKeyRow{"ctrl_shift_plus", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier,
                    kTagFontSizeFirst + 3},
            TKeyRow{"ctrl_equals", Qt::Key_Equal, Qt::ControlModifier, kTagFontSizeFirst + 3},
            TKeyRow{"ctrl_keypad_plus", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier,
                    kTagFontSizeFirst + 3},
            TKeyRow{"ctrl_minus", Qt::Key_Minus, Qt::ControlModifier, kTagFontSizeFirst + 1},
            TKeyRow{"ctrl_minus_from_largest", Qt::Key_Minus, Qt::ControlModifier,
                    kTagFontSizeFirst + 3, ChooseLargest},
            TKeyRow{"ctrl_0", Qt::Key_0, Qt::ControlModifier, kTagFontSizeFirst + 2, ChooseLargest},
            TKeyRow{"ctrl_shift_n", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier,
                    kTagNightMode},
            TKeyRow{"ctrl_shift_n_back_to_day", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier,
                    kTagNightMode, [](TViewerForm& v) { v.Entry(kTagNightMode)->trigger(); }},
            TKeyRow{"ctrl_d", Qt::Key_D, Qt::ControlModifier, kTagFavourite},
            TKeyRow{"ctrl_d_again", Qt::Key_D, Qt::ControlModifier, kTagFavourite,
                    [](TViewerForm& v) { v.Entry(kTagFavourite)->trigger(); }},
            TKeyRow{"ctrl_shift_f", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, kTagFindAll,
                    ChooseSecondMatch, QStringLiteral("номер")},
            TKeyRow{"f5", Qt::Key_F5, Qt::NoModifier, kTagParty, StepInTheShow}),
        ::testing::Values(TRoute::Shortcut, TRoute::PlainKeyPress)),
    [](const ::testing::TestParamInfo<std::tuple<TKeyRow, TRoute>>& row) {
      // E.g. the row "right" by the plain route is named "right_key_press".
      return std::string(std::get<0>(row.param).Name) +
             (std::get<1>(row.param) == TRoute::Shortcut ? "_shortcut" : "_key_press");
    });

// Keys that go no further than the window: the largest size has no larger one.
TEST(ViewerKeysAtTheEdges, SizeKeysStopAtTheLargestAndSmallest) {
  TReader reader({"23_edges", "Края", "noshuffle", NumberedItems(3)});
  reader.Read([&](TViewerForm& viewer) {
    ChooseLargest(viewer);
    // At the largest size, Ctrl+Plus keeps zoom step 4 and the last size entry checked.
    QTest::keyClick(viewer.Html(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(viewer.Html()->ZoomStep(), 4);
    EXPECT_TRUE(viewer.Entry(kTagFontSizeFirst + 4)->isChecked());
    // Six presses are more than the four steps from 4 to 0, so the last presses must leave the
    // size at 0.
    for (int press = 0; press < 6; ++press) {
      QTest::keyClick(viewer.Html(), Qt::Key_Minus, Qt::ControlModifier);
    }
    EXPECT_EQ(viewer.Html()->ZoomStep(), 0);
    EXPECT_TRUE(viewer.Entry(kTagFontSizeFirst)->isChecked());
    EXPECT_EQ(reader.Harness().State.Settings.FontSize, 0);
  });
}

// A base of one item offers no stepping and no search; their keys do nothing either.
TEST(ViewerKeysAtTheEdges, HiddenEntriesAreNotReachedByTheirKeys) {
  TReader reader({"23_single", "Статья", "", {"Единственная запись"}});
  bool dialog_opened = false;
  QTimer watch;
  // Any search dialog that opens is recorded and ended with done(2), so a wrongly opened dialog
  // fails the test instead of blocking it.
  QObject::connect(&watch, &QTimer::timeout, [&dialog_opened] {
    auto* modal = qobject_cast<TSearchForm*>(QApplication::activeModalWidget());
    if (!modal) return;
    dialog_opened = true;
    modal->done(2);
  });
  reader.Read([&](TViewerForm& viewer) {
    watch.start(10);
    const TSnapshot before = Snap(viewer, reader.Harness());
    // With one item the strip counts it as read at once: 1 / 1.
    EXPECT_EQ(before.Strip, QStringLiteral("Статья · 1 / 1"));
    for (const auto& [key, modifiers] :
         std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
             {Qt::Key_Right, Qt::NoModifier},
             {Qt::Key_N, Qt::NoModifier},
             {Qt::Key_PageDown, Qt::NoModifier},
             {Qt::Key_Left, Qt::NoModifier},
             {Qt::Key_P, Qt::NoModifier},
             {Qt::Key_F, Qt::ControlModifier},
             {Qt::Key_F3, Qt::NoModifier},
             {Qt::Key_F2, Qt::NoModifier}}) {
      QTest::keyClick(viewer.Html(), key, modifiers);
      // Each key must leave the snapshot as it was; a failure names the key sequence.
      EXPECT_EQ(Snap(viewer, reader.Harness()), before)
          << QKeySequence(key | modifiers).toString().toStdString();
    }
    watch.stop();
  });
  EXPECT_FALSE(dialog_opened);
}

TEST(ViewerKeysAtTheEdges, PageDownReadsToThePagesEndThenOn) {
  std::string long_item;
  // "|" marks a line break in an item, as the copy test shows; 200 lines make the item taller than
  // the page.
  for (int line = 0; line < 200; ++line) long_item += "Строка " + std::to_string(line) + "|";
  TReader reader({"23_long", "Длинная", "noshuffle", {long_item, "Короткая запись"}});
  reader.Read([&](TViewerForm& viewer) {
    viewer.SoftKeys()->PressRight();
    ASSERT_TRUE(PageText(viewer.Html()).startsWith(QStringLiteral("Строка 0")));
    QScrollBar* bar = viewer.Html()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the item must not fit the page";
    int presses = 0;
    int last = -1;
    // At most 100 presses bound the loop; each one must scroll further and stay on the same item.
    while (bar->value() < bar->maximum() && presses < 100) {
      QTest::keyClick(viewer.Html(), Qt::Key_PageDown);
      EXPECT_GT(bar->value(), last) << "each press scrolls on";
      last = bar->value();
      ++presses;
      ASSERT_TRUE(PageText(viewer.Html()).startsWith(QStringLiteral("Строка 0")));
    }
    EXPECT_GT(presses, 1);
    // Once the page is at its end, PageDown steps to the next item.
    QTest::keyClick(viewer.Html(), Qt::Key_PageDown);
    EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("Короткая запись"));
    EXPECT_EQ(viewer.PositionStrip()->text(), QStringLiteral("Длинная · 2 / 2"));
  });
}

TEST(ViewerKeysAtTheEdges, CtrlCCopiesTheSelectionOrElseTheWholePage) {
  TReader reader({"23_copy", "Копия", "noshuffle", {"Первая|строка", "Вторая"}});
  reader.Read([&](TViewerForm& viewer) {
    viewer.SoftKeys()->PressRight();
    ui_test::THarness& harness = reader.Harness();
    // A known text on the system clipboard shows that copying the whole page leaves it alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("прежнее"));
    QTest::keyClick(viewer.Html(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(harness.Clipboard.text.has_value()) << "the page went through CopyPageText";
    // With no selection the whole page goes to the program's clipboard, its line breaks as CRLF.
    EXPECT_EQ(*harness.Clipboard.text, u"Первая\r\nстрока");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("прежнее"));

    // Reset, so the next check shows that a selection copy does not go to the program's clipboard.
    harness.Clipboard.text.reset();
    QTextCursor cursor = viewer.Html()->textCursor();
    cursor.movePosition(QTextCursor::Start);
    // Selects the first word, which then goes to the system clipboard.
    cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    viewer.Html()->setTextCursor(cursor);
    QTest::keyClick(viewer.Html(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Первая"));
    EXPECT_FALSE(harness.Clipboard.text.has_value());
  });
}

struct TCloseRow {
  const char* Name;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
};

class ViewerCloseKeys : public ::testing::TestWithParam<TCloseRow> {};

TEST_P(ViewerCloseKeys, AreACloseRequest) {
  TReader reader({"23_close", "База", "noshuffle", NumberedItems(3)});
  bool ended = false;
  reader.Read([&](TViewerForm& viewer) {
    QTest::keyClick(viewer.Html(), GetParam().Key, GetParam().Modifiers);
    ended = !viewer.isVisible();
    // Both keys end the viewer with result -1, as a close request does.
    EXPECT_EQ(viewer.result(), -1);
  });
  EXPECT_TRUE(ended);
}

INSTANTIATE_TEST_SUITE_P(Keys, ViewerCloseKeys,
                         ::testing::Values(TCloseRow{"escape", Qt::Key_Escape, Qt::NoModifier},
                                           TCloseRow{"ctrl_w", Qt::Key_W, Qt::ControlModifier}),
                         testing::TRowName());

TEST(PositionStrip, FollowsStepsWrapsAndSearchHits) {
  TReader reader({"23_strip", "Тосты", "noshuffle", NumberedItems(4)});
  reader.Read([&](TViewerForm& viewer) {
    QLabel* strip = viewer.PositionStrip();
    EXPECT_TRUE(strip->isVisible());
    // Between the page and the soft keys.
    EXPECT_GE(strip->mapTo(&viewer, QPoint(0, 0)).y(),
              viewer.Html()->mapTo(&viewer, QPoint(0, viewer.Html()->height())).y());
    EXPECT_LE(strip->mapTo(&viewer, QPoint(0, strip->height())).y(),
              viewer.SoftKeys()->mapTo(&viewer, QPoint(0, 0)).y());
    // Before any item is read, the strip shows the base's name and its item count.
    EXPECT_EQ(strip->text(), QStringLiteral("Тосты · 4"));
    // The first item read is 1, whichever place of the order it holds.
    QTest::keyClick(viewer.Html(), Qt::Key_Right);
    EXPECT_EQ(strip->text(), QStringLiteral("Тосты · 1 / 4"));
    QTest::keyClick(viewer.Html(), Qt::Key_Right);
    EXPECT_EQ(strip->text(), QStringLiteral("Тосты · 2 / 4"));
    viewer.SoftKeys()->PressRight();
    EXPECT_EQ(strip->text(), QStringLiteral("Тосты · 3 / 4"));
    viewer.SoftKeys()->PressRight();
    EXPECT_EQ(strip->text(), QStringLiteral("Тосты · 4 / 4"));
    viewer.SoftKeys()->PressRight();
    // Stepping past the last item wraps to the first and says so; stepping back before the first,
    // below, says "с конца".
    EXPECT_EQ(strip->text(), QStringLiteral("Тосты · 1 / 4 · с начала"));
    AnswerSearch(QStringLiteral("номер 2"));
    viewer.Entry(kTagFind)->trigger();
    EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("Запись номер 2"));
    // A search hit starts the count again at 1.
    EXPECT_EQ(strip->text(), QStringLiteral("Тосты · 1 / 4"));
    viewer.Entry(kTagPrevious)->trigger();
    EXPECT_EQ(strip->text(), QStringLiteral("Тосты · 4 / 4 · с конца"));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Пестрел"));
  });
}

// What a screen reader is told: the page's description follows the strip, in words.
TEST(PageAccessibility, CaretBrowsingKeepsSteppingOnNAndPAndThePlaceIsTold) {
  TReader reader({"23_caret", "Тосты", "noshuffle", NumberedItems(4)});
  reader.Read([&](TViewerForm& viewer) {
    THtmlView* page = viewer.Html();
    QLabel* strip = viewer.PositionStrip();
    // The page's description changes from the item count before reading to "i из n" once items are
    // read.
    EXPECT_EQ(page->accessibleName(), QStringLiteral("Текст записи"));
    EXPECT_EQ(page->accessibleDescription(), QStringLiteral("Тосты, записей: 4"));
    QTest::keyClick(page, Qt::Key_Right);
    ASSERT_EQ(strip->text(), QStringLiteral("Тосты · 1 / 4"));
    EXPECT_EQ(page->accessibleDescription(), QStringLiteral("Тосты, 1 из 4"));

    // F7 turns caret browsing on: arrows move the caret, while N and P still step.
    QTest::keyClick(page, Qt::Key_F7);
    ASSERT_TRUE(page->CaretBrowsing());
    EXPECT_TRUE(page->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    const int start = page->textCursor().position();
    QTest::keyClick(page, Qt::Key_Right);
    QTest::keyClick(page, Qt::Key_Right);
    EXPECT_EQ(page->textCursor().position(), start + 2) << "the arrows move the caret";
    EXPECT_EQ(strip->text(), QStringLiteral("Тосты · 1 / 4")) << "and do not step";
    QTest::keyClick(page, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(page->textCursor().hasSelection()) << "Shift and an arrow select";
    QTest::keyClick(page, Qt::Key_N);
    EXPECT_EQ(strip->text(), QStringLiteral("Тосты · 2 / 4"));
    EXPECT_EQ(page->accessibleDescription(), QStringLiteral("Тосты, 2 из 4"));
    QTest::keyClick(page, Qt::Key_P);
    EXPECT_EQ(strip->text(), QStringLiteral("Тосты · 1 / 4"));

    QTest::keyClick(page, Qt::Key_F7);
    EXPECT_FALSE(page->CaretBrowsing());
    QTest::keyClick(page, Qt::Key_Right);
    // With F7 again caret browsing is off, and Right steps from 1 to 2.
    EXPECT_EQ(strip->text(), QStringLiteral("Тосты · 2 / 4")) << "off, the arrows step again";
  });
}

TEST(SoftKeyMenu, OpenedByItsKeyStartsOnTheFirstEntryWhoseKeysItShows) {
  TReader reader({"23_menu_keys", "Тосты", "noshuffle", NumberedItems(4)});
  reader.Read([&](TViewerForm& viewer) {
    // F1 opens the menu on its first entry that shows a key, the Previous entry.
    QTest::keyClick(viewer.Html(), Qt::Key_F1);
    QMenu* menu = viewer.Menu();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->activeAction(), viewer.Entry(kTagPrevious));
    menu->close();
    // A tap opens it with nothing chosen yet, as before.
    viewer.SoftKeys()->LeftButton()->click();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->activeAction(), nullptr);
    menu->close();
    const struct {
      uint32_t Tag;
      QKeySequence Key;
    } shown[] = {{kTagPrevious, QKeySequence(Qt::Key_Left)},
                 {kTagFind, QKeySequence(Qt::CTRL | Qt::Key_F)},
                 {kTagFindNext, QKeySequence(Qt::Key_F3)},
                 {kTagFindAll, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
                 {kTagFavourite, QKeySequence(Qt::CTRL | Qt::Key_D)},
                 {kTagNightMode, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
                 {kTagFontSizeFirst + 2, QKeySequence(Qt::CTRL | Qt::Key_0)},
                 {kTagParty, QKeySequence(Qt::Key_F5)},
                 {kTagClose, QKeySequence(Qt::CTRL | Qt::Key_W)}};
    // Each entry's shortcut must match the key listed for it in the table.
    for (const auto& row : shown) {
      EXPECT_EQ(viewer.Entry(row.Tag)->shortcut(), row.Key) << row.Tag;
    }
    // The entry's own key is live only in its open menu: the window's keys do the rest, once
    // (two live shortcuts for one key would both stay silent).
    QTest::keyClick(viewer.Html(), Qt::Key_Right);
    QTest::keyClick(viewer.Html(), Qt::Key_D, Qt::ControlModifier);
    // Checked means Ctrl+D toggled the favourite exactly once; firing twice would toggle it back.
    EXPECT_TRUE(viewer.Entry(kTagFavourite)->isChecked());
  });
}

QColor WindowColour(const QWidget* widget) {
  return widget->palette().color(QPalette::Window);
}

bool Dark(const QColor& colour) {
  // Lightness runs from 0 to 255; below 80 counts as dark.
  return colour.lightness() < 80;
}

TEST(NightLook, DarkensTheViewerItsMenusAndWhatItOpensAndLiftsAgain) {
  TReader reader({"23_night", "Ночная", "noshuffle", NumberedItems(3)});
  const QColor day = QApplication::palette().color(QPalette::Window);
  ASSERT_FALSE(Dark(day));
  reader.Read([&](TViewerForm& viewer) {
    EXPECT_FALSE(HasNightLook(&viewer));
    EXPECT_EQ(WindowColour(&viewer), day);
    viewer.Entry(kTagNightMode)->trigger();
    EXPECT_TRUE(HasNightLook(&viewer));
    // Each part must have a dark background with light text in night mode.
    for (const QWidget* part :
         {static_cast<const QWidget*>(&viewer), static_cast<const QWidget*>(viewer.Menu()),
          static_cast<const QWidget*>(viewer.Entry(kTagFontSizeMenu)->menu()),
          static_cast<const QWidget*>(viewer.SoftKeys()->LeftButton()),
          static_cast<const QWidget*>(viewer.PositionStrip()),
          static_cast<const QWidget*>(viewer.Html()->verticalScrollBar())}) {
      EXPECT_TRUE(Dark(WindowColour(part))) << part->metaObject()->className();
      EXPECT_FALSE(Dark(part->palette().color(QPalette::WindowText)));
    }
    // The page keeps its own black and green.
    EXPECT_EQ(viewer.Html()->BodyTextColor(), QColor(0, 255, 0));
    EXPECT_EQ(viewer.Html()->palette().color(QPalette::Text), QColor(0, 255, 0));
    // The page's own context menu too.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              viewer.Html()->viewport()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(viewer.Html()->viewport(), &request);
    QWidget* page_menu = QApplication::activePopupWidget();
    ASSERT_NE(page_menu, nullptr);
    EXPECT_TRUE(Dark(WindowColour(page_menu)));
    EXPECT_FALSE(Dark(page_menu->palette().color(QPalette::WindowText)));
    page_menu->close();

    QColor dialog;
    // Both watchers are armed before the trigger: the search dialog is met first, and the message
    // box after it closes.
    OnModal(QStringLiteral("SearchForm"), [&dialog](QWidget* window) {
      dialog = WindowColour(window);
      static_cast<TSearchForm*>(window)->SoftKeys()->PressLeft();
    });
    auto box = std::make_shared<ui_test::TSeenBox>();
    ui_test::AcceptNextMessageBox(box);
    viewer.Entry(kTagFind)->trigger();  // an empty word finds nothing
    EXPECT_TRUE(Dark(dialog)) << dialog.name().toStdString();
    ASSERT_TRUE(box->Seen);
    EXPECT_TRUE(Dark(box->Window)) << box->Window.name().toStdString();

    // Switched live both ways.
    QTest::keyClick(viewer.Html(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(HasNightLook(&viewer));
    EXPECT_EQ(WindowColour(&viewer), day);
    EXPECT_EQ(WindowColour(viewer.Menu()), day);
    EXPECT_FALSE(viewer.Html()->BodyTextColor().isValid());
    OnModal(QStringLiteral("SearchForm"), [&dialog](QWidget* window) {
      dialog = WindowColour(window);
      // The right soft key ends the search dialog, so no message box follows.
      static_cast<TSearchForm*>(window)->SoftKeys()->PressRight();
    });
    viewer.Entry(kTagFind)->trigger();
    EXPECT_EQ(dialog, day);
  });
}

// A reader who leaves in night mode finds the next viewer dark from its first page.
TEST(NightLook, AStoredNightModeDarkensTheViewerFromTheStart) {
  TReader reader({"23_night", "Ночная", "noshuffle", NumberedItems(3)});
  reader.Read([](TViewerForm& viewer) {
    viewer.Entry(kTagNightMode)->trigger();
    // Night mode is kept in the reader's settings, so the second Read starts with it on.
    viewer.Entry(kTagClose)->trigger();
  });
  reader.Read([](TViewerForm& viewer) {
    EXPECT_TRUE(viewer.Entry(kTagNightMode)->isChecked());
    EXPECT_TRUE(HasNightLook(&viewer));
    EXPECT_TRUE(Dark(WindowColour(&viewer)));
  });
}

}  // namespace
}  // namespace pestrel
