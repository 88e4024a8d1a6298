#include "platform/qt/form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace pestrel {

namespace {

QPointer<QWidget> application_window;

// During the modal display a close request ends it with -1 and goes no further, so the
// window's own close handler does not run.
class TModalCloseFilter : public QObject {
 public:
  explicit TModalCloseFilter(TForm& form) : form_(form) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &form_ && event->type() == QEvent::Close) {
      event->ignore();
      if (form_.result() == 0) form_.done(-1);
      return true;
    }
    return false;
  }

 private:
  TForm& form_;
};

}  // namespace

QWidget* ApplicationWindow() {
  return application_window;
}

void SetApplicationWindow(QWidget* window) {
  application_window = window;
}

TSoftKeyBar::TSoftKeyBar(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("SoftKeyBar"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  left_ = new QPushButton(this);
  right_ = new QPushButton(this);
  left_->setObjectName(QStringLiteral("LeftSoftKey"));
  right_->setObjectName(QStringLiteral("RightSoftKey"));
  for (QPushButton* button : {left_, right_}) {
    button->setAutoDefault(false);
    button->setDefault(false);
    // The keys are pressed by tap or F1/F2; focus stays on the window's own control.
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->hide();
    layout->addWidget(button, 1);
  }
  connect(left_, &QPushButton::clicked, this, &TSoftKeyBar::PressLeft);
  connect(right_, &QPushButton::clicked, this, &TSoftKeyBar::PressRight);
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
  f1->setContext(Qt::WindowShortcut);
  connect(f1, &QShortcut::activated, this, &TSoftKeyBar::PressLeft);
  auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), window);
  f2->setContext(Qt::WindowShortcut);
  connect(f2, &QShortcut::activated, this, &TSoftKeyBar::PressRight);
  // A shortcut fires only while its window is the active one. Without a window manager to
  // hand the activation back after a modal window, the keys still reach this window
  // unused; they press the soft keys from here then.
  window->installEventFilter(this);
}

bool TSoftKeyBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::NoModifier && !key->isAutoRepeat()) {
      if (key->key() == Qt::Key_F1) {
        PressLeft();
        return true;
      }
      if (key->key() == Qt::Key_F2) {
        PressRight();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TSoftKeyBar::SetLeft(QAction* entry) {
  left_entry_ = entry;
  Bind(left_, entry);
}

void TSoftKeyBar::SetRight(QAction* entry) {
  right_entry_ = entry;
  Bind(right_, entry);
}

void TSoftKeyBar::Bind(QPushButton* button, QAction* entry) {
  auto sync = [button, entry] {
    button->setText(entry->text());
    button->setEnabled(entry->isEnabled());
    button->setVisible(entry->isVisible());
  };
  sync();
  connect(entry, &QAction::changed, button, sync);
}

void TSoftKeyBar::PressLeft() {
  Press(left_, left_entry_);
}

void TSoftKeyBar::PressRight() {
  Press(right_, right_entry_);
}

void TSoftKeyBar::Press(QPushButton* button, QAction* entry) {
  if (!entry || !entry->isVisible() || !entry->isEnabled()) return;
  if (QMenu* menu = entry->menu()) {
    // The popup opens upwards from the key, as a soft-key menu does.
    const QSize size = menu->sizeHint();
    menu->popup(button->mapToGlobal(QPoint(0, -size.height())));
    return;
  }
  entry->trigger();
}

TForm::TForm(QWidget* parent, const QString& caption) : QDialog(parent) {
  setWindowTitle(caption);
  setSizeGripEnabled(false);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  strip_ = new QWidget(this);
  strip_->setObjectName(QStringLiteral("DoneStrip"));
  strip_->setAttribute(Qt::WA_StyledBackground);
  strip_->setStyleSheet(
      QStringLiteral("#DoneStrip{background:#1d4a86;}"
                     "#DoneStrip QLabel{color:white;font-weight:bold;}"
                     "#DoneStrip QToolButton{color:white;background:#3a6db0;border:1px solid "
                     "white;border-radius:9px;padding:0px 5px;font-weight:bold;}"));
  auto* strip_layout = new QHBoxLayout(strip_);
  strip_layout->setContentsMargins(6, 2, 4, 2);
  strip_caption_ = new QLabel(caption, strip_);
  done_ = new QToolButton(strip_);
  done_->setObjectName(QStringLiteral("DoneButton"));
  done_->setText(QStringLiteral("ok"));
  done_->setFocusPolicy(Qt::NoFocus);
  strip_layout->addWidget(strip_caption_, 1);
  strip_layout->addWidget(done_);
  strip_->hide();
  // The Done button's command ends the modal display with 1.
  connect(done_, &QToolButton::clicked, this, [this] { done(1); });
  root->addWidget(strip_);

  client_ = new QWidget(this);
  client_layout_ = new QVBoxLayout(client_);
  client_layout_->setContentsMargins(0, 0, 0, 0);
  client_layout_->setSpacing(0);
  root->addWidget(client_, 1);

  soft_keys_ = new TSoftKeyBar(this);
  root->addWidget(soft_keys_);
}

void TForm::SetDoneStripShown(bool shown) {
  strip_caption_->setText(windowTitle());
  strip_->setVisible(shown);
}

void TForm::CenterOnScreen() {
  resize(kDefaultFormSize);
  QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!where) return;
  const QRect area = where->availableGeometry();
  move(area.center() - QPoint(width() / 2, height() / 2));
}

void TForm::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      close();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->ignore();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

int32_t RunModal(TForm& form) {
  QPointer<QWidget> previous = QApplication::activeWindow();
  TModalCloseFilter filter(form);
  form.installEventFilter(&filter);
  form.setWindowModality(Qt::ApplicationModal);
  form.SetDoneStripShown(true);
  const int result = form.exec();
  form.removeEventFilter(&filter);
  form.SetDoneStripShown(false);
  if (previous && previous != &form && previous->isVisible()) {
    previous->raise();
    previous->activateWindow();
  }
  return result;
}

}  // namespace pestrel
