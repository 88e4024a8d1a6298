// The reader's own additions in its windows: favourites and their row in the main list, the
// list of every match, "ё = е", the show, and picking up where the reader left off.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <vector>

#include "bases/body.h"
#include "bases/catalogue.h"
#include "platform/memory.h"
#include "qt/html_view.h"
#include "tests/ui/ui_fixtures.h"
#include "text/html_sanitize.h"
#include "ui/all_matches_form.h"
#include "ui/main_form.h"
#include "ui/matches_form.h"
#include "ui/party_form.h"
#include "ui/viewer_form.h"

namespace pestrel {
namespace {

using ui_test::AnswerSearch;
using ui_test::NumberedItems;
using ui_test::OnModal;
using ui_test::PageText;
using ui_test::TFixtureBase;

// The bases come in the program folder's own order, which the file system chooses: the
// lines are compared with the bases' lines sorted, "Избранное" kept where it stands.
QStringList Sorted(QStringList lines) {
  const auto bases = lines.begin() + (lines.value(0) == QStringLiteral("Избранное") ? 1 : 0);
  std::sort(bases, lines.end());
  return lines;
}

QStringList Lines(QListWidget* list) {
  QStringList lines;
  for (int row = 0; row < list->count(); ++row) lines << list->item(row)->text();
  return Sorted(lines);
}

// The reader's data folder, shared by the starts of one test as the user's home is.
class ReaderFeatures : public ::testing::Test {
 protected:
  void SetUp() override {
    program_.Add({"23_jokes", "Анекдоты", "noshuffle", NumberedItems(6)});
    program_.Add({"23_trees",
                  "Ёлки",
                  "noshuffle",
                  {"Под ёлкой подарки", "Ель в лесу", "Нарядили ЁЛКУ", "Сосна"}});
  }

  // A new start of the reader: its own state, the same settings file and data folder.
  void Start() {
    main_.reset();
    std::unique_ptr<ui_test::THarness> previous = std::move(harness_);
    harness_ = std::make_unique<ui_test::THarness>();
    if (previous && QFile::exists(previous->SettingsPath())) {
      ASSERT_TRUE(QDir().mkpath(QFileInfo(harness_->SettingsPath()).path()));
      ASSERT_TRUE(QFile::copy(previous->SettingsPath(), harness_->SettingsPath()));
    }
    TBasePlaces places;
    places.ProgramPath = program_.ProgramPath();
    places.DataFolder = data_.filePath(QStringLiteral("pestrel")).toStdString();
    main_ = std::make_unique<TMainForm>(harness_->Context);
    ASSERT_TRUE(main_->Build(places, nullptr));
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  }

  void SelectRow(const QString& line) {
    const QList<QListWidgetItem*> found = main_->BaseList()->findItems(line, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << line.toStdString();
    main_->BaseList()->setCurrentItem(found[0]);
  }

  // Opens the row named `line` and runs `steps` in its viewer, then leaves it by "ok".
  void Read(const QString& line, const std::function<void(TViewerForm&)>& steps) {
    SelectRow(line);
    ui_test::ReadInViewer(*main_, steps);
  }

  QString Strip(TViewerForm& viewer) { return viewer.PositionStrip()->text(); }

  ui_test::TFixtureFolder program_;
  QTemporaryDir data_;
  std::unique_ptr<ui_test::THarness> harness_;
  std::unique_ptr<TMainForm> main_;
};

// Three jokes starred with Ctrl+D come back under "Избранное" after a restart; taking the
// last one out takes the row away.
TEST_F(ReaderFeatures, FavouritesComeFirstInTheListAndOutliveTheRun) {
  Start();
  EXPECT_EQ(Lines(main_->BaseList()), Sorted({"Анекдоты", "Ёлки"}));
  QStringList starred;
  Read(QStringLiteral("Анекдоты"), [&](TViewerForm& viewer) {
    QAction* entry = viewer.Entry(kTagFavourite);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("В избранное"));
    EXPECT_TRUE(entry->isCheckable());
    // The information page is no item.
    EXPECT_FALSE(entry->isEnabled());
    QTest::keyClick(viewer.Html(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(entry->isChecked());
    for (int k = 0; k < 3; ++k) {
      QTest::keyClick(viewer.Html(), Qt::Key_Right);
      EXPECT_TRUE(entry->isEnabled());
      EXPECT_FALSE(entry->isChecked());
      QTest::keyClick(viewer.Html(), Qt::Key_D, Qt::ControlModifier);
      EXPECT_TRUE(entry->isChecked());
      starred << PageText(viewer.Html()).trimmed();
    }
    // The mark follows the item on the screen.
    QTest::keyClick(viewer.Html(), Qt::Key_Right);
    EXPECT_FALSE(entry->isChecked());
    QTest::keyClick(viewer.Html(), Qt::Key_Left);
    EXPECT_TRUE(entry->isChecked());
  });
  EXPECT_EQ(Lines(main_->BaseList()), Sorted({"Избранное", "Анекдоты", "Ёлки"}));
  ASSERT_NE(main_->BaseList()->currentItem(), nullptr);
  EXPECT_EQ(main_->BaseList()->currentItem()->text(), QStringLiteral("Анекдоты"))
      << "the selection stays on the base read";

  Start();
  EXPECT_EQ(Lines(main_->BaseList()), Sorted({"Избранное", "Анекдоты", "Ёлки"}));
  Read(QStringLiteral("Избранное"), [&](TViewerForm& viewer) {
    EXPECT_TRUE(PageText(viewer.Html()).contains(QStringLiteral("3")));
    EXPECT_EQ(Strip(viewer), QStringLiteral("Избранное · 3"));
    // Every command of a base: stepping and search too.
    EXPECT_TRUE(viewer.Entry(kTagFind)->isVisible());
    QStringList seen;
    for (int k = 0; k < 3; ++k) {
      viewer.SoftKeys()->PressRight();
      seen << PageText(viewer.Html()).trimmed();
      EXPECT_TRUE(viewer.Entry(kTagFavourite)->isChecked());
      viewer.Entry(kTagFavourite)->trigger();
      // Out of the favourites, still shown until the viewer closes.
      EXPECT_FALSE(viewer.Entry(kTagFavourite)->isChecked());
    }
    EXPECT_EQ(seen, starred) << "in the order they were added";
    EXPECT_EQ(Strip(viewer), QStringLiteral("Избранное · 3 / 3"));
  });
  EXPECT_EQ(Lines(main_->BaseList()), Sorted({"Анекдоты", "Ёлки"}));
  EXPECT_EQ(main_->BaseList()->currentRow(), 0);
  Start();
  EXPECT_EQ(Lines(main_->BaseList()), Sorted({"Анекдоты", "Ёлки"}));
}

// Every item with the word, its snippet with the match in bold and the count on top; Enter
// shows one and "Найти далее" goes on after it; Escape changes nothing.
TEST_F(ReaderFeatures, ListOfEveryMatchShowsTheChosenItemAndFindNextGoesOn) {
  Start();
  Read(QStringLiteral("Анекдоты"), [&](TViewerForm& viewer) {
    QAction* entry = viewer.Entry(kTagFindAll);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("Найти &все"));
    AnswerSearch(QStringLiteral("НОМЕР"));
    bool listed = false;
    OnModal(QStringLiteral("MatchesForm"), [&](QWidget* window) {
      listed = true;
      auto& list = *static_cast<TMatchesForm*>(window);
      EXPECT_EQ(list.CountLabel()->text(), QStringLiteral("Найдено: 6"));
      QAbstractItemModel& rows = *list.List()->model();
      ASSERT_EQ(rows.rowCount(), 6);
      for (int row = 0; row < 6; ++row) {
        const QModelIndex at = rows.index(row, 0);
        const QString snippet = at.data().toString();
        EXPECT_EQ(snippet, QStringLiteral("Запись номер %1").arg(row));
        EXPECT_EQ(snippet.mid(at.data(TMatchesModel::kMarkBeginRole).toInt(),
                              at.data(TMatchesModel::kMarkLengthRole).toInt()),
                  QStringLiteral("номер"));
      }
      list.List()->setCurrentIndex(rows.index(3, 0));
      QTest::keyClick(list.List(), Qt::Key_Return);
    });
    QTest::keyClick(viewer.Html(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(listed);
    EXPECT_EQ(PageText(viewer.Html()).trimmed(), QStringLiteral("Запись номер 3"));
    // The match is selected on the page.
    EXPECT_EQ(viewer.Html()->textCursor().selectedText(), QStringLiteral("номер"));
    // "noshuffle": item 3 comes second after item 2, which "Далее" would show first.
    EXPECT_EQ(Strip(viewer), QStringLiteral("Анекдоты · 2 / 6"));
    EXPECT_EQ(viewer.Logic()->Reading().Position, 1);
    QTest::keyClick(viewer.Html(), Qt::Key_F3);
    EXPECT_EQ(PageText(viewer.Html()).trimmed(), QStringLiteral("Запись номер 4"));

    // A double click chooses as well.
    AnswerSearch(QStringLiteral("номер 1"));
    OnModal(QStringLiteral("MatchesForm"), [](QWidget* window) {
      auto& list = *static_cast<TMatchesForm*>(window);
      ASSERT_EQ(list.List()->model()->rowCount(), 1);
      const QRect first = list.List()->visualRect(list.List()->model()->index(0, 0));
      // A double click as the system delivers it: a click, then the second press.
      QTest::mouseClick(list.List()->viewport(), Qt::LeftButton, {}, first.center());
      QTest::mouseDClick(list.List()->viewport(), Qt::LeftButton, {}, first.center());
      if (list.isVisible()) {
        ADD_FAILURE() << "the double click chose nothing " << first.x() << "," << first.y() << " "
                      << first.width() << "x" << first.height();
        list.done(-1);
      }
    });
    entry->trigger();
    EXPECT_EQ(PageText(viewer.Html()).trimmed(), QStringLiteral("Запись номер 1"));

    // Escape: the page and the position stay; the word typed is the search's from the
    // start, as after "Найти".
    const QString strip = Strip(viewer);
    AnswerSearch(QStringLiteral("запись"));
    OnModal(QStringLiteral("MatchesForm"), [](QWidget* window) {
      QTest::keyClick(static_cast<TMatchesForm*>(window)->List(), Qt::Key_Escape);
    });
    entry->trigger();
    EXPECT_EQ(PageText(viewer.Html()).trimmed(), QStringLiteral("Запись номер 1"));
    EXPECT_EQ(Strip(viewer), strip);
    EXPECT_EQ(viewer.Logic()->Reading().Position, 1);
    QTest::keyClick(viewer.Html(), Qt::Key_F3);
    EXPECT_EQ(PageText(viewer.Html()).trimmed(), QStringLiteral("Запись номер 0"));

    // Nothing found: the box, and no list.
    AnswerSearch(QStringLiteral("нет такого"));
    auto box = std::make_shared<ui_test::TSeenBox>();
    ui_test::AcceptNextMessageBox(box);
    entry->trigger();
    ASSERT_TRUE(box->Seen);
    EXPECT_EQ(box->Text, QStringLiteral("Ничего не найдено."));
    EXPECT_EQ(PageText(viewer.Html()).trimmed(), QStringLiteral("Запись номер 0"));
  });
}

// "ё = е в поиске": off, "елка" finds only the items written with "е"; on, those with "ё"
// too, in "Найти", "Найти далее" and the list; the choice is kept in the settings file.
TEST_F(ReaderFeatures, YoAsYeOptionFindsBothSpellings) {
  Start();
  Read(QStringLiteral("Ёлки"), [&](TViewerForm& viewer) {
    QAction* yo = viewer.Entry(kTagYoAsYe);
    ASSERT_NE(yo, nullptr);
    EXPECT_EQ(yo->text(), QStringLiteral("ё = е в поиске"));
    EXPECT_TRUE(yo->isCheckable());
    EXPECT_FALSE(yo->isChecked());
    AnswerSearch(QStringLiteral("елк"));
    auto box = std::make_shared<ui_test::TSeenBox>();
    ui_test::AcceptNextMessageBox(box);
    viewer.Entry(kTagFind)->trigger();
    EXPECT_TRUE(box->Seen) << "the exact search keeps ё apart";

    yo->trigger();
    EXPECT_TRUE(yo->isChecked());
    AnswerSearch(QStringLiteral("елк"));
    viewer.Entry(kTagFind)->trigger();
    EXPECT_EQ(PageText(viewer.Html()).trimmed(), QStringLiteral("Под ёлкой подарки"));
    viewer.Entry(kTagFindNext)->trigger();
    EXPECT_EQ(PageText(viewer.Html()).trimmed(), QStringLiteral("Нарядили ЁЛКУ"));
    AnswerSearch(QStringLiteral("ел*"));
    int rows = 0;
    OnModal(QStringLiteral("MatchesForm"), [&rows](QWidget* window) {
      auto& list = *static_cast<TMatchesForm*>(window);
      rows = list.List()->model()->rowCount();
      list.CancelEntry()->trigger();
    });
    viewer.Entry(kTagFindAll)->trigger();
    EXPECT_EQ(rows, 3);
  });
  EXPECT_EQ(harness_->Stored("YoAsYe"), QStringLiteral("1"));
  Read(QStringLiteral("Ёлки"),
       [](TViewerForm& viewer) { EXPECT_TRUE(viewer.Entry(kTagYoAsYe)->isChecked()); });
}

// The show: the page full screen, stepping by itself after the reading time on a clock the
// test moves; Space pauses, the arrows step, Escape returns to the viewer at the item shown.
TEST_F(ReaderFeatures, ShowStepsByItselfAndReturnsWhereItEnded) {
  Start();
  TManualClock clock;
  Read(QStringLiteral("Анекдоты"), [&](TViewerForm& viewer) {
    viewer.SetClock(clock);
    QAction* entry = viewer.Entry(kTagParty);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("Показ"));
    bool shown = false;
    OnModal(QStringLiteral("PartyForm"), [&](QWidget* window) {
      shown = true;
      auto& party = *static_cast<TPartyForm*>(window);
      EXPECT_TRUE(party.windowState() & Qt::WindowFullScreen);
      EXPECT_FALSE(party.SoftKeys()->isVisible());
      EXPECT_GE(party.Html()->font().pixelSize(), kZoomPixelSizes[4]);
      // From the information page, the next item at once: "noshuffle" gives item 2.
      EXPECT_EQ(PageText(party.Html()).trimmed(), QStringLiteral("Запись номер 2"));
      EXPECT_EQ(party.Show().DurationMs(), 6000);
      clock.now += 5999;
      party.Tick();
      EXPECT_EQ(PageText(party.Html()).trimmed(), QStringLiteral("Запись номер 2"));
      EXPECT_NEAR(party.LeftFraction(), 1.0 / 6000, 1e-9);
      clock.now += 1;
      party.Tick();
      EXPECT_EQ(PageText(party.Html()).trimmed(), QStringLiteral("Запись номер 3"));
      EXPECT_DOUBLE_EQ(party.LeftFraction(), 1.0);
      // Paused, the page stays however long.
      QTest::keyClick(party.Html(), Qt::Key_Space);
      clock.now += 60000;
      party.Tick();
      EXPECT_EQ(PageText(party.Html()).trimmed(), QStringLiteral("Запись номер 3"));
      QTest::keyClick(party.Html(), Qt::Key_Space);
      clock.now += 6000;
      party.Tick();
      EXPECT_EQ(PageText(party.Html()).trimmed(), QStringLiteral("Запись номер 4"));
      QTest::keyClick(party.Html(), Qt::Key_Right);
      EXPECT_EQ(PageText(party.Html()).trimmed(), QStringLiteral("Запись номер 5"));
      QTest::keyClick(party.Html(), Qt::Key_Left);
      QTest::keyClick(party.Html(), Qt::Key_Left);
      EXPECT_EQ(PageText(party.Html()).trimmed(), QStringLiteral("Запись номер 3"));
      QTest::keyClick(party.Html(), Qt::Key_Escape);
    });
    QTest::keyClick(viewer.Html(), Qt::Key_F5);
    ASSERT_TRUE(shown);
    EXPECT_EQ(PageText(viewer.Html()).trimmed(), QStringLiteral("Запись номер 3"));
    EXPECT_EQ(viewer.Logic()->Reading().Position, 3);
    EXPECT_EQ(Strip(viewer), QStringLiteral("Анекдоты · 2 / 6"));
    QTest::keyClick(viewer.Html(), Qt::Key_Right);
    EXPECT_EQ(PageText(viewer.Html()).trimmed(), QStringLiteral("Запись номер 4"));
  });
}

// An item of 900 KiB of "a" froze the reader for minutes. It takes the same way into the page
// area as an item, as a favourite and in the show, and shows at once in each; the copy
// command still copies the item as it is.
TEST_F(ReaderFeatures, LongItemShowsAtOnceAsItemAsFavouriteAndInTheShow) {
  constexpr size_t kLength = 900 * 1024;
  program_.Add({"23_long", "Длинная", "noshuffle", {std::string(kLength, 'a'), "Короткая"}});
  Start();
  const QString start_of_page(1000, u'a');
  const auto shows_within_a_second = [&](QWidget* html, const std::function<void()>& step) {
    const double start = ui_test::ProcessorSeconds();
    step();
    html->grab();
    EXPECT_LT(ui_test::ProcessorSeconds() - start, 1.0);
    EXPECT_TRUE(PageText(html).remove(QChar(kSanitizeRunBreak)).startsWith(start_of_page));
  };
  Read(QStringLiteral("Длинная"), [&](TViewerForm& viewer) {
    shows_within_a_second(viewer.Html(), [&] { QTest::keyClick(viewer.Html(), Qt::Key_Right); });
    QTest::keyClick(viewer.Html(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(harness_->Clipboard.text.has_value());
    EXPECT_TRUE(*harness_->Clipboard.text == std::u16string(kLength, u'a'));
    // Both items, so that the favourites have a show.
    QTest::keyClick(viewer.Html(), Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(viewer.Html(), Qt::Key_Right);
    QTest::keyClick(viewer.Html(), Qt::Key_D, Qt::ControlModifier);
  });
  Read(QStringLiteral("Избранное"), [&](TViewerForm& viewer) {
    shows_within_a_second(viewer.Html(), [&] { viewer.SoftKeys()->PressRight(); });
    harness_->Clipboard.text.reset();
    QTest::keyClick(viewer.Html(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(harness_->Clipboard.text.has_value());
    EXPECT_TRUE(*harness_->Clipboard.text == std::u16string(kLength, u'a'));
    bool shown = false;
    const double start = ui_test::ProcessorSeconds();
    OnModal(QStringLiteral("PartyForm"), [&](QWidget* window) {
      shown = true;
      auto& party = *static_cast<TPartyForm*>(window);
      party.Html()->grab();
      EXPECT_LT(ui_test::ProcessorSeconds() - start, 1.0);
      EXPECT_TRUE(
          PageText(party.Html()).remove(QChar(kSanitizeRunBreak)).startsWith(start_of_page));
      QTest::keyClick(party.Html(), Qt::Key_Escape);
    });
    QTest::keyClick(viewer.Html(), Qt::Key_F5);
    EXPECT_TRUE(shown);
  });
}

// A base of one item has nothing to step through: no show, no list of matches, no "ё".
TEST_F(ReaderFeatures, OneItemBaseOffersNoSteppingEntries) {
  program_.Add({"23_one", "Одна", "", {"Единственная"}});
  Start();
  Read(QStringLiteral("Одна"), [](TViewerForm& viewer) {
    for (const uint32_t tag : {kTagFindAll, kTagYoAsYe, kTagParty}) {
      EXPECT_FALSE(viewer.Entry(tag)->isVisible()) << tag;
    }
    EXPECT_TRUE(viewer.Entry(kTagFavourite)->isEnabled());
    EXPECT_TRUE(viewer.Entry(kTagResumeReading)->isVisible());
    // The keys reach no hidden entry either.
    QTest::keyClick(viewer.Html(), Qt::Key_F5);
    QTest::keyClick(viewer.Html(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::activeModalWidget(), &viewer);
  });
}

// "Продолжать с места" on: the base reopens at its place, after a restart too; off again, it
// starts over.
TEST_F(ReaderFeatures, ResumeReadingReopensWhereTheReaderStopped) {
  program_.Add({"23_many", "Много", "", NumberedItems(40)});
  Start();
  QString left_at;
  QString strip;
  Read(QStringLiteral("Много"), [&](TViewerForm& viewer) {
    QAction* resume = viewer.Entry(kTagResumeReading);
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(resume->text(), QStringLiteral("Продолжать с места"));
    EXPECT_FALSE(resume->isChecked());
    for (int k = 0; k < 7; ++k) viewer.SoftKeys()->PressRight();
    resume->trigger();
    left_at = PageText(viewer.Html()).trimmed();
    strip = Strip(viewer);
  });
  EXPECT_EQ(harness_->Stored("ResumeReading"), QStringLiteral("1"));
  EXPECT_EQ(strip, QStringLiteral("Много · 7 / 40"));
  Start();
  Read(QStringLiteral("Много"), [&](TViewerForm& viewer) {
    EXPECT_TRUE(viewer.Entry(kTagResumeReading)->isChecked());
    // The information page says where "Далее" goes on.
    EXPECT_EQ(Strip(viewer), QStringLiteral("Много · продолжение с 8 / 40"));
    viewer.Entry(kTagPrevious)->trigger();
    viewer.SoftKeys()->PressRight();
    EXPECT_EQ(PageText(viewer.Html()).trimmed(), left_at);
    EXPECT_EQ(Strip(viewer), strip);
    viewer.Entry(kTagResumeReading)->trigger();
  });
  Read(QStringLiteral("Много"),
       [&](TViewerForm& viewer) { EXPECT_EQ(viewer.Logic()->Reading().Position, 1); });
}

// "Найти" and "Найти далее" select the first match on the page and bring it into view; the
// page and what Ctrl+C copies stay as they were.
TEST_F(ReaderFeatures, SearchSelectsItsMatchOnThePage) {
  std::vector<std::string> long_items = {"Под ёлкой подарки"};
  std::string long_item;
  for (int line = 0; line < 80; ++line) long_item += "Строка " + std::to_string(line) + "|";
  long_items.push_back(long_item + "А в конце ёлка");
  program_.Add({"23_long", "Длинная", "noshuffle", long_items});
  Start();
  Read(QStringLiteral("Длинная"), [&](TViewerForm& viewer) {
    THtmlView& html = *viewer.Html();
    AnswerSearch(QStringLiteral("ЁЛК"));
    viewer.Entry(kTagFind)->trigger();
    EXPECT_EQ(PageText(&html), QStringLiteral("Под ёлкой подарки"));
    EXPECT_EQ(html.textCursor().selectedText(), QStringLiteral("ёлк"));
    EXPECT_EQ(html.textCursor().selectionStart(), 4);
    // Ctrl+C with only the search's selection copies the whole page as before.
    QTest::keyClick(&html, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(harness_->Clipboard.text.value_or(u""), u"Под ёлкой подарки");

    QTest::keyClick(&html, Qt::Key_F3);
    ASSERT_TRUE(PageText(&html).endsWith(QStringLiteral("А в конце ёлка")));
    EXPECT_EQ(html.textCursor().selectedText(), QStringLiteral("ёлк"));
    EXPECT_GT(html.verticalScrollBar()->value(), 0) << "scrolled to the match";
    EXPECT_TRUE(html.viewport()->rect().contains(html.cursorRect()));
    // A step shows no match, and a selection of the reader's own is copied as such.
    QTest::keyClick(&html, Qt::Key_Right);
    EXPECT_EQ(PageText(&html), QStringLiteral("Под ёлкой подарки"));
    EXPECT_FALSE(html.textCursor().hasSelection());
    harness_->Clipboard.text.reset();
    html.selectAll();
    QTest::keyClick(&html, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Под ёлкой подарки"));
    EXPECT_FALSE(harness_->Clipboard.text.has_value());
  });
}

// The main window's "Найти во всех базах" (Ctrl+F): the matches of every base under its
// name; a match chosen opens its base's viewer on it, selected, and "Найти далее" goes on
// within that base.
TEST_F(ReaderFeatures, SearchOfAllBasesListsMatchesByBaseAndOpensTheChosenOne) {
  Start();
  QAction* entry = main_->FindAllEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text(), QStringLiteral("Найти во всех базах"));
  EXPECT_TRUE(main_->Menu()->actions().contains(entry));

  auto nothing = std::make_shared<ui_test::TSeenBox>();
  AnswerSearch(QStringLiteral("генерал"));
  OnModal(QStringLiteral("SearchForm"), [&](QWidget*) {});
  ui_test::AcceptNextMessageBox(nothing);
  entry->trigger();
  EXPECT_EQ(nothing->Text, QStringLiteral("Ничего не найдено."));

  AnswerSearch(QStringLiteral("о"));
  bool listed = false;
  bool opened = false;
  OnModal(QStringLiteral("AllMatchesForm"), [&](QWidget* window) {
    listed = true;
    auto& list = *static_cast<TAllMatchesForm*>(window);
    EXPECT_EQ(list.CountLabel()->text(), QStringLiteral("Найдено: 8 в 2 базах"));
    QAbstractItemModel& rows = *list.List()->model();
    ASSERT_EQ(rows.rowCount(), 10);
    // Each base's name above its matches, the bases in the list's order.
    QMap<QString, QStringList> groups;
    QStringList names;
    std::vector<int> name_rows;
    int trees_first = -1;
    for (int row = 0; row < rows.rowCount(); ++row) {
      const QModelIndex at = rows.index(row, 0);
      if (at.data(TAllMatchesModel::kNameRowRole).toBool()) {
        names << at.data().toString();
        name_rows.push_back(row);
        EXPECT_FALSE(rows.flags(at) & Qt::ItemIsSelectable);
        continue;
      }
      ASSERT_FALSE(names.isEmpty());
      groups[names.last()] << at.data().toString();
      if (names.last() == QStringLiteral("Ёлки") && trees_first < 0) trees_first = row;
    }
    EXPECT_EQ(Sorted(names), Sorted({"Анекдоты", "Ёлки"}));
    EXPECT_EQ(groups[QStringLiteral("Ёлки")], (QStringList{"Под ёлкой подарки", "Сосна"}));
    EXPECT_EQ(groups[QStringLiteral("Анекдоты")].size(), 6);
    EXPECT_EQ(list.List()->currentIndex().row(), 1) << "the first match";
    // The keys pass over a name row.
    ASSERT_EQ(name_rows.size(), 2u);
    EXPECT_EQ(name_rows[0], 0);
    list.List()->setCurrentIndex(rows.index(name_rows[1] - 1, 0));
    QTest::keyClick(list.List(), Qt::Key_Down);
    EXPECT_EQ(list.List()->currentIndex().row(), name_rows[1] + 1);
    list.List()->setCurrentIndex(rows.index(trees_first, 0));
    OnModal(QStringLiteral("ViewerForm"), [&](QWidget* viewer_window) {
      auto& viewer = *static_cast<TViewerForm*>(viewer_window);
      opened = true;
      EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("Под ёлкой подарки"));
      EXPECT_EQ(viewer.Html()->textCursor().selectedText(), QStringLiteral("о"));
      EXPECT_EQ(Strip(viewer), QStringLiteral("Ёлки · 3 / 4"));
      QTest::keyClick(viewer.Html(), Qt::Key_F3);
      EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("Сосна"));
      EXPECT_EQ(viewer.Html()->textCursor().selectionStart(), 1);
      viewer.DoneButton()->click();
    });
    list.ShowEntry()->trigger();
  });
  QTest::keyClick(main_->BaseList(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(listed);
  EXPECT_TRUE(opened);
  ASSERT_NE(main_->BaseList()->currentItem(), nullptr);
  EXPECT_EQ(main_->BaseList()->currentItem()->text(), QStringLiteral("Ёлки"));
}

// "Сохранить избранное…": the favourites as fortune text, which psl import-fortune packs
// into a base of the same items.
TEST_F(ReaderFeatures, SavedFavouritesAreFortuneTextThatImportTakes) {
  const ui_test::TQtFileDialogs qt_dialogs;
  Start();
  QAction* entry = main_->SaveFavouritesEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text(), QStringLiteral("Сохранить избранное…"));
  emit main_->Menu()->aboutToShow();
  EXPECT_FALSE(entry->isEnabled()) << "no favourite yet";
  Read(QStringLiteral("Ёлки"), [&](TViewerForm& viewer) {
    for (int k = 0; k < 2; ++k) {
      QTest::keyClick(viewer.Html(), Qt::Key_Right);
      QTest::keyClick(viewer.Html(), Qt::Key_D, Qt::ControlModifier);
    }
  });
  emit main_->Menu()->aboutToShow();
  EXPECT_TRUE(entry->isEnabled());
  QTemporaryDir out;
  const QString saved = out.filePath(QStringLiteral("избранное.txt"));
  bool asked = false;
  OnModal(QStringLiteral("SaveFavouritesDialog"), [&](QWidget* window) {
    auto& dialog = *static_cast<QFileDialog*>(window);
    asked = true;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Сохранить избранное"));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    ui_test::TypeFileName(dialog, saved);
    static_cast<QDialog&>(dialog).accept();
  });
  entry->trigger();
  ASSERT_TRUE(asked);
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("Нарядили ЁЛКУ\n%\nСосна\n"));

  const QString base = out.filePath(QStringLiteral("back.psl"));
  QProcess psl;
  psl.start(
      QStringLiteral(PESTREL_BINARY_DIR "/tools/psl/psl"),
      {QStringLiteral("import-fortune"), saved, QStringLiteral("--id"), QStringLiteral("back"),
       QStringLiteral("--name"), QStringLiteral("Обратно"), QStringLiteral("-o"), base});
  ASSERT_TRUE(psl.waitForFinished(30000));
  ASSERT_EQ(psl.exitCode(), 0) << psl.readAllStandardError().toStdString();
  TOneBase read;
  ASSERT_EQ(CheckBaseFile(base.toStdString(), TBaseOrigin::kGiven, read), TLoadError::kNone);
  TItemList items;
  ASSERT_TRUE(LoadBaseItems(read, items));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(std::string(items[0]), testing::ToCp1251("Нарядили ЁЛКУ"));
  EXPECT_EQ(std::string(items[1]), testing::ToCp1251("Сосна"));
}

}  // namespace
}  // namespace pestrel
