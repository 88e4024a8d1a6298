#include "ui/viewer_form.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QMenu>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/qt/html_view.h"
#include "platform/qt/services_qt.h"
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

TViewerForm* ViewerForm = nullptr;

TViewerForm::TViewerForm(TUiContext& context, QWidget* parent)
    : TForm(parent, QStringLiteral("Пестрел")), context_(context) {
  ViewerForm = this;
  setObjectName(QStringLiteral("ViewerForm"));
  setFont(FormFont());
  BuildMenu();
  CenterOnScreen();
  if (PlatformType() == 1) MakePocketPcWindow(*this);
  html_ = CreateHtmlViewer(Client());
  html_->setObjectName(QStringLiteral("Html"));
  EnableContextMenu(*html_);
  ClientLayout()->addWidget(html_, 1);
  html_->setFocus();
}

TViewerForm::~TViewerForm() {
  if (ViewerForm == this) ViewerForm = nullptr;
}

QAction* TViewerForm::AddEntry(QMenu* menu, const QString& text, uint32_t tag) {
  QAction* entry = menu->addAction(text);
  entry->setData(tag);
  return entry;
}

void TViewerForm::BuildMenu() {
  menu_ = new QMenu(QStringLiteral("Меню"), this);
  menu_->menuAction()->setData(kTagMenu);

  QAction* previous = AddEntry(menu_, QStringLiteral("На&зад"), kTagPrevious);
  connect(previous, &QAction::triggered, this, [this] { logic_->PreviousItem(); });
  menu_->addSeparator()->setData(kTagPreviousSeparator);

  QAction* night = AddEntry(menu_, QStringLiteral("&Ночной режим"), kTagNightMode);
  night->setCheckable(true);
  night->setChecked(true);
  // The menu has flipped the mark by the time the action runs.
  connect(night, &QAction::triggered, this, [this](bool mark) { logic_->ToggleNightMode(mark); });

  QMenu* sizes = menu_->addMenu(QStringLiteral("&Размер шрифта"));
  sizes->menuAction()->setData(kTagFontSizeMenu);
  sizes_ = new QActionGroup(this);
  const QString size_names[] = {QStringLiteral("Самый м&елкий"), QStringLiteral("&Мелкий"),
                                QStringLiteral("&Средний"), QStringLiteral("&Крупный"),
                                QStringLiteral("Самый к&рупный")};
  for (uint32_t step = 0; step < 5; ++step) {
    const uint32_t tag = kTagFontSizeFirst + step;
    QAction* entry = AddEntry(sizes, size_names[step], tag);
    entry->setCheckable(true);
    entry->setChecked(step == 2);
    sizes_->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, tag] { logic_->SelectFontSize(tag); });
  }

  QMenu* filters = menu_->addMenu(QStringLiteral("Ан&тимат"));
  filters->menuAction()->setData(kTagAntiMatMenu);
  filters_ = new QActionGroup(this);
  const QString filter_names[] = {QStringLiteral("В&ыключен"), QStringLiteral("&Звездочки"),
                                  QStringLiteral("&Исключить")};
  for (uint32_t mode = 0; mode < 3; ++mode) {
    const uint32_t tag = kTagAntiMatFirst + mode;
    QAction* entry = AddEntry(filters, filter_names[mode], tag);
    entry->setCheckable(true);
    entry->setChecked(mode == 0);
    filters_->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, tag] { logic_->SelectAntiMat(tag); });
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
    FocusPage();
  });
  QAction* find_next = AddEntry(menu_, QStringLiteral("Найти &далее"), kTagFindNext);
  connect(find_next, &QAction::triggered, this, [this] {
    logic_->FindNextItem();
    FocusPage();
  });
  menu_->addSeparator();
  QAction* close_entry = AddEntry(menu_, QStringLiteral("За&крыть"), kTagClose);
  connect(close_entry, &QAction::triggered, this, [this] { done(1); });

  next_ = new QAction(QStringLiteral("Далее"), this);
  next_->setData(kTagNext);
  connect(next_, &QAction::triggered, this, [this] { logic_->NextItem(); });

  SoftKeys()->SetLeft(menu_->menuAction());
  SoftKeys()->SetRight(next_);
}

QAction* TViewerForm::Entry(uint32_t tag) const {
  QList<QAction*> entries{menu_->menuAction(), next_};
  CollectEntries(menu_, entries);
  for (QAction* entry : entries) {
    if (TagOf(entry) == tag) return entry;
  }
  return nullptr;
}

void TViewerForm::SetReading(TReadingState reading) {
  TViewerServices services{*html_, context_.Messages, context_.Store, prompt_, context_.Clipboard};
  logic_ = std::make_unique<TViewerLogic>(context_.State, services, std::move(reading));
}

void TViewerForm::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  if (shown_once_ || !logic_) return;
  shown_once_ = true;
  logic_->Show();
  ApplyMarksAndVisibility();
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
        entry->setVisible(logic_->SteppingOffered());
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
