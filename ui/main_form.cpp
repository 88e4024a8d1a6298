#include "ui/main_form.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStringList>
#include <QVBoxLayout>
#include <exception>

#include "bases/catalogue.h"
#include "bases/cp1251.h"
#include "bases/header.h"
#include "platform/qt/services_qt.h"
#include "platform/qt/single_instance.h"
#include "ui/about_form.h"
#include "ui/header.h"
#include "ui/update_form.h"
#include "ui/viewer_form.h"
#include "viewer/viewer.h"

namespace pestrel {

namespace {

// Header values are turned into text with the platform's code page, byte by byte.
QString AnsiText(const std::string& bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char byte : bytes) text.append(QChar(Cp1251ToUnicode(static_cast<unsigned char>(byte))));
  return text;
}

}  // namespace

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(TUiContext& context)
    : TForm(nullptr, QStringLiteral("Пестрел")), context_(context) {
  setObjectName(QStringLiteral("MainForm"));
  setFont(FormFont());
  SetApplicationWindow(this);
  MainForm = this;

  menu_ = new QMenu(QStringLiteral("Меню"), this);
  connect(menu_->addAction(QStringLiteral("&О программе")), &QAction::triggered, this,
          &TMainForm::ShowAbout);
  menu_->addSeparator();
  connect(menu_->addAction(QStringLiteral("&Проверка обновлений")), &QAction::triggered, this,
          &TMainForm::ShowUpdate);
  menu_->addSeparator();
  QAction* exit = menu_->addAction(QStringLiteral("В&ыход"));
  connect(exit, &QAction::triggered, this,
          [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });
  Keys()->Add({QKeySequence(Qt::CTRL | Qt::Key_Q)}, [exit] {
    if (EntryReachable(exit)) exit->trigger();
  });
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
  base_list_->setSelectionMode(QAbstractItemView::SingleSelection);
  base_list_->setSortingEnabled(false);
  // Every line is one line of text in the same font.
  base_list_->setUniformItemSizes(true);
  base_list_->installEventFilter(this);
  connect(base_list_, &QListWidget::itemDoubleClicked, this, [this] { OpenBase(); });
  connect(base_list_, &QListWidget::currentRowChanged, this, [this] { ShowInfoLabel(); });

  info_label_ = new QLabel(Client());
  info_label_->setObjectName(QStringLiteral("InfoLabel"));
  info_label_->setFixedHeight(70);
  info_label_->setWordWrap(true);
  info_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Its text follows the selection, but nothing shows it.
  info_label_->hide();

  ClientLayout()->addWidget(header.Panel);
  ClientLayout()->addWidget(base_list_, 1);
  ClientLayout()->addWidget(info_label_);
  CenterOnScreen();
  base_list_->setFocus();
}

TMainForm::~TMainForm() {
  if (ApplicationWindow() == this) SetApplicationWindow(nullptr);
  if (MainForm == this) MainForm = nullptr;
}

bool TMainForm::Build(const std::string& program_path, TSingleInstance* guard) {
  if (guard && guard->Claim() != TInstanceOutcome::First) return false;
  if (PlatformType() == 1) MakePocketPcWindow(*this);
  issue_label_->setText(QStringLiteral("Спецвыпуск 23 февраля"));
  issue_label_->adjustSize();

  bool found = false;
  try {
    found = FindBases(program_path, context_.State.Catalogue);
  } catch (const std::exception&) {
    found = false;
  }
  if (!found) {
    context_.Messages.Show(u"Ошибка: не найдено ни одной базы!", kIconError);
    return false;
  }
  // One insertion for the whole list: a thousand base files beside the program cost the
  // first paint no more than a handful.
  QStringList names;
  names.reserve(static_cast<qsizetype>(context_.State.Catalogue.Bases.size()));
  for (const TOneBase& base : context_.State.Catalogue.Bases) {
    names.append(ToQString(DecodeCp1251(base.Name)));
  }
  base_list_->clear();
  base_list_->addItems(names);
  base_list_->setCurrentRow(0);
  ShowInfoLabel();
  context_.State.Random.Seed(TickCount());
  return true;
}

void TMainForm::ShowInfoLabel() {
  // The base is the last one whose name reads as the selected line. Line n shows base n's
  // name, and names decode one character per byte, every byte to its own character, so
  // that is the last base from n on with the same name bytes.
  const int row = base_list_->currentRow();
  const TCatalogue& catalogue = context_.State.Catalogue;
  const int count = static_cast<int>(catalogue.Bases.size());
  if (row < 0 || row >= count || base_list_->count() != count) return;
  int found = row;
  for (int i = row + 1; i < count; ++i) {
    if (catalogue.Bases[i].Name == catalogue.Bases[row].Name) found = i;
  }
  info_label_->setText(AnsiText(HeaderValue(catalogue, found, "descr")) +
                       QStringLiteral("\nВ базе ") +
                       AnsiText(HeaderValue(catalogue, found, "count")) +
                       QStringLiteral(" записей\nДата создания: ") +
                       AnsiText(HeaderValue(catalogue, found, "date")));
}

void TMainForm::OpenBase() {
  const int index = base_list_->currentRow();
  if (index < 0 || !base_list_->currentItem()->isSelected()) return;
  ShowWaitCursor();
  bool loaded = false;
  {
    TViewerForm viewer(context_, OwnerForNewWindow());
    TReadingState reading;
    TLoadError error = TLoadError::kNone;
    loaded =
        LoadReadingState(context_.State.Catalogue, index, context_.State.Random, reading, &error);
    reading.BaseIndex = index;
    if (!loaded) {
      // The message box needs the ordinary pointer; the empty base is shown all the same.
      ShowArrowCursor();
      context_.Messages.Show(kLoadFailedText, kIconError, LoadErrorText(error));
    }
    viewer.SetReading(std::move(reading));
    ShowArrowCursor();
    RunModal(viewer);
  }
  base_list_->setFocus();
  if (!loaded) {
    // The program ends after a base failed to load, once the viewer is gone.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }
}

void TMainForm::ShowAbout() {
  {
    TAboutForm about(OwnerForNewWindow(), context_.UpdateHost);
    RunModal(about);
  }
  base_list_->setFocus();
}

void TMainForm::ShowUpdate() {
  {
    TUpdateForm update(OwnerForNewWindow(), context_.UpdateHost);
    RunModal(update);
  }
  base_list_->setFocus();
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
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OpenBase();
      return true;
    }
  }
  return TForm::eventFilter(watched, event);
}

}  // namespace pestrel
