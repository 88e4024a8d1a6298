/*
 * Shows the key table as a two-column table that cannot be edited, filled in a single pass over
 * the rows. A bold heading row spanning both columns is added each time a row's window differs
 * from the row before. Both the Ok soft key and a close request end the window with result 1.
 */
#include "ui/keys_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

#include "ui/context.h"
#include "ui/keys.h"

namespace pestrel {

TKeysForm::TKeysForm(QWidget* parent) : TForm(parent, QStringLiteral("Клавиши")) {
  setObjectName(QStringLiteral("KeysForm"));
  setFont(FormFont());

  auto* ok = new QAction(QStringLiteral("Ok"), this);
  connect(ok, &QAction::triggered, this, [this] { done(1); });
  SoftKeys()->SetLeft(ok);

  table_ = new QTableWidget(0, 2, Client());
  table_->setObjectName(QStringLiteral("KeysTable"));
  table_->setHorizontalHeaderLabels({QStringLiteral("Клавиши"), QStringLiteral("Действие")});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setWordWrap(true);
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  // Rows follow their wrapped text as the window's width changes.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  // This is empty at first, so the first row always gets a heading. Because the rows are grouped
  // by place, each window gets one heading.
  std::optional<TKeyPlace> place;
  for (const TKeyRow& row : KeyTable()) {
    if (place != row.Place) {
      place = row.Place;
      const int heading = table_->rowCount();
      table_->insertRow(heading);
      auto* cell = new QTableWidgetItem(PlaceName(row.Place));
      QFont bold = font();
      bold.setBold(true);
      cell->setFont(bold);
      // Only enabled, not selectable, so single-row selection lands only on key rows.
      cell->setFlags(Qt::ItemIsEnabled);
      table_->setItem(heading, 0, cell);
      table_->setSpan(heading, 0, 1, 2);
    }
    const int line = table_->rowCount();
    table_->insertRow(line);
    table_->setItem(line, 0, new QTableWidgetItem(KeyNames(row.Command)));
    table_->setItem(line, 1, new QTableWidgetItem(row.What));
  }
  ClientLayout()->addWidget(table_, 1);
  CenterOnScreen();
  table_->setFocus();
}

void TKeysForm::closeEvent(QCloseEvent* event) {
  // A close request that reaches the window itself closes it with 1.
  event->accept();
  done(1);
}

}  // namespace pestrel
