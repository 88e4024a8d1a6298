// What helps a reader find the features and keeps the windows as the reader left them: the
// table of keys, the word that a copy was made, the show's hint, pause mark and fitting of
// long items, windows' sizes and places, and the night look of the whole program.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "qt/form.h"
#include "qt/html_view.h"
#include "tests/support/rows.h"
#include "tests/ui/ui_fixtures.h"
#include "ui/about_form.h"
#include "ui/keys.h"
#include "ui/keys_form.h"
#include "ui/main_form.h"
#include "ui/party_form.h"
#include "ui/viewer_form.h"
#include "viewer/party.h"

namespace pestrel {
namespace {

using ui_test::NumberedItems;
using ui_test::OnModal;
using ui_test::PageText;
using ui_test::TFixtureBase;

// Words of a toast, `characters` characters long or a little more.
std::string LongToast(size_t characters) {
  const std::string words =
      "Друзья, поднимем бокалы за тех, кто рядом с нами в радости и в трудный час, за "
      "добрые слова и тёплые встречи, за дорогу домой и за тех, кто нас ждёт. ";
  std::string text;
  while (QString::fromUtf8(text).size() < static_cast<qsizetype>(characters)) text += words;
  return text;
}

// A reader with its own settings file; a second start takes the file of the first.
class Reader : public ::testing::Test {
 protected:
  void Start(const std::vector<TFixtureBase>& bases = {}) {
    if (!folder_) {
      folder_ = std::make_unique<ui_test::TFixtureFolder>();
      for (const TFixtureBase& base : bases) folder_->Add(base);
    }
    main_.reset();
    main_ = std::make_unique<TMainForm>(harness_.Context);
    ASSERT_TRUE(main_->Build(folder_->ProgramPath(), nullptr));
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  }

  void Read(const std::function<void(TViewerForm&)>& steps) {
    ui_test::ReadInViewer(*main_, steps);
  }

  void Store(std::string_view name, int32_t value) {
    const TSettingsValue values[] = {{name, value}};
    ASSERT_TRUE(harness_.Store.Write(values));
  }

  std::unique_ptr<ui_test::TFixtureFolder> folder_;
  ui_test::THarness harness_;
  std::unique_ptr<TMainForm> main_;
};

QAction* MainEntry(TMainForm& main, const QString& text) {
  for (QAction* entry : main.Menu()->actions()) {
    if (entry->text() == text) return entry;
  }
  return nullptr;
}

// The table's cells as "keys — what" lines, and its headings.
QStringList TableLines(const QTableWidget* table, QStringList* headings) {
  QStringList lines;
  for (int row = 0; row < table->rowCount(); ++row) {
    if (table->columnSpan(row, 0) == 2) {
      headings->append(table->item(row, 0)->text());
      continue;
    }
    lines.append(table->item(row, 0)->text() + QStringLiteral(" — ") + table->item(row, 1)->text());
  }
  return lines;
}

// The window a key works in, with the keys of every window.
bool SharesWindow(TKeyPlace a, TKeyPlace b) {
  return a == b || a == TKeyPlace::Everywhere || b == TKeyPlace::Everywhere;
}

// No key runs two commands in one window: the keys page's key among them.
TEST(KeyTable, NoKeyServesTwoCommandsInOneWindow) {
  const std::span<const TKeyRow> table = KeyTable();
  for (size_t a = 0; a < table.size(); ++a) {
    EXPECT_FALSE(table[a].Keys.isEmpty()) << table[a].What.toStdString();
    for (size_t b = a + 1; b < table.size(); ++b) {
      if (!SharesWindow(table[a].Place, table[b].Place)) continue;
      for (const QKeySequence& key : table[a].Keys) {
        EXPECT_FALSE(table[b].Keys.contains(key))
            << key.toString().toStdString() << ": " << table[a].What.toStdString() << " / "
            << table[b].What.toStdString();
      }
    }
  }
  EXPECT_EQ(KeysOf(TKeyCommand::KeysPage), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_K)});
}

TEST(KeyTable, NamesAsThePageShowsThem) {
  struct TRow {
    const char* Name;
    TKeyCommand Command;
    const char* Shown;
  };
  using testing::PrintTo;
  for (const TRow& row : {
           TRow{"arrow_and_letter", TKeyCommand::Next, "→, N"},
           TRow{"ctrl_shift", TKeyCommand::FindAll, "Ctrl+Shift+F"},
           TRow{"plus_named_once", TKeyCommand::Larger, "Ctrl+плюс"},
           TRow{"minus", TKeyCommand::Smaller, "Ctrl+минус"},
           TRow{"enter_named_once", TKeyCommand::OpenBase, "Enter"},
           TRow{"space", TKeyCommand::ShowPause, "Пробел"},
           TRow{"function_key", TKeyCommand::FindNext, "F3"},
           TRow{"soft_key", TKeyCommand::LeftSoftKey, "F1"},
           TRow{"page_down", TKeyCommand::PageDown, "Page Down"},
       }) {
    EXPECT_EQ(KeyNames(row.Command), QString::fromUtf8(row.Shown)) << row.Name;
  }
}

// "Клавиши" in both menus and by its key: every row of the table on the page, under the
// heading of its window.
TEST_F(Reader, KeysPageListsEveryKeyFromTheMainWindowAndTheViewer) {
  Start({{"23_jokes", "Анекдоты", "noshuffle", NumberedItems(3)}});
  QStringList expected;
  for (const TKeyRow& row : KeyTable()) {
    expected.append(KeyNames(row.Command) + QStringLiteral(" — ") + row.What);
  }
  int pages = 0;
  const auto check_page = [&](QWidget* window) {
    ++pages;
    auto& keys = *static_cast<TKeysForm*>(window);
    EXPECT_EQ(keys.windowTitle(), QStringLiteral("Клавиши"));
    QStringList headings;
    EXPECT_EQ(TableLines(keys.Table(), &headings), expected);
    EXPECT_EQ(headings,
              (QStringList{"Во всех окнах", "Список баз", "Просмотр базы", "Поиск", "Показ"}));
    EXPECT_TRUE(expected.contains(QStringLiteral("Ctrl+F — найти")));
    keys.SoftKeys()->PressLeft();
  };
  QAction* entry = MainEntry(*main_, QStringLiteral("Клавиши"));
  ASSERT_NE(entry, nullptr);
  OnModal(QStringLiteral("KeysForm"), check_page);
  entry->trigger();
  OnModal(QStringLiteral("KeysForm"), check_page);
  QTest::keyClick(main_->BaseList(), Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(pages, 2);
  Read([&](TViewerForm& viewer) {
    QAction* keys = viewer.Entry(kTagKeys);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->text(), QStringLiteral("Клавиши"));
    OnModal(QStringLiteral("KeysForm"), check_page);
    keys->trigger();
    OnModal(QStringLiteral("KeysForm"), check_page);
    QTest::keyClick(viewer.Html(), Qt::Key_K, Qt::ControlModifier);
    // The viewer is where it was.
    EXPECT_EQ(viewer.PositionStrip()->text(), QStringLiteral("Анекдоты · 3"));
  });
  EXPECT_EQ(pages, 4);
}

// Ctrl+C says so in the strip for two seconds; a clipboard that took nothing says nothing; a
// step shows where the reader is at once.
TEST_F(Reader, CopySaysCopiedInTheStripForTwoSeconds) {
  Start({{"23_jokes", "Анекдоты", "noshuffle", NumberedItems(3)}});
  Read([&](TViewerForm& viewer) {
    QTest::keyClick(viewer.Html(), Qt::Key_Right);
    const QString where = viewer.PositionStrip()->text();
    ASSERT_FALSE(where.isEmpty());
    QElapsedTimer since;
    since.start();
    QTest::keyClick(viewer.Html(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(harness_.Clipboard.text.has_value());
    EXPECT_EQ(viewer.PositionStrip()->text(), QStringLiteral("Скопировано"));
    QTest::qWait(1000);
    if (since.elapsed() < kCopiedNoticeMs - 200) {
      EXPECT_EQ(viewer.PositionStrip()->text(), QStringLiteral("Скопировано"));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.PositionStrip()->text() == where; }, 3000));
    // Qt's coarse timers may fire up to 5% early.
    EXPECT_GE(since.elapsed(), kCopiedNoticeMs * 95 / 100);

    harness_.Clipboard.busy = true;
    QTest::keyClick(viewer.Html(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(viewer.PositionStrip()->text(), where);
    harness_.Clipboard.busy = false;

    QTest::keyClick(viewer.Html(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(viewer.PositionStrip()->text(), QStringLiteral("Скопировано"));
    QTest::keyClick(viewer.Html(), Qt::Key_Right);
    const QString next = viewer.PositionStrip()->text();
    EXPECT_NE(next, QStringLiteral("Скопировано"));
    QTest::qWait(kCopiedNoticeMs + 200);
    EXPECT_EQ(viewer.PositionStrip()->text(), next);
  });
}

// Starts the show from the viewer with F5 on `clock`, runs `steps` while it is up, then ends
// it with Escape.
void InShow(TViewerForm& viewer, TManualClock& clock,
            const std::function<void(TPartyForm&)>& steps) {
  viewer.SetClock(clock);
  bool shown = false;
  OnModal(QStringLiteral("PartyForm"), [&](QWidget* window) {
    shown = true;
    auto& party = *static_cast<TPartyForm*>(window);
    steps(party);
    QTest::keyClick(party.Html(), Qt::Key_Escape);
  });
  QTest::keyClick(viewer.Html(), Qt::Key_F5);
  EXPECT_TRUE(shown);
}

// The show's first three seconds carry the line of its keys; a paused show is marked.
TEST_F(Reader, ShowHintsItsKeysAtFirstAndMarksThePause) {
  Start({{"23_jokes", "Анекдоты", "noshuffle", NumberedItems(4)}});
  TManualClock clock;
  Read([&](TViewerForm& viewer) {
    InShow(viewer, clock, [&](TPartyForm& party) {
      QLabel* hint = party.Hint();
      EXPECT_EQ(hint->text(), QStringLiteral("Пробел — пауза · ← → — листать · Esc — выход"));
      EXPECT_TRUE(hint->isVisible());
      // At the bottom of the screen, over the page, whole.
      EXPECT_TRUE(party.rect().contains(hint->geometry()));
      EXPECT_GT(hint->geometry().center().y(), party.height() * 3 / 4);
      EXPECT_FALSE(party.PauseMark()->isVisible());
      clock.now += kPartyHintMs - 1;
      party.Tick();
      EXPECT_TRUE(hint->isVisible());
      clock.now += 1;
      party.Tick();
      EXPECT_FALSE(hint->isVisible());

      QTest::keyClick(party.Html(), Qt::Key_Space);
      EXPECT_TRUE(party.Show().Paused());
      EXPECT_TRUE(party.PauseMark()->isVisible());
      EXPECT_TRUE(party.rect().contains(party.PauseMark()->geometry()));
      EXPECT_FALSE(party.PauseMark()->text().isEmpty());
      QTest::keyClick(party.Html(), Qt::Key_Space);
      EXPECT_FALSE(party.PauseMark()->isVisible());
      EXPECT_FALSE(hint->isVisible()) << "the hint does not come back";
    });
  });
}

// The height of the page in the show's page area at the size it has now.
int PageHeight(THtmlView* html) {
  return static_cast<int>(html->document()->documentLayout()->documentSize().height());
}

// A short item keeps the show's large size; a toast of 2 183
// characters gets a smaller one or scrolls; one far longer scrolls at the viewer's
// "Средний" as its reading time runs, and its reading time counts all of it.
TEST_F(Reader, ShowFitsLongItemsToTheScreen) {
  Start({{"23_toasts",
          "Тосты",
          "noshuffle",
          {"Короткий тост", LongToast(2183), LongToast(8000), "Последний"}}});
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  // ctest runs this on a screen of 800 × 600 too (ui_show_800x600).
  const int screen_width = screen->geometry().width();
  TManualClock clock;
  Read([&](TViewerForm& viewer) {
    // Shown from its information page.
    InShow(viewer, clock, [&](TPartyForm& party) {
      THtmlView* html = party.Html();
      const int largest = PartyPixelSize(html->font(), screen_width);
      const int room = html->viewport()->height();
      ASSERT_GT(room, 500);

      // "noshuffle": the first step from the information page shows item 2, the long one.
      ASSERT_TRUE(PageText(html).startsWith(QStringLiteral("Друзья")));
      const int64_t long_duration = party.Show().DurationMs();
      EXPECT_EQ(long_duration,
                ReadingTimeMs(static_cast<size_t>(PageText(html).remove(QChar(0x200B)).size())));
      EXPECT_GE(long_duration, 8000 * 1000 / 20);
      EXPECT_TRUE(party.Fit().Scrolls);
      EXPECT_EQ(html->font().pixelSize(), kZoomPixelSizes[2]);
      QScrollBar* bar = html->verticalScrollBar();
      EXPECT_GT(bar->maximum(), 0);
      EXPECT_EQ(bar->value(), 0);
      clock.now += long_duration / 2;
      party.Tick();
      const int halfway = bar->value();
      EXPECT_GT(halfway, 0);
      EXPECT_LT(halfway, bar->maximum());
      // Paused, the page holds still.
      QTest::keyClick(html, Qt::Key_Space);
      clock.now += long_duration / 4;
      party.Tick();
      EXPECT_EQ(bar->value(), halfway);
      QTest::keyClick(html, Qt::Key_Space);
      clock.now += long_duration / 2 - 1;
      party.Tick();
      EXPECT_EQ(bar->value(), bar->maximum()) << "the last screenful before the time is up";

      QTest::keyClick(html, Qt::Key_Right);
      ASSERT_TRUE(PageText(html).startsWith(QStringLiteral("Последний")));
      EXPECT_FALSE(party.Fit().Scrolls);
      EXPECT_EQ(html->font().pixelSize(), largest);

      QTest::keyClick(html, Qt::Key_Right);  // round the ring
      ASSERT_TRUE(PageText(html).startsWith(QStringLiteral("Короткий")));
      EXPECT_EQ(html->font().pixelSize(), largest);

      QTest::keyClick(html, Qt::Key_Right);
      ASSERT_TRUE(PageText(html).startsWith(QStringLiteral("Друзья")));
      ASSERT_LT(PageText(html).size(), 2400);
      // Cut at the large size before: now smaller, or scrolled at the smallest.
      EXPECT_TRUE(html->font().pixelSize() < largest || party.Fit().Scrolls);
      EXPECT_GE(html->font().pixelSize(), kZoomPixelSizes[2]);
      if (!party.Fit().Scrolls) {
        EXPECT_LE(PageHeight(html), room);
      }
    });
  });
}

// The viewer resized reopens at that size, centred over the main window; the main window
// comes back where it was left, in a later start too.
TEST_F(Reader, WindowsKeepTheirSizeAndTheMainWindowItsPlace) {
  Start({{"23_jokes", "Анекдоты", "noshuffle", NumberedItems(3)}});
  main_->resize(420, 500);
  main_->move(40, 30);
  Read([&](TViewerForm& viewer) {
    // Centred over the main window at the default size.
    const QRect owner(main_->pos(), main_->size());
    EXPECT_LE(std::abs(QRect(viewer.pos(), viewer.size()).center().x() - owner.center().x()), 1);
    viewer.resize(500, 450);
  });
  EXPECT_EQ(harness_.Stored("ViewerWidth"), QStringLiteral("500"));
  EXPECT_EQ(harness_.Stored("ViewerHeight"), QStringLiteral("450"));
  main_->move(200, 60);
  Read([&](TViewerForm& viewer) {
    EXPECT_EQ(viewer.size(), QSize(500, 450));
    const QRect owner(main_->pos(), main_->size());
    const QRect window(viewer.pos(), viewer.size());
    EXPECT_LE(std::abs(window.center().x() - owner.center().x()), 1) << window.x();
    EXPECT_LE(std::abs(window.center().y() - owner.center().y()), 1) << window.y();
  });
  main_->close();
  EXPECT_EQ(harness_.Stored("MainWindowX"), QStringLiteral("200"));
  Start();
  EXPECT_EQ(main_->pos(), QPoint(200, 60));
  EXPECT_EQ(main_->size(), QSize(420, 500));
}

// Kept on a screen that is gone (far to the right, and larger than this one): the main
// window comes back whole on the screen there is.
TEST_F(Reader, MainWindowKeptOnAnotherScreenComesBackOnThisOne) {
  Store("MainWindowX", 2600);
  Store("MainWindowY", 900);
  Store("MainWindowWidth", 1200);
  Store("MainWindowHeight", 1000);
  Start({{"23_jokes", "Анекдоты", "noshuffle", NumberedItems(3)}});
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect window(main_->pos(), main_->size() + QSize(kScreenMargin, kScreenMargin));
  EXPECT_TRUE(area.contains(window))
      << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
  EXPECT_EQ(main_->size(), area.size() - QSize(2 * kScreenMargin, 2 * kScreenMargin));
}

// WCAG's relative luminance and contrast ratio, from their definitions.
double Luminance(const QColor& colour) {
  const auto channel = [](double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(NightPalette, TextPairsContrastAtLeastFourAndAHalf) {
  EXPECT_NEAR(Contrast(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(Contrast(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
  struct TRow {
    const char* Name;
    QPalette::ColorRole Text;
    QPalette::ColorRole Ground;
  };
  using testing::PrintTo;
  const QPalette& night = NightPalette();
  for (const TRow& row : {
           TRow{"window", QPalette::WindowText, QPalette::Window},
           TRow{"text_on_base", QPalette::Text, QPalette::Base},
           TRow{"text_on_alternate", QPalette::Text, QPalette::AlternateBase},
           TRow{"button", QPalette::ButtonText, QPalette::Button},
           TRow{"selection", QPalette::HighlightedText, QPalette::Highlight},
           TRow{"tooltip", QPalette::ToolTipText, QPalette::ToolTipBase},
           TRow{"link", QPalette::Link, QPalette::Base},
           TRow{"visited_link", QPalette::LinkVisited, QPalette::Base},
           TRow{"placeholder", QPalette::PlaceholderText, QPalette::Base},
           TRow{"bright_text", QPalette::BrightText, QPalette::Window},
       }) {
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      const double ratio = Contrast(night.color(group, row.Text), night.color(group, row.Ground));
      EXPECT_GE(ratio, 4.5) << row.Name << " group " << group;
    }
  }
}

bool Dark(const QColor& colour) {
  return colour.lightness() < 80;
}

// The most a pixel of the entry's mark area stands out from the menu's background.
double MarkContrast(QMenu* menu, QAction* entry) {
  menu->ensurePolished();
  menu->adjustSize();
  const QImage image = menu->grab().toImage();
  const QRect area = menu->actionGeometry(entry);
  const QColor ground = menu->palette().color(QPalette::Window);
  double most = 1;
  // The mark stands before the entry's text.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x < area.left() + 28 && x < image.width(); ++x) {
      most = std::max(most, Contrast(image.pixelColor(x, y), ground));
    }
  }
  return most;
}

// The check box of an unticked entry and the radio mark of the size chosen stand out from a
// night menu at least 3 : 1, as marks that carry meaning must; a ticked one too.
TEST_F(Reader, CheckAndRadioMarksShowInNightMenus) {
  Start({{"23_jokes", "Анекдоты", "noshuffle", NumberedItems(3)}});
  Read([&](TViewerForm& viewer) {
    viewer.Entry(kTagNightMode)->trigger();
    ASSERT_TRUE(Dark(viewer.Menu()->palette().color(QPalette::Window)));
    QAction* unticked = viewer.Entry(kTagYoAsYe);
    ASSERT_FALSE(unticked->isChecked());
    QAction* ticked = viewer.Entry(kTagNightMode);
    ASSERT_TRUE(ticked->isChecked());
    QMenu* sizes = viewer.Entry(kTagFontSizeMenu)->menu();
    QAction* chosen = viewer.Entry(kTagFontSizeFirst + 2);
    ASSERT_TRUE(chosen->isChecked());
    EXPECT_GE(MarkContrast(viewer.Menu(), unticked), 3.0);
    EXPECT_GE(MarkContrast(viewer.Menu(), ticked), 3.0);
    EXPECT_GE(MarkContrast(sizes, chosen), 3.0);
    // The chosen size is told from the others by its mark.
    const QImage chosen_mark = sizes->grab(sizes->actionGeometry(chosen)).toImage();
    const QImage other_mark =
        sizes->grab(sizes->actionGeometry(viewer.Entry(kTagFontSizeFirst + 3))).toImage();
    EXPECT_NE(chosen_mark.copy(0, 0, 28, chosen_mark.height()),
              other_mark.copy(0, 0, 28, other_mark.height()));
    viewer.Entry(kTagNightMode)->trigger();
    EXPECT_TRUE(viewer.Menu()->styleSheet().isEmpty()) << "day menus keep the desktop's look";
  });
}

// With night mode stored, the main window starts dark, and so do About and message boxes
// opened from it; switched off in a viewer, the whole program is light again.
TEST_F(Reader, NightModeDarkensTheWholeProgram) {
  Store("NightMode", 1);
  Start({{"23_jokes", "Анекдоты", "noshuffle", NumberedItems(3)}});
  const QPalette& main = main_->palette();
  EXPECT_TRUE(Dark(main.color(QPalette::Window)));
  EXPECT_TRUE(Dark(main_->BaseList()->palette().color(QPalette::Base)));
  EXPECT_FALSE(Dark(main_->BaseList()->palette().color(QPalette::Text)));
  EXPECT_TRUE(Dark(main_->Menu()->palette().color(QPalette::Window)));
  EXPECT_TRUE(Dark(QApplication::palette().color(QPalette::Window)));
  QColor about_page;
  OnModal(QStringLiteral("AboutForm"), [&](QWidget* window) {
    auto& about = *static_cast<TAboutForm*>(window);
    about_page = about.Html()->palette().color(QPalette::Base);
    EXPECT_TRUE(Dark(about.palette().color(QPalette::Window)));
    EXPECT_FALSE(Dark(about.Html()->palette().color(QPalette::Text)));
    about.SoftKeys()->PressLeft();
  });
  main_->Menu()->actions().first()->trigger();
  EXPECT_TRUE(Dark(about_page)) << about_page.name().toStdString();
  auto box = std::make_shared<ui_test::TSeenBox>();
  ui_test::AcceptNextMessageBox(box);
  harness_.Messages.Show(u"Ничего не найдено.", TMessageIcon::Exclamation);
  ASSERT_TRUE(box->Seen);
  EXPECT_TRUE(Dark(box->Window));

  Read([&](TViewerForm& viewer) {
    EXPECT_TRUE(viewer.Entry(kTagNightMode)->isChecked());
    // The page keeps its own black and green.
    QTest::keyClick(viewer.Html(), Qt::Key_Right);
    EXPECT_EQ(viewer.Html()->BodyTextColor(), QColor(0, 255, 0));
    viewer.Entry(kTagNightMode)->trigger();
    EXPECT_FALSE(Dark(main_->palette().color(QPalette::Window)));
  });
  EXPECT_FALSE(Dark(main_->palette().color(QPalette::Window)));
  EXPECT_FALSE(Dark(QApplication::palette().color(QPalette::Window)));
}

}  // namespace
}  // namespace pestrel
