#include "ui/search_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "qt/strings.h"
#include "ui/context.h"
#include "viewer/search.h"

namespace pestrel {

TSearchForm::TSearchForm(QWidget* parent) : TForm(parent, QStringLiteral("Поиск")) {
  setObjectName(QStringLiteral("SearchForm"));
  setFont(FormFont());
  // Aligned controls keep a margin of 2 pixels here.
  ClientLayout()->setContentsMargins(2, 2, 2, 2);
  ClientLayout()->setSpacing(2);

  find_ = new QAction(QStringLiteral("Найти"), this);
  cancel_ = new QAction(QStringLiteral("Отмена"), this);
  connect(find_, &QAction::triggered, this, [this] { done(1); });
  connect(cancel_, &QAction::triggered, this, [this] { done(2); });
  SoftKeys()->SetLeft(find_);
  SoftKeys()->SetRight(cancel_);
  // Enter confirms the word typed, as "Найти" does.
  Keys()->Add({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
              [this] { find_->trigger(); });

  prompt_ = new QLabel(QStringLiteral("Что ищем?"), Client());
  prompt_->setFixedHeight(22);
  edit_ = new QLineEdit(Client());
  edit_->setFixedHeight(22);
  edit_->setMaxLength(static_cast<int>(kMaxSearchWordLength));
  hint_ = new QLabel(
      QStringLiteral(
          "Введите слово или часть слова для поиска. Возможно использование масок * и ?"),
      Client());
  hint_->setWordWrap(true);
  hint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The field is named by its prompt and described by the hint under it.
  prompt_->setBuddy(edit_);
  edit_->setAccessibleDescription(hint_->text());
  ClientLayout()->addWidget(prompt_);
  ClientLayout()->addWidget(edit_);
  ClientLayout()->addWidget(hint_, 1);

  CenterOnScreen();
  edit_->setFocus();
}

void TSearchForm::closeEvent(QCloseEvent* event) {
  // Only the soft keys (and the modal display) end the dialog.
  event->ignore();
}

std::unique_ptr<TSearchForm> NewSearchForm(QWidget* parent) {
  return std::make_unique<TSearchForm>(parent);
}

std::optional<std::u16string> TSearchPrompt::Run() {
  const std::unique_ptr<TSearchForm> form = NewSearchForm(OwnerForNewWindow());
  if (RunModal(*form) != 1) return std::nullopt;
  return ToU16(form->Edit()->text());
}

}  // namespace pestrel
