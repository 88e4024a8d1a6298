// The main window: the list of bases, with About, update check and exit in its menu.
#pragma once

#include <QStringList>
#include <string>

#include "qt/form.h"
#include "ui/context.h"
#include "viewer/library.h"

class QLabel;
class QListWidget;
class QMenu;

namespace pestrel {

class TFolderWatch;
class TShadowLabel;
class TSingleInstance;

class TMainForm : public TForm {
  Q_OBJECT

 public:
  explicit TMainForm(TUiContext& context);
  ~TMainForm() override;

  // The rest of building the window: the single-instance guard (when given; the files
  // named go to a reader that runs already), discovery over `places`, the list, the random
  // seed. False when the program is to end now: another instance runs, or no base was
  // found (after saying so). A base of a file named opens once the message loop runs.
  bool Build(TBasePlaces places, TSingleInstance* guard);
  // The same with the discovery begun ahead.
  bool Build(TDiscoveryAhead& discovery, TSingleInstance* guard);
  // The program's own place only, as the bare reader lists it.
  bool Build(const std::string& program_path, TSingleInstance* guard);

  // Opens the selected base in a viewer window and returns when that window has ended.
  void OpenBase();
  void ShowAbout();
  void ShowUpdate();
  // The "Клавиши" window.
  void ShowKeys();
  // Files dropped onto the window: copied into the user's base folder and listed.
  void AddDroppedFiles(const QStringList& files);
  // "Открыть файл…": a base file chosen in a file dialog, opened as a file named on the
  // command line is.
  void OpenFileFromDialog();
  // "Найти во всех базах": the search dialog, then the list of matches across every base;
  // the match chosen opens in its base's viewer, where "Найти далее" goes on.
  void FindInAllBases();
  // "Сохранить избранное…": the favourites written to a file chosen in a file dialog, as
  // UTF-8 text in the fortune format (psl favourites prints the same). Offered while there
  // is a favourite.
  void SaveFavourites();
  // The base folders read again after a change in them; the selection stays on its base.
  // While a viewer or another modal window is up, once it has ended.
  void RereadFolders();

  QListWidget* BaseList() const { return base_list_; }
  QLabel* InfoLabel() const { return info_label_; }
  QLabel* IssueLabel() const { return issue_label_; }
  TShadowLabel* TitleLabel() const { return title_; }
  QMenu* Menu() const { return menu_; }
  QAction* OpenEntry() const { return open_; }
  QAction* OpenFileEntry() const { return open_file_; }
  QAction* FindAllEntry() const { return find_all_; }
  QAction* SaveFavouritesEntry() const { return save_favourites_; }
  TFolderWatch* FolderWatch() const { return folder_watch_; }
  TLibraryLogic& Library() { return library_; }
  // The window's place and size are kept for the next start, however it ends.
  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ShowInfoLabel();
  void FillList(int select_row);
  // Opens `row` in a viewer, on the listed match of item `match` when it is not negative.
  void OpenRow(int row, int32_t match = -1);
  // Files named while the reader runs (they wait with the channel): listed at the top and the
  // first opened, at once or, while a modal window is up, once it has ended.
  // Lists `paths` at the top of the list and opens the first one that loads.
  void OpenFiles(const std::vector<std::string>& paths);
  void OpenWaitingFiles();
  friend class TCommandScope;

  TUiContext& context_;
  TLibraryLogic library_;
  QListWidget* base_list_;
  QLabel* info_label_;
  QLabel* issue_label_;
  TShadowLabel* title_;
  QMenu* menu_;
  QAction* open_;
  TSingleInstance* guard_ = nullptr;
  QAction* open_file_;
  QAction* find_all_;
  QAction* save_favourites_;
  TFolderWatch* folder_watch_;
  bool reread_waiting_ = false;
  int commands_running_ = 0;
};

}  // namespace pestrel
