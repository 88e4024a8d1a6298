#include "ui/main_form.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <vector>

#include "qt/accessible.h"
#include "qt/desktop.h"
#include "qt/folder_watch.h"
#include "qt/services_qt.h"
#include "qt/single_instance.h"
#include "qt/strings.h"
#include "text/cp1251.h"
#include "ui/about_form.h"
#include "ui/all_matches_form.h"
#include "ui/header.h"
#include "ui/keys.h"
#include "ui/keys_form.h"
#include "ui/placement.h"
#include "ui/search_form.h"
#include "ui/update_form.h"
#include "ui/viewer_form.h"
#include "viewer/all_bases.h"
#include "viewer/fortune_text.h"
#include "viewer/settings.h"

namespace pestrel {

namespace {

// Every character of the code page the bases are written in: all the main window shows
// (the bases' names and descriptions, its own words) is drawn from these.
QString Cp1251Characters() {
  QString text;
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    const char16_t c = Cp1251ToUnicode(static_cast<unsigned char>(byte));
    if (QChar(c).isPrint()) text.append(QChar(c));
  }
  return text;
}

std::vector<std::string> LocalPaths(const QStringList& files) {
  std::vector<std::string> paths;
  paths.reserve(static_cast<size_t>(files.size()));
  for (const QString& file : files) paths.push_back(QFile::encodeName(file).toStdString());
  return paths;
}

}  // namespace

// A command of the main window that may run modal windows: files handed over meanwhile
// wait for its end, since rows must not move under an open viewer.
class TCommandScope {
 public:
  explicit TCommandScope(TMainForm& form) : form_(form) { ++form_.commands_running_; }
  ~TCommandScope() {
    --form_.commands_running_;
    QMetaObject::invokeMethod(&form_, &TMainForm::OpenWaitingFiles, Qt::QueuedConnection);
  }
  TCommandScope(const TCommandScope&) = delete;
  TCommandScope& operator=(const TCommandScope&) = delete;

 private:
  TMainForm& form_;
};

TMainForm::TMainForm(TUiContext& context)
    : TForm(nullptr, QStringLiteral("Пестрел")),
      context_(context),
      library_(context.State, context.Messages) {
  setObjectName(QStringLiteral("MainForm"));
  setFont(SingleFaceFont(FormFont(), Cp1251Characters()));
  SetApplicationWindow(this);

  menu_ = new QMenu(QStringLiteral("Меню"), this);
  connect(menu_->addAction(QStringLiteral("&О программе")), &QAction::triggered, this,
          &TMainForm::ShowAbout);
  QAction* keys = menu_->addAction(QStringLiteral("Клавиши"));
  connect(keys, &QAction::triggered, this, &TMainForm::ShowKeys);
  menu_->addSeparator();
  connect(menu_->addAction(QStringLiteral("&Проверка обновлений")), &QAction::triggered, this,
          &TMainForm::ShowUpdate);
  menu_->addSeparator();
  // The reader's own entries, between the described ones and the exit.
  open_file_ = menu_->addAction(QStringLiteral("Открыть файл…"));
  connect(open_file_, &QAction::triggered, this, &TMainForm::OpenFileFromDialog);
  Keys()->Add(open_file_, KeysOf(TKeyCommand::OpenFile));
  find_all_ = menu_->addAction(QStringLiteral("Найти во всех базах"));
  connect(find_all_, &QAction::triggered, this, &TMainForm::FindInAllBases);
  Keys()->Add(find_all_, KeysOf(TKeyCommand::FindInAllBases));
  save_favourites_ = menu_->addAction(QStringLiteral("Сохранить избранное…"));
  connect(save_favourites_, &QAction::triggered, this, &TMainForm::SaveFavourites);
  connect(menu_, &QMenu::aboutToShow, this,
          [this] { save_favourites_->setEnabled(library_.FavouritesRows() > 0); });
  menu_->addSeparator();
  QAction* exit = menu_->addAction(QStringLiteral("В&ыход"));
  connect(exit, &QAction::triggered, this,
          [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });
  Keys()->Add(exit, KeysOf(TKeyCommand::Quit));
  Keys()->Add(keys, KeysOf(TKeyCommand::KeysPage));
  open_ = new QAction(QStringLiteral("Открыть"), this);
  connect(open_, &QAction::triggered, this, &TMainForm::OpenBase);
  SoftKeys()->SetLeft(menu_->menuAction());
  SoftKeys()->SetRight(open_);

  THeaderParts header = BuildHeader(Client(), 57, QStringLiteral(":/FORM1_IMAGELIST1"),
                                    /*white_transparent=*/false, QString());
  title_ = header.Title;
  issue_label_ = header.Subtitle;
  issue_label_->setObjectName(QStringLiteral("IssueLabel"));

  base_list_ = new QListWidget(Client());
  base_list_->setObjectName(QStringLiteral("BaseList"));
  base_list_->setAccessibleName(QStringLiteral("Базы"));
  FocusCurrentRow(*base_list_);
  base_list_->setSelectionMode(QAbstractItemView::SingleSelection);
  base_list_->setSortingEnabled(false);
  // Every line is one line of text in the same font.
  base_list_->setUniformItemSizes(true);
  base_list_->installEventFilter(this);
  connect(base_list_, &QListWidget::itemDoubleClicked, this, [this] { OpenBase(); });
  connect(base_list_, &QListWidget::currentRowChanged, this, [this] { ShowInfoLabel(); });

  info_label_ = new QLabel(Client());
  info_label_->setObjectName(QStringLiteral("InfoLabel"));
  // The header's description, count and date as the base's file has them, never as markup.
  info_label_->setTextFormat(Qt::PlainText);
  info_label_->setFixedHeight(70);
  info_label_->setWordWrap(true);
  info_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Its text follows the selection, but nothing shows it.
  info_label_->hide();

  ClientLayout()->addWidget(header.Panel);
  ClientLayout()->addWidget(base_list_, 1);
  ClientLayout()->addWidget(info_label_);
  // Base files dropped anywhere on the window are added to the user's bases.
  setAcceptDrops(true);
  // Bases put into the base folders or taken out of them while the reader runs.
  folder_watch_ = new TFolderWatch(this);
  connect(folder_watch_, &TFolderWatch::Changed, this, &TMainForm::RereadFolders);
  PlaceMainWindow(*this, context_.Store);
  base_list_->setFocus();
}

TMainForm::~TMainForm() {
  if (ApplicationWindow() == this) SetApplicationWindow(nullptr);
}

bool TMainForm::Build(TBasePlaces places, TSingleInstance* guard) {
  TDiscoveryAhead discovery(std::move(places));
  return Build(discovery, guard);
}

bool TMainForm::Build(TDiscoveryAhead& discovery, TSingleInstance* guard) {
  if (guard) {
    if (guard->Claim(discovery.Places().Files) != TInstanceOutcome::First) return false;
    guard_ = guard;
    // Queued: the channel emits from inside a connection's handler, which must answer the
    // later start and may drop the connection; a viewer's loop must not run inside it.
    connect(guard, &TSingleInstance::FilesWaiting, this, &TMainForm::OpenWaitingFiles,
            Qt::QueuedConnection);
    connect(guard, &TSingleInstance::RaiseRequested, this, &RaiseActiveWindow);
  }
  // Night mode is the whole program's look: the main window is dark from the start too.
  TViewerSettings stored = context_.State.Settings;
  LoadSettings(context_.Store, stored);
  SetProgramNightLook(stored.NightMode);
  issue_label_->setText(QStringLiteral("Спецвыпуск 23 февраля"));
  issue_label_->adjustSize();

  if (!library_.FindBases(discovery)) return false;
  QStringList folders;
  folders.append(QFile::decodeName(library_.Places().UserFolder.c_str()));
  for (const std::string& folder : library_.Places().SystemFolders) {
    folders.append(QFile::decodeName(folder.c_str()));
  }
  folder_watch_->Watch(folders, {QStringLiteral("*.psl")});
  const int given = library_.FirstGivenRow();
  FillList(given >= 0 ? given : 0);
  library_.Seed(TickCount());
  // A base of a file named on the command line opens as soon as the window is up; files
  // handed over while a message box was up wait for that moment too.
  QMetaObject::invokeMethod(
      this,
      [this, given] {
        if (given >= 0) OpenRow(given);
        OpenWaitingFiles();
      },
      Qt::QueuedConnection);
  return true;
}

bool TMainForm::Build(const std::string& program_path, TSingleInstance* guard) {
  TBasePlaces places;
  places.ProgramPath = program_path;
  return Build(std::move(places), guard);
}

void TMainForm::FillList(int select_row) {
  // One insertion for the whole list: a thousand base files beside the program cost the
  // first paint no more than a handful.
  QStringList names;
  const std::vector<std::u16string> lines = library_.Lines();
  names.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::u16string& line : lines) names.append(ShownText(ToQString(line)));
  const QSignalBlocker quiet(base_list_);
  base_list_->clear();
  base_list_->addItems(names);
  base_list_->setCurrentRow(select_row);
  ShowInfoLabel();
}

void TMainForm::ShowInfoLabel() {
  const int row = base_list_->currentRow();
  if (row < 0 || base_list_->count() != library_.RowCount()) return;
  info_label_->setText(ShownText(ToQString(library_.InfoLabelText(row))));
}

void TMainForm::OpenBase() {
  const int row = base_list_->currentRow();
  if (row < 0 || !base_list_->currentItem()->isSelected()) return;
  OpenRow(row);
}

void TMainForm::OpenRow(int row, int32_t match) {
  if (row < 0 || row >= library_.RowCount()) return;
  TCommandScope command(*this);
  ShowWaitCursor();
  // "Продолжать с места" decides how the base opens.
  LoadSettings(context_.Store, context_.State.Settings);
  const bool favourites = library_.IsFavouritesRow(row);
  const int index = library_.IndexOfRow(row);
  const int favourites_rows = library_.FavouritesRows();
  bool loaded = false;
  {
    TViewerForm viewer(context_, OwnerForNewWindow());
    TReadingState reading;
    // The message box needs the ordinary pointer; the empty base is shown all the same.
    loaded = library_.OpenForReading(row, reading, [] { ShowArrowCursor(); });
    viewer.SetReading(std::move(reading));
    if (match >= 0) viewer.ShowMatchOnOpen(match);
    ShowArrowCursor();
    RunModalInPlace(viewer, TWindowKind::Viewer, context_.Store);
  }
  // The first favourite brings "Избранное" into the list and the last one takes it away;
  // the selection stays on what was read (the first row when that was the favourites).
  if (library_.FavouritesRows() != favourites_rows) {
    FillList(favourites ? 0 : library_.RowOfIndex(index));
  } else {
    ShowInfoLabel();
  }
  base_list_->setFocus();
  if (!loaded) {
    // The program ends after a base failed to load, once the viewer is gone.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }
}

void TMainForm::OpenWaitingFiles() {
  if (reread_waiting_) RereadFolders();
  // Rows move when files are listed: not while a viewer (or any modal window) is up. Until
  // then the files wait with the channel, within its limits.
  if (!guard_ || commands_running_ > 0 || QApplication::activeModalWidget() || !isVisible()) {
    return;
  }
  const std::vector<std::string> paths = guard_->TakeFiles();
  if (!paths.empty()) OpenFiles(paths);
}

void TMainForm::OpenFiles(const std::vector<std::string>& paths) {
  TCommandScope command(*this);
  const int row = library_.AddFiles(paths);
  FillList(row >= 0 ? row : std::max(0, base_list_->currentRow()));
  if (row >= 0) OpenRow(row);
}

void TMainForm::OpenFileFromDialog() {
  QString file;
  {
    TCommandScope command(*this);
    const QString folder = QFile::decodeName(library_.Places().UserFolder.c_str());
    QFileDialog dialog(OwnerForNewWindow(), QStringLiteral("Открыть файл"),
                       !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath(),
                       QStringLiteral("Базы (*.psl)"));
    dialog.setObjectName(QStringLiteral("OpenFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      file = dialog.selectedFiles().constFirst();
    }
  }
  if (file.isEmpty()) {
    base_list_->setFocus();
    return;
  }
  // The name as the file system spells it, bytes that are not UTF-8 included.
  OpenFiles({QFile::encodeName(file).toStdString()});
}

void TMainForm::FindInAllBases() {
  std::optional<TChosenMatch> chosen;
  {
    TCommandScope command(*this);
    // The filter and "ё = е" as the viewer has them.
    LoadSettings(context_.Store, context_.State.Settings);
    TSearchPrompt prompt;
    std::optional<std::vector<TBaseListedMatches>> list =
        pestrel::FindInAllBases(context_.State, prompt);
    if (list && list->empty()) {
      context_.Messages.Show(u"Ничего не найдено.", TMessageIcon::Exclamation);
    } else if (list) {
      TAllMatchesForm form(OwnerForNewWindow(), std::move(*list));
      RunModal(form);
      chosen = form.ChosenMatch();
    }
  }
  if (!chosen) {
    base_list_->setFocus();
    return;
  }
  const int row = library_.RowOfIndex(chosen->BaseIndex);
  base_list_->setCurrentRow(row);
  OpenRow(row, chosen->Item);
}

void TMainForm::SaveFavourites() {
  const std::vector<TFavourite>& favourites = context_.State.User.Favourites().Items();
  if (favourites.empty()) return;
  TCommandScope command(*this);
  QFileDialog dialog(OwnerForNewWindow(), QStringLiteral("Сохранить избранное"),
                     QDir::home().filePath(QStringLiteral("избранное.txt")),
                     QStringLiteral("Текст (*.txt);;Все файлы (*)"));
  dialog.setObjectName(QStringLiteral("SaveFavouritesDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    base_list_->setFocus();
    return;
  }
  const QString path = dialog.selectedFiles().constFirst();
  const std::string text = FavouritesAsFortunes(favourites);
  // Written whole or not at all: a file that was there stays as it was when writing fails.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.commit()) {
    context_.Messages.Show(u"Не удалось сохранить избранное в файл.", TMessageIcon::Error,
                           ToU16(path + QStringLiteral(": ") + file.errorString()));
  }
  base_list_->setFocus();
}

void TMainForm::RereadFolders() {
  // Rows must not move under an open viewer: its base stays listed until it closes.
  if (commands_running_ > 0 || QApplication::activeModalWidget() || !isVisible()) {
    reread_waiting_ = true;
    return;
  }
  reread_waiting_ = false;
  // The selection is a base, not a row number: its file and place in it, or, for a file
  // renamed, its id.
  const int row = base_list_->currentRow();
  const bool favourites = library_.IsFavouritesRow(row);
  const int index = library_.IndexOfRow(row);
  std::optional<TOneBase> selected;
  if (!favourites && index >= 0 && index < library_.Count()) {
    selected = library_.Catalogue().Bases[static_cast<size_t>(index)];
  }
  if (!library_.RereadFolders()) return;
  int select = favourites ? 0 : std::min(std::max(0, row), library_.RowCount() - 1);
  if (selected) {
    const auto& bases = library_.Catalogue().Bases;
    auto found = std::find_if(bases.begin(), bases.end(), [&selected](const TOneBase& base) {
      return base.Path == selected->Path && base.RecordOffset == selected->RecordOffset;
    });
    if (found == bases.end()) {
      found = std::find_if(bases.begin(), bases.end(),
                           [&selected](const TOneBase& base) { return base.Id == selected->Id; });
    }
    if (found != bases.end()) {
      select = library_.RowOfIndex(static_cast<int>(found - bases.begin()));
    }
  }
  FillList(select);
}

void TMainForm::AddDroppedFiles(const QStringList& files) {
  TCommandScope command(*this);
  const int row = library_.InstallFiles(LocalPaths(files));
  FillList(row >= 0 ? row
                    : std::max(0, std::min(base_list_->currentRow(), library_.RowCount() - 1)));
  base_list_->setFocus();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
  }
}

void TMainForm::dropEvent(QDropEvent* event) {
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) files.append(url.toLocalFile());
  }
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  // The drag source waits for the drop to end; the copies and their messages come after.
  QMetaObject::invokeMethod(
      this, [this, files] { AddDroppedFiles(files); }, Qt::QueuedConnection);
}

void TMainForm::ShowAbout() {
  TCommandScope command(*this);
  {
    TAboutForm about(OwnerForNewWindow(), context_.UpdateHost);
    RunModalInPlace(about, TWindowKind::About, context_.Store);
  }
  base_list_->setFocus();
}

void TMainForm::ShowKeys() {
  TCommandScope command(*this);
  {
    TKeysForm keys(OwnerForNewWindow());
    RunModalInPlace(keys, TWindowKind::Keys, context_.Store);
  }
  base_list_->setFocus();
}

void TMainForm::ShowUpdate() {
  TCommandScope command(*this);
  {
    TUpdateForm update(OwnerForNewWindow(), context_.UpdateHost);
    RunModalInPlace(update, TWindowKind::Update, context_.Store);
  }
  base_list_->setFocus();
}

void TMainForm::done(int result) {
  KeepPlace(*this, TWindowKind::Main, context_.Store);
  TForm::done(result);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  // The main window has no Escape meaning; "В&ыход" and the window's close button end it.
  if (event->key() == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  TForm::keyPressEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == base_list_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const QList<QKeySequence> open_keys = KeysOf(TKeyCommand::OpenBase);
    if (std::any_of(open_keys.begin(), open_keys.end(),
                    [key](const QKeySequence& open) { return open[0].key() == key; })) {
      OpenBase();
      return true;
    }
  }
  return TForm::eventFilter(watched, event);
}

}  // namespace pestrel
