// The windows' own services on Qt: forms with a header strip and the Done button, the
// soft-key bar at the bottom, and the modal display.
#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pestrel {

// A new window's size: a portrait window of about a phone's screen.
inline constexpr QSize kDefaultFormSize{360, 560};
// Room kept free on each side of a window that the screen's free area cannot hold whole:
// enough for a window manager's title bar, so the soft keys stay on the screen.
inline constexpr int kScreenMargin = 32;

// The default size of a new window on a screen whose free area is `available`, in the
// screen's own (scaled) pixels.
QSize FittedFormSize(const QRect& available);

// Whether the entry can be chosen now: shown and enabled, and so is every menu that holds it.
bool EntryReachable(const QAction* entry);

// Keys that run a window's commands. While the window is the active one they are shortcuts,
// which Qt matches on any keyboard layout; without a window manager to hand the activation
// back after a modal window, the keys still come to the window as plain key presses and are
// matched here, also when the control that has the focus would use them itself.
class TWindowKeys : public QObject {
  Q_OBJECT

 public:
  explicit TWindowKeys(QWidget* window);

  // `command` runs for each of `keys`; held down, a key repeats it only when `repeat`.
  void Add(const QList<QKeySequence>& keys, std::function<void()> command, bool repeat = false);
  // The keys choose `entry` when it can be chosen now (EntryReachable), and the entry shows
  // them: beside its text in a menu, and to assistive technology as its key binding.
  void Add(QAction* entry, const QList<QKeySequence>& keys, bool repeat = false);
  // Key presses that reach `control` are matched before it sees them.
  void Watch(QWidget* control);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TRow {
    QList<QKeySequence> Keys;
    std::function<void()> Command;
    bool Repeat;
  };

  QWidget* window_;
  std::vector<TRow> rows_;
};

// The calm dark look of a window while night mode is on: a palette of dark greys for the
// window, its menus, and the windows and message boxes opened over it. Off gives the
// desktop's own look back.
void ApplyNightLook(QWidget& window, bool night);
bool HasNightLook(const QWidget* window);
// The night look's palette.
const QPalette& NightPalette();

// The colours of the header strip and its Done button, by day and by night.
struct TStripColours {
  QColor Strip;
  QColor Button;
  QColor Ink;
};
TStripColours StripColours(bool night);

// Shows `keys` beside the entry in its menu and exposes them as its key binding. The entry
// answers them itself only while its menu is open; the window's keys do the rest.
void ShowKeys(QAction* entry, const QList<QKeySequence>& keys);

// The two buttons at the bottom of a window, standing for the menu's two top-level entries.
// An entry with a submenu opens it; any other runs its action. The buttons follow their
// entries' text, visibility and enabled state. F1 presses the left one, F2 the right one; a
// menu opened by its key comes with its first entry highlighted. A button exists once its
// entry is set (no empty button stands hidden in the window), and Tab reaches it.
class TSoftKeyBar : public QWidget {
  Q_OBJECT

 public:
  TSoftKeyBar(QWidget* window, TWindowKeys& keys);

  void SetLeft(QAction* entry);
  void SetRight(QAction* entry);
  QAction* Left() const { return left_entry_; }
  QAction* Right() const { return right_entry_; }
  QPushButton* LeftButton() const { return left_; }
  QPushButton* RightButton() const { return right_; }

  // What a press of the key does: the entry's popup, or its action. Nothing for a hidden
  // or disabled entry.
  void PressLeft(bool from_key = false);
  void PressRight(bool from_key = false);

 private:
  QPushButton* Bind(QAction* entry, bool left);
  void Press(QPushButton* button, QAction* entry, bool from_key);

  QPushButton* left_ = nullptr;
  QPushButton* right_ = nullptr;
  QPointer<QAction> left_entry_;
  QPointer<QAction> right_entry_;
};

// A top-level window of the program. Its controls go into ClientLayout(); the soft keys
// sit under them. The header strip with the Done button "ok" (named "Закрыть окно" for
// assistive technology, and reached by Tab) is shown while the window is displayed modally; it
// carries the caption too, unless a window manager's title bar already shows it. A window opened
// over one in night mode takes the night look.
class TForm : public QDialog {
  Q_OBJECT

 public:
  TForm(QWidget* parent, const QString& caption);

  QVBoxLayout* ClientLayout() const { return client_layout_; }
  QWidget* Client() const { return client_; }
  TSoftKeyBar* SoftKeys() const { return soft_keys_; }
  QToolButton* DoneButton() const { return done_; }
  QWidget* DoneStrip() const { return strip_; }
  QLabel* DoneStripCaption() const { return strip_caption_; }
  void SetDoneStripShown(bool shown);
  TWindowKeys* Keys() const { return keys_; }

  // Gives the window the default size for its screen and puts it in the middle of it.
  void CenterOnScreen();
  // The night look (ApplyNightLook) with the header strip in dark greys too.
  void SetNightLook(bool night);

 protected:
  // Escape is a close request, as on any desktop; Enter has no meaning of its own (the
  // windows have no default button).
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TWindowKeys* keys_;
  QWidget* strip_;
  QLabel* strip_caption_;
  QToolButton* done_;
  QWidget* client_;
  QVBoxLayout* client_layout_;
  TSoftKeyBar* soft_keys_;
};

// Shows `form` modally and returns its modal result (1, 2 or -1 as set). Other windows take
// no input meanwhile; a close request ends the display with -1 without reaching the form's
// own close handler; the Done button ends it with 1. The window active before is activated
// again afterwards.
int32_t RunModal(TForm& form);

// The application window, owner of message boxes and parent of the secondary windows;
// null until the main window exists.
QWidget* ApplicationWindow();
void SetApplicationWindow(QWidget* window);

// Brings the active window (the modal one if any, else the application window) to the front:
// what a later start of the program asks of the running one.
void RaiseActiveWindow();

}  // namespace pestrel
