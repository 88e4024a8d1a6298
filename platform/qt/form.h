// The handheld's window services on Qt: forms with a header strip and the Done button, the
// soft-key bar at the bottom, and the modal display.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QSize>
#include <cstdint>

class QAction;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pestrel {

// A new window's size: the handheld gave it the whole screen; a desktop gets a portrait
// window of about that shape.
inline constexpr QSize kDefaultFormSize{360, 560};

// The two buttons at the bottom of a window, standing for the menu's two top-level entries.
// An entry with a submenu opens it; any other runs its action. The buttons follow their
// entries' text, visibility and enabled state. F1 presses the left one, F2 the right one.
class TSoftKeyBar : public QWidget {
  Q_OBJECT

 public:
  explicit TSoftKeyBar(QWidget* window);

  void SetLeft(QAction* entry);
  void SetRight(QAction* entry);
  QAction* Left() const { return left_entry_; }
  QAction* Right() const { return right_entry_; }
  QPushButton* LeftButton() const { return left_; }
  QPushButton* RightButton() const { return right_; }

  // What a press of the key does: the entry's popup, or its action. Nothing for a hidden
  // or disabled entry.
  void PressLeft();
  void PressRight();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Bind(QPushButton* button, QAction* entry);
  void Press(QPushButton* button, QAction* entry);

  QPushButton* left_;
  QPushButton* right_;
  QPointer<QAction> left_entry_;
  QPointer<QAction> right_entry_;
};

// A top-level window of the program. Its controls go into ClientLayout(); the soft keys
// sit under them. The header strip with the caption and the Done button "ok" is shown
// while the window is displayed modally.
class TForm : public QDialog {
  Q_OBJECT

 public:
  TForm(QWidget* parent, const QString& caption);

  QVBoxLayout* ClientLayout() const { return client_layout_; }
  QWidget* Client() const { return client_; }
  TSoftKeyBar* SoftKeys() const { return soft_keys_; }
  QToolButton* DoneButton() const { return done_; }
  QWidget* DoneStrip() const { return strip_; }
  void SetDoneStripShown(bool shown);

  // Gives the window the default size and puts it in the middle of its screen.
  void CenterOnScreen();

 protected:
  // Escape is a close request, as on any desktop; Enter has no meaning of its own (the
  // windows have no default button).
  void keyPressEvent(QKeyEvent* event) override;

 private:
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

}  // namespace pestrel
