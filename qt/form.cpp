#include "qt/form.h"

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

#include "qt/desktop.h"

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

QString StripStyle(bool night) {
  const TStripColours colours = StripColours(night);
  return QStringLiteral(
             "#DoneStrip{background:%1;}"
             "#DoneStrip QLabel{color:%3;font-weight:bold;}"
             "#DoneStrip QToolButton{color:%3;background:%2;border:1px solid "
             "%3;border-radius:9px;padding:0px 5px;font-weight:bold;}"
             // Focused, the button turns round its colours: seen without changing its size.
             "#DoneStrip QToolButton:focus{color:%1;background:%3;}")
      .arg(colours.Strip.name(), colours.Button.name(), colours.Ink.name());
}

}  // namespace

TStripColours StripColours(bool night) {
  // Night: calm greys instead of the bright blue, the white letters dimmed.
  if (night) return {QColor(0x3a, 0x3a, 0x3a), QColor(0x4a, 0x4a, 0x4a), QColor(0xd8, 0xd8, 0xd8)};
  return {QColor(0x1d, 0x4a, 0x86), QColor(0x3a, 0x6d, 0xb0), QColor(Qt::white)};
}

const QPalette& NightPalette() {
  // Made on first use: most readers never switch night mode on.
  static const QPalette palette = [] {
    const QColor window(0x2d, 0x2d, 0x2d);
    const QColor ink(0xd8, 0xd8, 0xd8);
    const QColor dim(0x6e, 0x6e, 0x6e);
    QPalette night(window);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText}) {
      night.setColor(role, ink);
    }
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      night.setColor(QPalette::Disabled, role, dim);
    }
    night.setColor(QPalette::Base, QColor(0x1f, 0x1f, 0x1f));
    night.setColor(QPalette::AlternateBase, QColor(0x29, 0x29, 0x29));
    night.setColor(QPalette::Button, QColor(0x38, 0x38, 0x38));
    night.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    night.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    night.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    night.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    night.setColor(QPalette::Shadow, QColor(0x14, 0x14, 0x14));
    night.setColor(QPalette::BrightText, Qt::white);
    night.setColor(QPalette::ToolTipBase, window);
    night.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8a, 0x8a));
    // A selection in a muted green, kin to the night page's letters.
    night.setColor(QPalette::Highlight, QColor(0x2e, 0x5a, 0x2e));
    night.setColor(QPalette::HighlightedText, QColor(0xe8, 0xff, 0xe8));
    night.setColor(QPalette::Link, QColor(0x7f, 0xbf, 0x7f));
    night.setColor(QPalette::LinkVisited, QColor(0x6a, 0x9f, 0x6a));
    return night;
  }();
  return palette;
}

namespace {

constexpr char kNightProperty[] = "pestrelNight";

QKeyCombination Pressed(const QKeyEvent& event) {
  // The keypad's keys stand for the same ones in the main block.
  return QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key()));
}

}  // namespace

QSize FittedFormSize(const QRect& available) {
  const QSize room = available.size() - QSize(2 * kScreenMargin, 2 * kScreenMargin);
  return kDefaultFormSize.boundedTo(room.expandedTo(QSize(1, 1)));
}

bool EntryReachable(const QAction* entry) {
  if (!entry || !entry->isVisible() || !entry->isEnabled()) return false;
  for (QObject* holder : entry->associatedObjects()) {
    const auto* menu = qobject_cast<const QMenu*>(holder);
    if (menu && menu->menuAction() != entry && !EntryReachable(menu->menuAction())) return false;
  }
  return true;
}

TWindowKeys::TWindowKeys(QWidget* window) : QObject(window), window_(window) {
  window->installEventFilter(this);
}

void TWindowKeys::Add(const QList<QKeySequence>& keys, std::function<void()> command, bool repeat) {
  auto* shortcut = new QShortcut(window_);
  shortcut->setKeys(keys);
  shortcut->setContext(Qt::WindowShortcut);
  shortcut->setAutoRepeat(repeat);
  connect(shortcut, &QShortcut::activated, this, command);
  rows_.push_back({keys, std::move(command), repeat});
}

void TWindowKeys::Add(QAction* entry, const QList<QKeySequence>& keys, bool repeat) {
  ShowKeys(entry, keys);
  QPointer<QAction> guarded(entry);
  Add(
      keys,
      [guarded] {
        if (EntryReachable(guarded)) guarded->trigger();
      },
      repeat);
}

void ShowKeys(QAction* entry, const QList<QKeySequence>& keys) {
  entry->setShortcuts(keys);
  // Live only while the menu holding the entry has the focus: the window's keys answer
  // everywhere else, and two shortcuts for one key would leave both silent.
  entry->setShortcutContext(Qt::WidgetShortcut);
  entry->setShortcutVisibleInContextMenu(true);
}

void TWindowKeys::Watch(QWidget* control) {
  control->installEventFilter(this);
}

bool TWindowKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const QKeySequence pressed(Pressed(*key));
  for (const TRow& row : rows_) {
    if (!row.Keys.contains(pressed)) continue;
    if (!key->isAutoRepeat() || row.Repeat) row.Command();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void ApplyNightLook(QWidget& window, bool night) {
  window.setProperty(kNightProperty, night);
  // An empty palette inherits everything: the desktop's own look comes back.
  const QPalette look = night ? NightPalette() : QPalette();
  window.setPalette(look);
  // Menus are windows of their own and take no palette from the window they belong to.
  for (QMenu* menu : window.findChildren<QMenu*>()) menu->setPalette(look);
}

bool HasNightLook(const QWidget* window) {
  return window && window->property(kNightProperty).toBool();
}

QWidget* ApplicationWindow() {
  return application_window;
}

void SetApplicationWindow(QWidget* window) {
  application_window = window;
}

TSoftKeyBar::TSoftKeyBar(QWidget* window, TWindowKeys& keys) : QWidget(window) {
  setObjectName(QStringLiteral("SoftKeyBar"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  keys.Add({QKeySequence(Qt::Key_F1)}, [this] { PressLeft(true); });
  keys.Add({QKeySequence(Qt::Key_F2)}, [this] { PressRight(true); });
}

void TSoftKeyBar::SetLeft(QAction* entry) {
  left_entry_ = entry;
  left_ = Bind(entry, true);
}

void TSoftKeyBar::SetRight(QAction* entry) {
  right_entry_ = entry;
  right_ = Bind(entry, false);
}

QPushButton* TSoftKeyBar::Bind(QAction* entry, bool left) {
  QPushButton*& button = left ? left_ : right_;
  if (!button) {
    button = new QPushButton(this);
    button->setObjectName(left ? QStringLiteral("LeftSoftKey") : QStringLiteral("RightSoftKey"));
    button->setAutoDefault(false);
    button->setDefault(false);
    // Tab reaches the keys; a tap on one leaves the focus on the window's own control.
    button->setFocusPolicy(Qt::TabFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->insertWidget(left ? 0 : row->count(), button, 1);
    connect(button, &QPushButton::clicked, this, [this, left] {
      if (left) {
        PressLeft();
      } else {
        PressRight();
      }
    });
  }
  auto sync = [button, entry] {
    button->setText(entry->text());
    button->setEnabled(entry->isEnabled());
    button->setVisible(entry->isVisible());
  };
  sync();
  connect(entry, &QAction::changed, button, sync);
  return button;
}

void TSoftKeyBar::PressLeft(bool from_key) {
  Press(left_, left_entry_, from_key);
}

void TSoftKeyBar::PressRight(bool from_key) {
  Press(right_, right_entry_, from_key);
}

void TSoftKeyBar::Press(QPushButton* button, QAction* entry, bool from_key) {
  if (!button || !EntryReachable(entry)) return;
  if (QMenu* menu = entry->menu()) {
    // The popup opens upwards from the key, as a soft-key menu does.
    const QSize size = menu->sizeHint();
    menu->popup(button->mapToGlobal(QPoint(0, -size.height())));
    if (from_key) {
      // Opened from the keyboard, the menu starts on its first entry, so a screen reader
      // says where the reader is and Enter chooses at once.
      for (QAction* first : menu->actions()) {
        if (!first->isSeparator() && first->isVisible() && first->isEnabled()) {
          menu->setActiveAction(first);
          break;
        }
      }
    }
    return;
  }
  entry->trigger();
}

TForm::TForm(QWidget* parent, const QString& caption) : QDialog(parent) {
  setWindowTitle(caption);
  setSizeGripEnabled(false);
  keys_ = new TWindowKeys(this);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  strip_ = new QWidget(this);
  strip_->setObjectName(QStringLiteral("DoneStrip"));
  strip_->setAttribute(Qt::WA_StyledBackground);
  strip_->setStyleSheet(StripStyle(false));
  auto* strip_layout = new QHBoxLayout(strip_);
  strip_layout->setContentsMargins(6, 2, 4, 2);
  strip_caption_ = new QLabel(caption, strip_);
  done_ = new QToolButton(strip_);
  done_->setObjectName(QStringLiteral("DoneButton"));
  done_->setText(QStringLiteral("ok"));
  done_->setAccessibleName(QStringLiteral("Закрыть окно"));
  // Reached by Tab, as the last control of the window.
  done_->setFocusPolicy(Qt::TabFocus);
  strip_layout->addWidget(strip_caption_, 1);
  strip_layout->addStretch();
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

  soft_keys_ = new TSoftKeyBar(this, *keys_);
  root->addWidget(soft_keys_);

  if (parent && HasNightLook(parent->window())) SetNightLook(true);
}

void TForm::SetDoneStripShown(bool shown) {
  strip_caption_->setText(windowTitle());
  // A window manager's title bar shows the caption already; a second one would repeat it.
  strip_caption_->setVisible(!WindowManagerDecorates());
  strip_->setVisible(shown);
}

void TForm::CenterOnScreen() {
  QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!where) {
    resize(kDefaultFormSize);
    return;
  }
  const QRect area = where->availableGeometry();
  resize(FittedFormSize(area));
  move(area.center() - QPoint(width() / 2, height() / 2));
}

void TForm::SetNightLook(bool night) {
  ApplyNightLook(*this, night);
  strip_->setStyleSheet(StripStyle(night));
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

void RaiseActiveWindow() {
  QWidget* window = QApplication::activeModalWidget();
  if (!window) window = ApplicationWindow();
  if (!window) return;
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
}

}  // namespace pestrel
