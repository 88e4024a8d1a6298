#include "ui/viewer_form.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <optional>

#include "qt/accessible.h"
#include "qt/html_view.h"
#include "qt/strings.h"
#include "ui/keys.h"
#include "ui/keys_form.h"
#include "ui/matches_form.h"
#include "ui/party_form.h"
#include "ui/placement.h"
#include "viewer/settings.h"

namespace pestrel {

namespace {

uint32_t TagOf(const QAction* entry) {
  return entry->data().toUInt();
}

// Marks the entry of a radio group whose tag is `tag`; none when no entry carries it.
void SetRadioMark(QActionGroup* group, uint32_t tag) {
  group->setExclusive(false);
  for (QAction* entry : group->actions()) entry->setChecked(TagOf(entry) == tag);
  group->setExclusive(true);
}

void CollectEntries(QMenu* menu, QList<QAction*>& out) {
  for (QAction* entry : menu->actions()) {
    out.append(entry);
    if (entry->menu()) CollectEntries(entry->menu(), out);
  }
}

}  // namespace

TViewerForm::TViewerForm(TUiContext& context, QWidget* parent)
    : TForm(parent, QStringLiteral("Пестрел")), context_(context), prompt_(context.Store) {
  setObjectName(QStringLiteral("ViewerForm"));
  setFont(FormFont());
  BuildMenu();
  CenterOnScreen();
  html_ = CreateHtmlViewer(Client());
  html_->setObjectName(QStringLiteral("Html"));
  html_->setAccessibleName(QStringLiteral("Текст записи"));
  html_->EnableContextMenu();
  ClientLayout()->addWidget(html_, 1);
  position_ = new QLabel(Client());
  position_->setObjectName(QStringLiteral("PositionStrip"));
  // It begins with the base's name, which the base's file decides: never read as markup.
  position_->setTextFormat(Qt::PlainText);
  position_->setContentsMargins(4, 1, 4, 1);
  // A long base name is cut at the window's edge rather than widening the window.
  position_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  ClientLayout()->addWidget(position_);
  copied_notice_ = new QTimer(this);
  copied_notice_->setSingleShot(true);
  copied_notice_->setInterval(kCopiedNoticeMs);
  connect(copied_notice_, &QTimer::timeout, this, &TViewerForm::ShowPageState);
  BindKeys();
  html_->setFocus();
}

TViewerForm::~TViewerForm() = default;

QAction* TViewerForm::AddEntry(QMenu* menu, const QString& text, uint32_t tag) {
  QAction* entry = menu->addAction(text);
  entry->setData(tag);
  return entry;
}

void TViewerForm::BuildMenu() {
  menu_ = new QMenu(QStringLiteral("Меню"), this);
  menu_->menuAction()->setData(kTagMenu);

  QAction* previous = AddEntry(menu_, QStringLiteral("На&зад"), kTagPrevious);
  connect(previous, &QAction::triggered, this, [this] {
    logic_->PreviousItem();
    ShowPageState();
  });
  menu_->addSeparator()->setData(kTagPreviousSeparator);

  favourite_ = AddEntry(menu_, QStringLiteral("В избранное"), kTagFavourite);
  favourite_->setCheckable(true);
  // The mark says what the item is afterwards, also when writing the file failed.
  connect(favourite_, &QAction::triggered, this,
          [this] { favourite_->setChecked(logic_->ToggleFavourite()); });

  QAction* night = AddEntry(menu_, QStringLiteral("&Ночной режим"), kTagNightMode);
  night->setCheckable(true);
  night->setChecked(true);
  // The menu has flipped the mark by the time the action runs. The window changes its look
  // first, so the page shown again takes the colours of the new one.
  connect(night, &QAction::triggered, this, [this](bool mark) {
    SetProgramNightLook(mark);
    logic_->ToggleNightMode(mark);
  });

  QMenu* sizes = menu_->addMenu(QStringLiteral("&Размер шрифта"));
  sizes->menuAction()->setData(kTagFontSizeMenu);
  sizes_ = new QActionGroup(this);
  const QString size_names[] = {QStringLiteral("Самый м&елкий"), QStringLiteral("&Мелкий"),
                                QStringLiteral("&Средний"), QStringLiteral("&Крупный"),
                                QStringLiteral("Самый к&рупный")};
  for (int32_t step = 0; step < kFontSizeSteps; ++step) {
    QAction* entry =
        AddEntry(sizes, size_names[step], kTagFontSizeFirst + static_cast<uint32_t>(step));
    entry->setCheckable(true);
    entry->setChecked(step == 2);
    sizes_->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, step] { logic_->SelectFontSize(step); });
  }

  QMenu* filters = menu_->addMenu(QStringLiteral("Ан&тимат"));
  filters->menuAction()->setData(kTagAntiMatMenu);
  filters_ = new QActionGroup(this);
  const QString filter_names[] = {QStringLiteral("В&ыключен"), QStringLiteral("&Звездочки"),
                                  QStringLiteral("&Исключить")};
  for (int32_t mode = 0; mode < kAntiMatModes; ++mode) {
    QAction* entry =
        AddEntry(filters, filter_names[mode], kTagAntiMatFirst + static_cast<uint32_t>(mode));
    entry->setCheckable(true);
    entry->setChecked(mode == 0);
    filters_->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, mode] { logic_->SelectAntiMat(mode); });
  }
  // Excluding items has no behaviour; its entry can carry the mark but not be chosen.
  filters->actions().last()->setEnabled(false);

  QAction* copy = AddEntry(menu_, QStringLiteral("&Копировать"), kTagCopy);
  connect(copy, &QAction::triggered, this, [this] { logic_->CopyPageText(); });
  copy->setEnabled(false);
  copy->setVisible(false);

  QAction* find = AddEntry(menu_, QStringLiteral("Н&айти"), kTagFind);
  connect(find, &QAction::triggered, this, [this] {
    logic_->FindItem();
    ShowPageState();
    FocusPage();
  });
  QAction* find_next = AddEntry(menu_, QStringLiteral("Найти &далее"), kTagFindNext);
  connect(find_next, &QAction::triggered, this, [this] {
    logic_->FindNextItem();
    ShowPageState();
    FocusPage();
  });
  QAction* find_all = AddEntry(menu_, QStringLiteral("Найти &все"), kTagFindAll);
  connect(find_all, &QAction::triggered, this, [this] { FindAll(); });
  QAction* yo = AddEntry(menu_, QStringLiteral("ё = е в поиске"), kTagYoAsYe);
  yo->setCheckable(true);
  connect(yo, &QAction::triggered, this, [this](bool mark) { logic_->SetYoAsYe(mark); });
  menu_->addSeparator();
  QAction* party = AddEntry(menu_, QStringLiteral("Показ"), kTagParty);
  connect(party, &QAction::triggered, this, [this] { RunParty(); });
  QAction* resume = AddEntry(menu_, QStringLiteral("Продолжать с места"), kTagResumeReading);
  resume->setCheckable(true);
  connect(resume, &QAction::triggered, this, [this](bool mark) { logic_->SetResumeReading(mark); });
  menu_->addSeparator();
  QAction* keys = AddEntry(menu_, QStringLiteral("Клавиши"), kTagKeys);
  connect(keys, &QAction::triggered, this, [this] { ShowKeys(); });
  QAction* close_entry = AddEntry(menu_, QStringLiteral("За&крыть"), kTagClose);
  connect(close_entry, &QAction::triggered, this, [this] { done(1); });

  next_ = new QAction(QStringLiteral("Далее"), this);
  next_->setData(kTagNext);
  connect(next_, &QAction::triggered, this, [this] {
    logic_->NextItem();
    ShowPageState();
  });

  SoftKeys()->SetLeft(menu_->menuAction());
  SoftKeys()->SetRight(next_);
}

QAction* TViewerForm::Entry(uint32_t tag) const {
  if (tag == 0) return nullptr;  // the entries without a tag
  QList<QAction*> entries{menu_->menuAction(), next_};
  CollectEntries(menu_, entries);
  for (QAction* entry : entries) {
    if (TagOf(entry) == tag) return entry;
  }
  return nullptr;
}

void TViewerForm::SetReading(TReadingState reading) {
  const TViewerServices services{*html_, context_.Messages, context_.Store, prompt_,
                                 context_.Clipboard};
  logic_ = std::make_unique<TViewerLogic>(context_.State, services, std::move(reading));
}

void TViewerForm::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  if (shown_once_ || !logic_) return;
  shown_once_ = true;
  logic_->Show();
  if (match_on_open_ >= 0) logic_->ShowListedMatch(match_on_open_);
  ApplyMarksAndVisibility();
  SetProgramNightLook(context_.State.Settings.NightMode);
  ShowPageState();
}

void TViewerForm::ApplyMarksAndVisibility() {
  const TViewerSettings& settings = context_.State.Settings;
  QList<QAction*> entries{menu_->menuAction(), next_};
  CollectEntries(menu_, entries);
  for (QAction* entry : entries) {
    const uint32_t tag = TagOf(entry);
    switch (tag) {
      case kTagNext:
      case kTagPrevious:
      case kTagFind:
      case kTagFindNext:
      case kTagPreviousSeparator:
      case kTagFindAll:
      case kTagParty:
        entry->setVisible(logic_->SteppingOffered());
        break;
      case kTagYoAsYe:
        entry->setVisible(logic_->SteppingOffered());
        entry->setChecked(settings.YoAsYe);
        break;
      case kTagResumeReading:
        entry->setChecked(settings.ResumeReading);
        break;
      case kTagNightMode:
        entry->setChecked(settings.NightMode);
        break;
      case kTagAntiMatMenu:
        entry->setVisible(logic_->FilterOffered());
        break;
      default:
        break;
    }
  }
  // A stored value outside the group's range marks no entry (the sum then misses every tag).
  SetRadioMark(sizes_, kTagFontSizeFirst + static_cast<uint32_t>(settings.FontSize));
  SetRadioMark(filters_, kTagAntiMatFirst + static_cast<uint32_t>(settings.AntiMat));
}

void TViewerForm::BindKeys() {
  TWindowKeys& keys = *Keys();
  // The page area would take the arrows, Page Down and Ctrl+C itself.
  keys.Watch(html_);
  auto choose = [this](uint32_t tag) { return [this, tag] { Choose(Entry(tag)); }; };
  auto size_by = [this](int32_t steps) {
    return [this, steps] {
      const std::optional<int32_t> step =
          NeighbourFontSize(context_.State.Settings.FontSize, steps);
      if (step) Choose(Entry(kTagFontSizeFirst + static_cast<uint32_t>(*step)));
    };
  };
  // With caret browsing on, the arrows move the caret; the other keys of their rows, F2 and
  // Page Down step still.
  auto arrow = [this](uint32_t tag, QTextCursor::MoveOperation move) {
    return [this, tag, move] {
      if (html_->CaretBrowsing()) {
        html_->moveCursor(move);
      } else {
        Choose(Entry(tag));
      }
    };
  };
  // The first key of each row is its arrow.
  const QList<QKeySequence> next = KeysOf(TKeyCommand::Next);
  const QList<QKeySequence> previous = KeysOf(TKeyCommand::Previous);
  keys.Add({next.first()}, arrow(kTagNext, QTextCursor::Right), /*repeat=*/true);
  keys.Add(next.mid(1), choose(kTagNext), /*repeat=*/true);
  BindKeyRow(keys, TKeyCommand::PageDown, [this] { PageDownOrNext(); });
  keys.Add({previous.first()}, arrow(kTagPrevious, QTextCursor::Left), /*repeat=*/true);
  keys.Add(previous.mid(1), choose(kTagPrevious), /*repeat=*/true);
  // The menu shows the keys of its entries (the arrows first, as the reader knows them).
  pestrel::ShowKeys(Entry(kTagPrevious), previous);
  keys.Add(Entry(kTagFind), KeysOf(TKeyCommand::Find));
  keys.Add(Entry(kTagFindNext), KeysOf(TKeyCommand::FindNext));
  keys.Add(Entry(kTagFindAll), KeysOf(TKeyCommand::FindAll));
  keys.Add(Entry(kTagFavourite), KeysOf(TKeyCommand::Favourite));
  keys.Add(Entry(kTagParty), KeysOf(TKeyCommand::Party));
  BindKeyRow(keys, TKeyCommand::Larger, size_by(1));
  BindKeyRow(keys, TKeyCommand::Smaller, size_by(-1));
  keys.Add(Entry(kTagFontSizeFirst + 2), KeysOf(TKeyCommand::MiddleSize));
  keys.Add(Entry(kTagNightMode), KeysOf(TKeyCommand::NightMode));
  BindKeyRow(keys, TKeyCommand::Copy, [this] { CopyKey(); });
  pestrel::ShowKeys(Entry(kTagCopy), KeysOf(TKeyCommand::Copy));
  BindKeyRow(keys, TKeyCommand::CloseBase, [this] { close(); });
  pestrel::ShowKeys(Entry(kTagClose), KeysOf(TKeyCommand::CloseBase));
  BindKeyRow(keys, TKeyCommand::CaretBrowsing,
             [this] { html_->SetCaretBrowsing(!html_->CaretBrowsing()); });
  keys.Add(Entry(kTagKeys), KeysOf(TKeyCommand::KeysPage));
}

void TViewerForm::Choose(QAction* entry) {
  // An entry the base does not offer (hidden) cannot be reached by its key either.
  if (EntryReachable(entry)) entry->trigger();
}

void TViewerForm::PageDownOrNext() {
  QScrollBar* bar = html_->verticalScrollBar();
  if (bar->value() < bar->maximum()) {
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    return;
  }
  Choose(next_);
}

void TViewerForm::CopyKey() {
  if (!logic_) return;
  bool copied = true;
  // The search's selection is not the reader's: the whole page is copied as before.
  if (html_->textCursor().hasSelection() && !html_->SelectionIsShown()) {
    html_->copy();
  } else {
    copied = logic_->CopyPageText();
  }
  // The copy is otherwise silent: the strip says it for a moment, then where the reader is.
  if (!copied) return;
  position_->setText(QStringLiteral("Скопировано"));
  copied_notice_->start();
}

void TViewerForm::ShowPageState() {
  if (!logic_) return;
  copied_notice_->stop();
  position_->setText(ShownText(ToQString(logic_->PositionText())));
  // A screen reader hears of the new page where the reader's focus is: on the page area.
  TellPlace(*html_, ToQString(logic_->SpokenPosition()));
  favourite_->setEnabled(logic_->FavouriteOffered());
  favourite_->setChecked(logic_->IsFavourite());
  // A search's hit: its first match selected and in view.
  if (const std::optional<std::u16string> found = logic_->FoundOnPage()) {
    html_->SelectShown(ToQString(*found));
  }
}

void TViewerForm::FindAll() {
  std::optional<std::vector<TListedMatch>> matches = logic_->FindAllItems();
  if (matches && !matches->empty()) {
    TMatchesForm list(OwnerForNewWindow(), std::move(*matches));
    RunModalInPlace(list, TWindowKind::Matches, context_.Store);
    if (list.Chosen() >= 0) logic_->ShowListedMatch(list.Chosen());
  }
  ShowPageState();
  FocusPage();
}

void TViewerForm::RunParty() {
  {
    TPartyForm party(OwnerForNewWindow(), *logic_, *clock_);
    RunModal(party);
  }
  ShowPageState();
  FocusPage();
}

void TViewerForm::ShowKeys() {
  {
    TKeysForm keys(OwnerForNewWindow());
    RunModalInPlace(keys, TWindowKind::Keys, context_.Store);
  }
  FocusPage();
}

void TViewerForm::FocusPage() {
  activateWindow();
  html_->setFocus();
}

void TViewerForm::closeEvent(QCloseEvent* event) {
  // A close request that reaches the window itself (none does while it is shown modally)
  // keeps the window for its opener to free and ends with 1.
  event->ignore();
  done(1);
}

void TViewerForm::done(int result) {
  // The modal display ends the window on a close request or the Done button before any
  // handler of the window's own runs: saving here keeps what the reader chose however the
  // viewer was left, once, and still never at each change.
  if (!settings_saved_ && logic_) {
    settings_saved_ = true;
    logic_->Close();
  }
  TForm::done(result);
}

}  // namespace pestrel
