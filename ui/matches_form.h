// The list of every match: one row per item the search found, around its first match, with
// the match in bold and the number of matches above.
#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <cstdint>
#include <vector>

#include "qt/form.h"
#include "viewer/matches.h"

class QLabel;
class QListView;

namespace pestrel {

// The matches as rows: the snippet as the display text, the match's place in it as roles.
class TMatchesModel : public QAbstractListModel {
  Q_OBJECT

 public:
  static constexpr int kMarkBeginRole = Qt::UserRole + 1;
  static constexpr int kMarkLengthRole = Qt::UserRole + 2;
  static constexpr int kItemRole = Qt::UserRole + 3;  // the index into Items

  explicit TMatchesModel(std::vector<TListedMatch> matches, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<TListedMatch> matches_;
};

// Draws a row as up to two lines of the snippet, the match in bold; every row is as tall.
class TSnippetDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kLines = 2;
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TMatchesForm : public TForm {
  Q_OBJECT

 public:
  TMatchesForm(QWidget* parent, std::vector<TListedMatch> matches);

  QListView* List() const { return list_; }
  QLabel* CountLabel() const { return count_; }
  QAction* ShowEntry() const { return show_; }
  QAction* CancelEntry() const { return cancel_; }
  // The item chosen to be shown (an index into Items), or -1 when none was.
  int32_t Chosen() const { return chosen_; }

 protected:
  // A list of rows of `model` (with the roles of TMatchesModel) drawn by `delegate`, `count`
  // above it; a row that cannot be selected cannot be chosen either. The first one that can
  // is the current row.
  TMatchesForm(QWidget* parent, const QString& count, QAbstractItemModel* model,
               QStyledItemDelegate* delegate);
  // The row chosen, or -1.
  int ChosenRow() const { return chosen_row_; }
  // The line above the list, which also names the list.
  void SetCountText(const QString& text);

 private:
  void ChooseCurrent();

  QLabel* count_;
  QListView* list_;
  QAction* show_;
  QAction* cancel_;
  int32_t chosen_ = -1;
  int chosen_row_ = -1;
};

}  // namespace pestrel
