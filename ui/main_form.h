// The main window: the list of bases, with About, update check and exit in its menu.
#pragma once

#include <string>

#include "platform/qt/form.h"
#include "ui/context.h"

class QLabel;
class QListWidget;
class QMenu;

namespace pestrel {

class TShadowLabel;
class TSingleInstance;

// The one message for a base that cannot be opened (the reason goes under it).
inline constexpr char16_t kLoadFailedText[] = u"Ошибка загрузки базы!";

class TMainForm : public TForm {
  Q_OBJECT

 public:
  explicit TMainForm(TUiContext& context);
  ~TMainForm() override;

  // The rest of building the window: the single-instance guard (when given), discovery
  // from `program_path`, the list, the random seed. False when the program is to end now:
  // another instance runs, or no base was found (after saying so).
  bool Build(const std::string& program_path, TSingleInstance* guard);

  // Opens the selected base in a viewer window and returns when that window has ended.
  void OpenBase();
  void ShowAbout();
  void ShowUpdate();

  QListWidget* BaseList() const { return base_list_; }
  QLabel* InfoLabel() const { return info_label_; }
  QLabel* IssueLabel() const { return issue_label_; }
  TShadowLabel* TitleLabel() const { return title_; }
  QMenu* Menu() const { return menu_; }
  QAction* OpenEntry() const { return open_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowInfoLabel();

  TUiContext& context_;
  QListWidget* base_list_;
  QLabel* info_label_;
  QLabel* issue_label_;
  TShadowLabel* title_;
  QMenu* menu_;
  QAction* open_;
};

// The single main window, while it exists.
extern TMainForm* MainForm;

}  // namespace pestrel
