// The "Клавиши" window: every key of the reader's windows as a table.
#pragma once

#include "qt/form.h"

class QTableWidget;

namespace pestrel {

class TKeysForm : public TForm {
  Q_OBJECT

 public:
  explicit TKeysForm(QWidget* parent);

  // Two columns, "Клавиши" and "Действие"; each window's keys under a heading row that spans
  // both.
  QTableWidget* Table() const { return table_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QTableWidget* table_;
};

}  // namespace pestrel
