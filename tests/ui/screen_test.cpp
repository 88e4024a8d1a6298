// The windows on screens of several sizes and scales. ctest runs this program once per
// screen, with the offscreen platform's screen set by a configuration file and the scale by
// QT_SCALE_FACTOR; PESTREL_TEST_SCREEN names the screen the run expects ("640x512@2": the
// free area in scaled pixels, then device pixels per pixel), so a run that did not get its
// screen fails instead of passing on the platform's default one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "qt/form.h"
#include "tests/ui/ui_fixtures.h"
#include "ui/about_form.h"
#include "ui/main_form.h"
#include "ui/search_form.h"
#include "ui/update_form.h"
#include "ui/viewer_form.h"

namespace pestrel {
namespace {

using ui_test::OnModal;

QScreen* Screen() {
  return QGuiApplication::primaryScreen();
}

TEST(Screen, IsTheOneThisRunAsksFor) {
  const QString asked = qEnvironmentVariable("PESTREL_TEST_SCREEN");
  if (asked.isEmpty()) GTEST_SKIP() << "run by ctest with PESTREL_TEST_SCREEN set";
  static const QRegularExpression form(QStringLiteral("^(\\d+)x(\\d+)@([0-9.]+)$"));
  const auto parts = form.match(asked);
  ASSERT_TRUE(parts.hasMatch()) << asked.toStdString();
  EXPECT_EQ(Screen()->availableGeometry().size(),
            QSize(parts.captured(1).toInt(), parts.captured(2).toInt()));
  EXPECT_DOUBLE_EQ(Screen()->devicePixelRatio(), parts.captured(3).toDouble());
}

// The window has the default size for its screen, its frame lies inside the screen's free
// area, and so do its soft keys and, while it is shown modally, its "ok" button.
void ExpectFits(TForm& window) {
  SCOPED_TRACE(window.objectName().toStdString());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QRect area = window.screen()->availableGeometry();
  EXPECT_EQ(window.size(), FittedFormSize(area));
  EXPECT_TRUE(area.contains(window.frameGeometry()))
      << ::testing::PrintToString(window.frameGeometry()) << " on a free area of "
      << ::testing::PrintToString(area);
  QList<QWidget*> keys;
  for (QPushButton* key : {window.SoftKeys()->LeftButton(), window.SoftKeys()->RightButton()}) {
    if (key && key->isVisible()) keys << key;
  }
  EXPECT_FALSE(keys.isEmpty());
  if (window.isModal()) keys << window.DoneButton();
  for (QWidget* key : keys) {
    const QRect on_screen(key->mapToGlobal(QPoint(0, 0)), key->size());
    EXPECT_TRUE(area.contains(on_screen)) << key->objectName().toStdString();
    EXPECT_GT(key->height(), 8) << key->objectName().toStdString();
  }
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Add({"23_screen", "Экран", "noshuffle", {"Первая", "Вторая", "Третья"}});
    main_ = std::make_unique<TMainForm>(harness_.Context);
    ASSERT_TRUE(main_->Build(folder_.ProgramPath(), nullptr));
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
  }

  ui_test::TFixtureFolder folder_;
  ui_test::THarness harness_;
  std::unique_ptr<TMainForm> main_;
};

TEST_F(Windows, MainWindowFits) {
  ExpectFits(*main_);
}

TEST_F(Windows, ViewerAndSearchDialogFit) {
  bool searched = false;
  OnModal(QStringLiteral("ViewerForm"), [&](QWidget* window) {
    auto& viewer = *static_cast<TViewerForm*>(window);
    ExpectFits(viewer);
    EXPECT_TRUE(viewer.PositionStrip()->isVisible());
    OnModal(QStringLiteral("SearchForm"), [&](QWidget* dialog) {
      searched = true;
      auto& form = *static_cast<TSearchForm*>(dialog);
      ExpectFits(form);
      form.SoftKeys()->PressRight();
    });
    viewer.Entry(kTagFind)->trigger();
    viewer.DoneButton()->click();
  });
  main_->OpenBase();
  EXPECT_TRUE(searched);
}

TEST_F(Windows, AboutWindowFitsWithSharpLogos) {
  bool shown = false;
  OnModal(QStringLiteral("AboutForm"), [&](QWidget* window) {
    shown = true;
    auto& about = *static_cast<TAboutForm*>(window);
    ExpectFits(about);
    const qreal ratio = about.devicePixelRatioF();
    for (QLabel* logo :
         {about.Logo(), static_cast<QLabel*>(main_->findChild<QLabel*>(QStringLiteral("Logo")))}) {
      ASSERT_NE(logo, nullptr);
      const QPixmap picture = logo->pixmap();
      // One pixel of the picture for every device pixel: nothing blown up.
      EXPECT_GE(picture.width(), std::floor(40 * ratio));
      EXPECT_GE(picture.height(), std::floor(55 * ratio));
      EXPECT_NEAR(picture.deviceIndependentSize().width(), 40, 0.5);
      EXPECT_NEAR(picture.deviceIndependentSize().height(), 55, 0.5);
    }
    about.DoneButton()->click();
  });
  main_->ShowAbout();
  EXPECT_TRUE(shown);
}

TEST_F(Windows, UpdateWindowFits) {
  bool shown = false;
  OnModal(QStringLiteral("UpdateForm"), [&](QWidget* window) {
    shown = true;
    ExpectFits(*static_cast<TForm*>(window));
    static_cast<TForm*>(window)->DoneButton()->click();
  });
  main_->ShowUpdate();
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace pestrel
