// The viewer window opened from the main window, as a reader uses it.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

#include "qt/html_view.h"
#include "tests/ui/ui_fixtures.h"
#include "ui/main_form.h"
#include "ui/search_form.h"
#include "ui/viewer_form.h"
#include "viewer/search.h"
#include "viewer/settings.h"

namespace pestrel {
namespace {

using testing::PrintTo;  // found by argument lookup for the rows below

using ui_test::AnswerSearch;
using ui_test::NumberedItems;
using ui_test::OnModal;
using ui_test::PageText;
using ui_test::TFixtureBase;

// Builds the page text expected for the item at a zero-based index. The stepping tests compare
// every shown page with it, so it has to read the same as the texts the fixture bases are filled
// with.
QString ItemText(int index) {
  return QStringLiteral("Запись номер %1").arg(index);
}

// A main window over one fixture base, ready to open it.
class ViewerWindow : public ::testing::Test {
 protected:
  // Fixture setup for the tests that read through the main window. An ASSERT failure here returns
  // only from this helper, not from the test, so a test that calls it still runs on after a failed
  // build.
  void Open(const TFixtureBase& base) {
    folder_.Add(base);
    // The base is added to the folder first, so Build finds it under the program path. The form
    // takes harness_.Context, which holds the harness's plain store, so these tests do not count
    // saves.
    main_ = std::make_unique<TMainForm>(harness_.Context);
    ASSERT_TRUE(main_->Build(folder_.ProgramPath(), nullptr));
    main_->show();
    // Waiting for activation lets the later key presses and modal dialogs reach a window that is
    // already shown and active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  }

  // Opens the base and runs `steps` on the viewer while it is shown modally; the steps
  // end the viewer themselves.
  void Read(std::function<void(TViewerForm&)> steps) {
    // Set by the hook, so the EXPECT below catches an OpenBase that returns without ever showing
    // the viewer.
    bool ran = false;
    // The hook is registered before OpenBase because OpenBase runs the viewer modally and returns
    // only after the steps have ended it.
    OnModal(QStringLiteral("ViewerForm"), [&](QWidget* window) {
      ran = true;
      // The cast relies on the window found under the name "ViewerForm" being a TViewerForm.
      steps(*static_cast<TViewerForm*>(window));
    });
    main_->OpenBase();
    EXPECT_TRUE(ran);
  }

  ui_test::TFixtureFolder folder_;
  ui_test::THarness harness_;
  // Members are destroyed in reverse order, so main_ goes before the harness_ whose context it was
  // built with.
  std::unique_ptr<TMainForm> main_;
};

TEST_F(ViewerWindow, InformationPageDescribesTheBase) {
  // The options leave out obscene, so the page must not carry the warning that
  // AsterisksApplyFromTheNextItem expects for an obscene base.
  Open({"23_test", "Тестовая база", "noshuffle", NumberedItems(5), "Описание для проверки",
        "12.02.2009"});
  Read([](TViewerForm& viewer) {
    const QString page = PageText(viewer.Html());
    EXPECT_TRUE(page.contains(QStringLiteral("Тестовая база"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Описание для проверки")));
    // Five records from NumberedItems(5), shown in the info-page sentence.
    EXPECT_TRUE(page.contains(QStringLiteral("В базе 5 записей.")));
    EXPECT_TRUE(page.contains(QStringLiteral("База обновлена 12.02.2009")));
    EXPECT_FALSE(page.contains(QStringLiteral("Внимание!")));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Пестрел"));
    viewer.DoneButton()->click();
  });
}

struct TStepRow {
  const char* Name;
  int Count;
  bool InfoPage;
  // InfoPage tells whether the viewer opens on the base's information page rather than directly on
  // item 0.
  std::vector<int> AfterNext;      // items shown by successive "Далее"
  std::vector<int> AfterPrevious;  // items shown by successive "На&зад" from the first page
};

class FirstSteps : public ViewerWindow, public ::testing::WithParamInterface<TStepRow> {};

TEST_P(FirstSteps, ShowTheItemsInRingOrder) {
  const TStepRow& row = GetParam();
  Open({"23_test", "База", "noshuffle", NumberedItems(row.Count)});
  // Each direction gets its own Read, so both start from a freshly opened viewer and not from
  // where the other left off.
  for (const bool forward : {true, false}) {
    const std::vector<int>& expected = forward ? row.AfterNext : row.AfterPrevious;
    Read([&](TViewerForm& viewer) {
      if (row.InfoPage) {
        EXPECT_TRUE(PageText(viewer.Html()).contains(QStringLiteral("В базе")));
      } else {
        // A base without an info page opens straight on its first item.
        EXPECT_EQ(PageText(viewer.Html()), ItemText(0));
      }
      // For a one-item row both lists are empty, so only the opening page is checked.
      for (size_t step = 0; step < expected.size(); ++step) {
        if (forward) {
          // Forward steps go through the right soft key, backward ones through the menu entry, so
          // both ways of stepping are covered.
          viewer.SoftKeys()->PressRight();
        } else {
          viewer.Entry(kTagPrevious)->trigger();
        }
        // The streamed direction and step say which press showed the wrong item.
        EXPECT_EQ(PageText(viewer.Html()), ItemText(expected[step]))
            << (forward ? "next " : "previous ") << step;
      }
      viewer.DoneButton()->click();
    });
  }
}

// With five items the first "Далее" from the info page shows item 2, then 3 and 4, and wraps to 0,
// 1, 2. "На&зад" from the info page shows 0 and then walks down through 4, 3, 2, 1 back to 0. With
// two items both directions alternate 0, 1, 0.
INSTANTIATE_TEST_SUITE_P(
    Counts, FirstSteps,
    ::testing::Values(TStepRow{"one_item", 1, false, {}, {}},
                      TStepRow{"two_items", 2, true, {0, 1, 0}, {0, 1, 0}},
                      TStepRow{"five_items", 5, true, {2, 3, 4, 0, 1, 2}, {0, 4, 3, 2, 1, 0}}),
    testing::TRowName());

// What the reader sees in the popup: the visible entries' captions, "-" for separators.
QStringList VisibleEntries(QMenu* menu) {
  // Hidden entries are skipped, and visible separators count as "-". The result therefore shows
  // exactly what the popup shows, in order, and an empty menu gives an empty list.
  QStringList seen;
  for (QAction* entry : menu->actions()) {
    if (entry->isVisible()) seen << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
  }
  return seen;
}

struct TMenuRow {
  const char* Name;
  int Count;
  // Options is passed as the base's option string. Visible is the expected list from
  // VisibleEntries, and NextKey is whether the "Далее" soft key shows.
  const char* Options;
  QStringList Visible;
  bool NextKey;
};

class MenuByBase : public ViewerWindow, public ::testing::WithParamInterface<TMenuRow> {};

TEST_P(MenuByBase, ShowsWhatTheBaseOffers) {
  const TMenuRow& row = GetParam();
  Open({"23_test", "База", row.Options, NumberedItems(row.Count)});
  Read([&](TViewerForm& viewer) {
    EXPECT_EQ(VisibleEntries(viewer.Menu()), row.Visible);
    // The left key reads "Меню" in every row. The right key's caption is checked even in rows
    // where the key is hidden.
    EXPECT_EQ(viewer.SoftKeys()->LeftButton()->text(), QStringLiteral("Меню"));
    EXPECT_EQ(viewer.SoftKeys()->RightButton()->isVisible(), row.NextKey);
    EXPECT_EQ(viewer.SoftKeys()->RightButton()->text(), QStringLiteral("Далее"));
    QAction* copy = viewer.Entry(kTagCopy);
    ASSERT_NE(copy, nullptr);
    // The copy entry exists in every row but stays hidden and disabled, whatever the base offers.
    EXPECT_FALSE(copy->isVisible());
    EXPECT_FALSE(copy->isEnabled());
    QMenu* filters = viewer.Entry(kTagAntiMatMenu)->menu();
    // All three filter choices are listed even for bases without obscene text. Only the first is
    // enabled, as the next two checks show.
    EXPECT_EQ(VisibleEntries(filters), (QStringList{"В&ыключен", "&Звездочки", "&Исключить"}));
    EXPECT_TRUE(viewer.Entry(kTagAntiMatFirst)->isEnabled());
    EXPECT_FALSE(viewer.Entry(kTagAntiMatFirst + 2)->isEnabled());
    // Five size steps. SizeEntriesResizeThePageWithoutRenderingItAgain checks that the third of
    // them starts checked.
    EXPECT_EQ(VisibleEntries(viewer.Entry(kTagFontSizeMenu)->menu()),
              (QStringList{"Самый м&елкий", "&Мелкий", "&Средний", "&Крупный", "Самый к&рупный"}));
    viewer.DoneButton()->click();
  });
}

// The described entries in their order, the reader's own ones among them: "В избранное"
// by the stepping, the search options by the search, the show and "Продолжать с места",
// then "Клавиши" before "За&крыть".
const QStringList kFullMenu{"На&зад",
                            "-",
                            "В избранное",
                            "&Ночной режим",
                            "&Размер шрифта",
                            "Ан&тимат",
                            "Н&айти",
                            "Найти &далее",
                            "Найти &все",
                            "ё = е в поиске",
                            "-",
                            "Показ",
                            "Продолжать с места",
                            "-",
                            "Клавиши",
                            "За&крыть"};
// Compared with kFullMenu, this list has no "На&зад", no search entries, no "Показ" and one
// separator fewer. The empty base also expects it.
const QStringList kOneItemMenu{
    "В избранное", "&Ночной режим", "&Размер шрифта", "-", "Продолжать с места",
    "-",           "Клавиши",       "За&крыть"};

// Takes the list by value, so the shared constant stays intact. removeAll drops every equal entry,
// not just the first.
QStringList Without(QStringList entries, const QString& entry) {
  entries.removeAll(entry);
  return entries;
}

// The upper-case "OBSCENE" row expects "Ан&тимат" as the lower-case option does. A three-item base
// with "header" gets the full menu without the filter.
INSTANTIATE_TEST_SUITE_P(
    Bases, MenuByBase,
    ::testing::Values(TMenuRow{"one_item", 1, "", kOneItemMenu, false},
                      TMenuRow{"one_item_obscene",
                               1,
                               "OBSCENE",
                               {"В избранное", "&Ночной режим", "&Размер шрифта", "Ан&тимат", "-",
                                "Продолжать с места", "-", "Клавиши", "За&крыть"},
                               false},
                      TMenuRow{"several", 3, "header", Without(kFullMenu, "Ан&тимат"), true},
                      TMenuRow{"several_obscene", 3, "noshuffle,obscene", kFullMenu, true},
                      TMenuRow{"empty_base", 0, "", kOneItemMenu, false}),
    testing::TRowName());

// Scans row by row and stops at the first pixel that is strongly green with little red and blue.
// An empty image yields false.
bool HasGreenText(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel(image.pixel(x, y));
      if (pixel.green() > 200 && pixel.red() < 80 && pixel.blue() < 80) return true;
    }
  }
  return false;
}

TEST_F(ViewerWindow, NightModeShowsThePageAgainGreenOnBlack) {
  Open({"23_test", "Ночная база", "noshuffle", NumberedItems(3)});
  Read([](TViewerForm& viewer) {
    // From the info page, the first "Далее" of a three-item base shows item 2, as in the stepping
    // rows.
    viewer.SoftKeys()->PressRight();
    const QString item = PageText(viewer.Html());
    ASSERT_EQ(item, ItemText(2));
    QAction* night = viewer.Entry(kTagNightMode);
    EXPECT_FALSE(night->isChecked());
    QImage day = viewer.Html()->grab().toImage();
    // A pixel four pixels in from the bottom-right corner is taken as the page background.
    EXPECT_NE(QColor(day.pixel(day.width() - 4, day.height() - 4)), QColor(Qt::black));
    EXPECT_FALSE(HasGreenText(day));

    night->trigger();
    EXPECT_TRUE(night->isChecked());
    // The same item is shown again after the switch, only recoloured.
    EXPECT_EQ(PageText(viewer.Html()), item);
    EXPECT_EQ(viewer.Html()->BodyTextColor(), QColor(0, 255, 0));
    QImage dark = viewer.Html()->grab().toImage();
    EXPECT_EQ(QColor(dark.pixel(dark.width() - 4, dark.height() - 4)), QColor(Qt::black));
    EXPECT_TRUE(HasGreenText(dark));

    // The next item keeps the night frame; switching back gives the day page again.
    viewer.SoftKeys()->PressRight();
    // With three items, the step after item 2 wraps to item 0.
    EXPECT_EQ(PageText(viewer.Html()), ItemText(0));
    EXPECT_EQ(viewer.Html()->BodyTextColor(), QColor(0, 255, 0));
    night->trigger();
    // With night mode off, the page has no body text colour set at all, rather than a day colour.
    EXPECT_FALSE(viewer.Html()->BodyTextColor().isValid());
    EXPECT_FALSE(HasGreenText(viewer.Html()->grab().toImage()));
    viewer.DoneButton()->click();
  });
}

TEST_F(ViewerWindow, SizeEntriesResizeThePageWithoutRenderingItAgain) {
  Open({"23_test", "База", "noshuffle", NumberedItems(3)});
  Read([](TViewerForm& viewer) {
    EXPECT_TRUE(viewer.Entry(kTagFontSizeFirst + 2)->isChecked());
    EXPECT_EQ(viewer.Html()->ZoomStep(), 2);
    const QString page = PageText(viewer.Html());
    for (uint32_t step = 0; step < 5; ++step) {
      viewer.Entry(kTagFontSizeFirst + step)->trigger();
      // The zoom step equals the entry's offset, and the font pixel size comes from
      // kZoomPixelSizes at that offset.
      EXPECT_EQ(viewer.Html()->ZoomStep(), static_cast<int>(step));
      EXPECT_EQ(viewer.Html()->font().pixelSize(), kZoomPixelSizes[step]);
      for (uint32_t other = 0; other < 5; ++other) {
        // Exactly one size entry is checked after each choice, so the entries act as a single
        // exclusive group.
        EXPECT_EQ(viewer.Entry(kTagFontSizeFirst + other)->isChecked(), other == step);
      }
      // Only the zoom changes. The page text stays the same as before any size change.
      EXPECT_EQ(PageText(viewer.Html()), page);
    }
    viewer.DoneButton()->click();
  });
}

TEST_F(ViewerWindow, AsterisksApplyFromTheNextItem) {
  Open({"23_test",
        "Армейская база",
        "obscene,noshuffle",
        {"Первая", "Вторая", "Ну и хуйня тут", "Опять хуйня"}});
  Read([](TViewerForm& viewer) {
    // An obscene base's info page carries the warning.
    EXPECT_TRUE(PageText(viewer.Html()).contains(QStringLiteral("Внимание!")));
    viewer.SoftKeys()->PressRight();
    EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("Ну и хуйня тут"));
    // The second filter entry is the asterisks choice. Checking it unchecks the first, and the
    // page on screen keeps its unmasked text.
    viewer.Entry(kTagAntiMatFirst + 1)->trigger();
    EXPECT_TRUE(viewer.Entry(kTagAntiMatFirst + 1)->isChecked());
    EXPECT_FALSE(viewer.Entry(kTagAntiMatFirst)->isChecked());
    EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("Ну и хуйня тут"));
    viewer.SoftKeys()->PressRight();
    // The filter applies once the next item is rendered.
    EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("Опять х*йня"));
    viewer.Entry(kTagAntiMatFirst)->trigger();
    // With the filter back off, stepping back renders the previous item unmasked again.
    viewer.Entry(kTagPrevious)->trigger();
    EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("Ну и хуйня тут"));
    viewer.DoneButton()->click();
  });
}

// The settings store the windows write through, counting the saves of the viewer's settings
// (the windows' sizes are written apart).
class TCountingStore : public ISettingsStore {
 public:
  explicit TCountingStore(ISettingsStore& store) : store_(store) {}
  std::optional<TStoredValue> Read(std::string_view name) override { return store_.Read(name); }
  // A batch counts once, however many values it holds, and only when it includes NightMode. Every
  // batch is still passed on, and the wrapped store's result is returned.
  bool Write(std::span<const TSettingsValue> values) override {
    if (std::any_of(values.begin(), values.end(),
                    [](const TSettingsValue& value) { return value.Name == "NightMode"; })) {
      ++Saves;
    }
    return store_.Write(values);
  }

  int Saves = 0;

 private:
  // A reference, so the wrapped store must outlive this wrapper.
  ISettingsStore& store_;
};

struct TCloseRow {
  const char* Name;
  std::function<void(TViewerForm&)> Close;
  // The escape and window-close rows end with -1. The close entry and the done button end with 1.
  int Result;  // the modal result the way of closing ends with
};

class ClosingWays : public ViewerWindow, public ::testing::WithParamInterface<TCloseRow> {};

// However the viewer is left, what the reader chose in it is written, once; nothing is
// written while reading, and the next viewer shows it.
TEST_P(ClosingWays, EachSavesTheSettingsOnce) {
  // Open cannot be used here, since it builds on harness_.Context. The context is rebuilt around a
  // counting wrapper, with the harness's other parts kept.
  TCountingStore counting(harness_.Store);
  TUiContext context{harness_.State, counting, harness_.Messages, harness_.Clipboard,
                     harness_.Context.UpdateHost};
  folder_.Add({"23_test", "База", "obscene", NumberedItems(3)});
  main_ = std::make_unique<TMainForm>(context);
  ASSERT_TRUE(main_->Build(folder_.ProgramPath(), nullptr));
  main_->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  int result = 0;
  Read([&](TViewerForm& viewer) {
    // Three choices are made: the largest size, night mode and asterisks. Each of them is checked
    // after reloading.
    viewer.Entry(kTagFontSizeFirst + 4)->trigger();
    viewer.Entry(kTagNightMode)->trigger();
    viewer.Entry(kTagAntiMatFirst + 1)->trigger();
    EXPECT_EQ(counting.Saves, 0) << "nothing is written at a change";
    // The settings file does not exist until the viewer is left.
    EXPECT_FALSE(QFile::exists(harness_.SettingsPath()));
    // Connected before the closing way runs, so the modal result is caught. result outlives the
    // viewer.
    QObject::connect(&viewer, &QDialog::finished, [&result](int r) { result = r; });
    GetParam().Close(viewer);
  });
  EXPECT_EQ(result, GetParam().Result);
  EXPECT_EQ(counting.Saves, 1);
  // Values are read back as strings from the written settings.
  EXPECT_EQ(harness_.Stored("FontSize"), QStringLiteral("4"));
  EXPECT_EQ(harness_.Stored("NightMode"), QStringLiteral("1"));
  EXPECT_EQ(harness_.Stored("AntiMat"), QStringLiteral("1"));

  // The next viewer loads them from the file, not from memory.
  harness_.State.Settings = {};
  // This viewer is ended with the done button and is itself saved on leaving, which makes the
  // second save below.
  Read([](TViewerForm& viewer) {
    EXPECT_TRUE(viewer.Entry(kTagNightMode)->isChecked());
    EXPECT_TRUE(viewer.Entry(kTagFontSizeFirst + 4)->isChecked());
    EXPECT_TRUE(viewer.Entry(kTagAntiMatFirst + 1)->isChecked());
    EXPECT_EQ(viewer.Html()->ZoomStep(), 4);
    viewer.DoneButton()->click();
  });
  EXPECT_EQ(counting.Saves, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClosingWays,
    ::testing::Values(
        TCloseRow{"close_entry", [](TViewerForm& v) { v.Entry(kTagClose)->trigger(); }, 1},
        TCloseRow{"done_button", [](TViewerForm& v) { v.DoneButton()->click(); }, 1},
        TCloseRow{"escape", [](TViewerForm& v) { QTest::keyClick(&v, Qt::Key_Escape); }, -1},
        // What the window manager's close button sends: a close request to the window.
        TCloseRow{"window_close_button", [](TViewerForm& v) { v.windowHandle()->close(); }, -1}),
    testing::TRowName());

TEST_F(ViewerWindow, StoredValuesMarkTheirEntries) {
  Open({"23_test", "База", "obscene", NumberedItems(3)});
  // The settings directory may not exist yet, so it is created before the file is written.
  QDir().mkpath(QFileInfo(harness_.SettingsPath()).absolutePath());
  QFile file(harness_.SettingsPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Values outside what the entries offer: night mode 7, size 9 beyond the five steps 0 to 4, and
  // filter choice 2.
  file.write("[General]\nNightMode=7\nFontSize=9\nAntiMat=2\n");
  file.close();
  Read([](TViewerForm& viewer) {
    EXPECT_TRUE(viewer.Entry(kTagNightMode)->isChecked());
    for (uint32_t step = 0; step < 5; ++step) {
      // A size of 9 matches none of the entries, so none is checked.
      EXPECT_FALSE(viewer.Entry(kTagFontSizeFirst + step)->isChecked()) << step;
    }
    // The third filter choice is shown checked although it stays disabled.
    EXPECT_TRUE(viewer.Entry(kTagAntiMatFirst + 2)->isChecked());
    EXPECT_FALSE(viewer.Entry(kTagAntiMatFirst + 2)->isEnabled());
    viewer.Entry(kTagClose)->trigger();
  });
  // Saving on close writes night mode as "1". Size and filter, which were not changed, are written
  // back as read.
  EXPECT_EQ(harness_.Stored("NightMode"), QStringLiteral("1"));
  EXPECT_EQ(harness_.Stored("FontSize"), QStringLiteral("9"));
  EXPECT_EQ(harness_.Stored("AntiMat"), QStringLiteral("2"));
}

TEST_F(ViewerWindow, OwnCloseHandlerSavesWhenAClosingReachesIt) {
  Open({"23_test", "База", "", NumberedItems(3)});
  // Built directly, without OpenBase. The reading state of catalogue entry 0 is loaded by hand,
  // just as the opener would load it.
  TViewerForm viewer(harness_.Context, main_.get());
  TReadingState reading;
  ASSERT_TRUE(LoadReadingState(harness_.State.Catalogue, 0, harness_.State.Random, reading));
  viewer.SetReading(std::move(reading));
  viewer.show();
  viewer.Entry(kTagFontSizeFirst + 3)->trigger();
  EXPECT_FALSE(viewer.close()) << "the window stays for its opener to free";
  // Closing still ends the dialog with result 1 and saves the chosen size.
  EXPECT_EQ(viewer.result(), 1);
  EXPECT_EQ(harness_.Stored("FontSize"), QStringLiteral("3"));
}

// How a search dialog ends, and what it hands back.
struct TPromptRow {
  const char* Name;
  std::function<void(TSearchForm&)> End;
  int32_t Result;
  bool WordReturned;
};

// No main window here. Each round runs the search prompt on its own.
class SearchDialog : public ::testing::TestWithParam<TPromptRow> {};

TEST_P(SearchDialog, ResultAndWord) {
  const TPromptRow& row = GetParam();
  // Two rounds check that a second dialog starts empty and ends the same way as the first.
  for (int round = 0; round < 2; ++round) {
    int result = 0;
    OnModal(QStringLiteral("SearchForm"), [&row, &result](QWidget* window) {
      auto& form = *static_cast<TSearchForm*>(window);
      QObject::connect(&form, &QDialog::finished, [&result](int ended) { result = ended; });
      EXPECT_EQ(form.windowTitle(), QStringLiteral("Поиск"));
      EXPECT_EQ(form.PromptLabel()->text(), QStringLiteral("Что ищем?"));
      EXPECT_TRUE(form.HintLabel()->text().startsWith(QStringLiteral("Введите слово")));
      EXPECT_TRUE(form.Edit()->text().isEmpty()) << "a new dialog starts empty";
      EXPECT_EQ(form.Edit()->maxLength(), static_cast<int>(kMaxSearchWordLength));
      EXPECT_EQ(form.SoftKeys()->LeftButton()->text(), QStringLiteral("Найти"));
      EXPECT_EQ(form.SoftKeys()->RightButton()->text(), QStringLiteral("Отмена"));
      // Typed as key presses carrying text (QTest's key helpers know ASCII only).
      for (const QChar ch : QStringLiteral("Ёж*к")) {
        // Key code 0 with text, so the line edit inserts the character from the event's text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(form.Edit(), &press);
      }
      EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
      row.End(form);
      // If the ending did not close the dialog, done(-99) still ends it, so Run returns instead of
      // waiting forever.
      if (form.isVisible()) {
        ADD_FAILURE() << "the dialog did not end";
        form.done(-99);
      }
    });
    // Returns the typed word only for endings that accept it, as the rows expect.
    const std::optional<std::u16string> word = TSearchPrompt().Run();
    EXPECT_EQ(result, row.Result);
    EXPECT_EQ(word, row.WordReturned ? std::optional<std::u16string>(u"Ёж*к") : std::nullopt);
  }
}

// The find key, F1, the done button, Enter and keypad Enter end with 1 and hand back the word. The
// cancel key ends with 2, and close and Escape end with -1, all without a word.
INSTANTIATE_TEST_SUITE_P(
    Endings, SearchDialog,
    ::testing::Values(
        TPromptRow{"find", [](TSearchForm& f) { f.SoftKeys()->PressLeft(); }, 1, true},
        TPromptRow{"f1", [](TSearchForm& f) { QTest::keyClick(&f, Qt::Key_F1); }, 1, true},
        TPromptRow{"cancel", [](TSearchForm& f) { f.SoftKeys()->PressRight(); }, 2, false},
        TPromptRow{"done_button", [](TSearchForm& f) { f.DoneButton()->click(); }, 1, true},
        TPromptRow{"close_request", [](TSearchForm& f) { f.close(); }, -1, false},
        TPromptRow{"escape", [](TSearchForm& f) { QTest::keyClick(f.Edit(), Qt::Key_Escape); }, -1,
                   false},
        TPromptRow{"enter", [](TSearchForm& f) { QTest::keyClick(f.Edit(), Qt::Key_Return); }, 1,
                   true},
        TPromptRow{
            "keypad_enter",
            [](TSearchForm& f) { QTest::keyClick(f.Edit(), Qt::Key_Enter, Qt::KeypadModifier); }, 1,
            true},
        // Without a window manager the dialog may have its keys without being active.
        TPromptRow{"enter_while_not_active",
                   [](TSearchForm& f) {
                     // Clearing the active window checks that Enter sent straight to the edit
                     // still accepts.
                     QApplication::setActiveWindow(nullptr);
                     QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                     QCoreApplication::sendEvent(f.Edit(), &enter);
                   },
                   1, true}),
    testing::TRowName());

TEST_F(ViewerWindow, SearchShowsMatchesInStoredOrderThenSaysNothingFound) {
  Open({"23_test",
        "База",
        "",
        {"Ёлка в казарме", "Строевая песня", "Ещё одна ёлка", "Наряд вне очереди"}});
  Read([this](TViewerForm& viewer) {
    // The reading position is kept so it can be compared after all the searches.
    const int position = viewer.Logic()->Reading().Position;
    // Upper-case "ЁЛКА" is expected to match "Ёлка" and "ёлка", so matching ignores case.
    AnswerSearch(QStringLiteral("ЁЛКА"));
    viewer.Entry(kTagFind)->trigger();
    // The first match is the first item in stored order. The next one is item 2, skipping the item
    // without the word.
    EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("Ёлка в казарме"));
    viewer.Entry(kTagFindNext)->trigger();
    EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("Ещё одна ёлка"));

    auto box = std::make_shared<ui_test::TSeenBox>();
    // The hook fills the shared box when it accepts the next message box, so the test can check
    // its text, title and icon afterwards.
    ui_test::AcceptNextMessageBox(box);
    viewer.Entry(kTagFindNext)->trigger();
    EXPECT_TRUE(box->Seen);
    EXPECT_EQ(box->Text, QStringLiteral("Ничего не найдено."));
    EXPECT_EQ(box->Title, QStringLiteral("pestrel"));
    EXPECT_EQ(box->Icon, QMessageBox::Warning);
    // Finding nothing leaves the last match on screen.
    EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("Ещё одна ёлка"));

    // A cancelled dialog changes nothing; wildcards match inside an item.
    OnModal(QStringLiteral("SearchForm"),
            [](QWidget* window) { static_cast<TSearchForm*>(window)->SoftKeys()->PressRight(); });
    viewer.Entry(kTagFind)->trigger();
    EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("Ещё одна ёлка"));
    AnswerSearch(QStringLiteral("вне*ред"));
    viewer.Entry(kTagFind)->trigger();
    // "вне*ред" matches across "вне очереди" within one item.
    EXPECT_EQ(PageText(viewer.Html()), QStringLiteral("Наряд вне очереди"));
    EXPECT_EQ(viewer.Logic()->Reading().Position, position) << "search never moves the reading";
    EXPECT_TRUE(QTest::qWaitFor([&viewer] { return viewer.isActiveWindow(); }));
    // After the dialogs, focus comes back to the page view of the active viewer.
    EXPECT_EQ(QApplication::focusWidget(), viewer.Html());
    viewer.DoneButton()->click();
  });
  // The stored pattern is the last searched word, upper-cased, converted to CP1251 and wrapped in
  // "*" on both sides.
  EXPECT_EQ(harness_.State.Search.SearchPattern,
            std::string("*") + testing::ToCp1251("ВНЕ*РЕД") + "*");
}

}  // namespace
}  // namespace pestrel
