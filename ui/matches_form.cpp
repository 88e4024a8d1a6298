/*
 * The matches dialog: TMatchesModel holds the listed matches and serves each snippet as display
 * text, with the mark's begin, length and item index in custom roles. TSnippetDelegate paints a
 * row as up to kLines lines with the mark in bold, and gives every row the same height.
 * TMatchesForm puts a count label above a list view that owns the model and delegate. Show, a
 * double click or Enter records the current row's item and row and ends the form with 1; Cancel
 * ends it with 2.
 */
#include "ui/matches_form.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include "qt/accessible.h"
#include "qt/strings.h"
#include "render/info_page.h"
#include "ui/context.h"

namespace pestrel {

namespace {

constexpr int kRowPadding = 3;

// Lays out `text` in at most `lines` lines of `width`; true when all of it fitted.
bool LayOut(QTextLayout& layout, qreal width, int lines) {
  QTextOption wrapping;
  wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(wrapping);
  layout.beginLayout();
  // Each line is placed at the summed height of the lines above it, so the lines stack without
  // overlapping.
  qreal y = 0;
  int end = 0;
  for (int n = 0; n < lines; ++n) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
    // The offset just past the last line laid out; when the text runs out before `lines`,
    // createLine gives an invalid line and this already equals the text's size.
    end = line.textStart() + line.textLength();
  }
  layout.endLayout();
  return end >= layout.text().size();
}

}  // namespace

TMatchesModel::TMatchesModel(std::vector<TListedMatch> matches, QObject* parent)
    : QAbstractListModel(parent), matches_(std::move(matches)) {}

int TMatchesModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the root has rows, and an item has no children.
  return parent.isValid() ? 0 : static_cast<int>(matches_.size());
}

QVariant TMatchesModel::data(const QModelIndex& index, int role) const {
  // A row outside the matches gives an empty QVariant for every role.
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= matches_.size()) {
    return {};
  }
  const TListedMatch& match = matches_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return ToQString(match.Snippet);
    case kMarkBeginRole:
      return static_cast<int>(match.MarkBegin);
    case kMarkLengthRole:
      return static_cast<int>(match.MarkLength);
    case kItemRole:
      return match.Index;
    default:
      return {};
  }
}

void TSnippetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  QStyleOptionViewItem row(option);
  initStyleOption(&row, index);
  // The text is taken out of the option, so the style draws the background, selection and focus
  // without it.
  QString text = row.text;
  row.text.clear();
  // The row's background, selection and focus as the style draws them; the text is ours.
  const QWidget* view = row.widget;
  QStyle* style = view ? view->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &row, painter, view);

  const QRect area = row.rect.adjusted(kRowPadding, kRowPadding, -kRowPadding, -kRowPadding);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  // The bold range comes from the model's mark roles; a model lacking them yields 0 and 0, an
  // empty range.
  const QTextLayout::FormatRange mark{index.data(TMatchesModel::kMarkBeginRole).toInt(),
                                      index.data(TMatchesModel::kMarkLengthRole).toInt(), bold};
  QTextLayout layout(text, row.font);
  layout.setFormats({mark});
  if (!LayOut(layout, area.width(), kLines)) {
    // The rest does not fit: the last line ends with an ellipsis instead.
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    // The text is cut two characters before the last line's end and U+2026 is appended; with the
    // last line ending at 80, 78 characters and the ellipsis remain. The clip set below keeps any
    // overflow of the second layout inside the padded area.
    text = text.left(std::max(0, last.textStart() + last.textLength() - 2)) + QChar(0x2026);
    layout.setText(text);
    LayOut(layout, area.width(), kLines);
  }
  const bool selected = row.state & QStyle::State_Selected;
  painter->save();
  painter->setClipRect(area);
  painter->setPen(row.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  layout.draw(painter, area.topLeft());
  painter->restore();
}

QSize TSnippetDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& /*index*/) const {
  QFont bold = option.font;
  bold.setBold(true);
  // The taller of regular and bold spacing, so a bold mark never pushes past the row; at 17 pixels
  // the row is 2 × 17 + 2 × 3 = 40.
  const int line = std::max(option.fontMetrics.lineSpacing(), QFontMetrics(bold).lineSpacing());
  return {option.rect.width(), kLines * line + 2 * kRowPadding};
}

TMatchesForm::TMatchesForm(QWidget* parent, std::vector<TListedMatch> matches)
    : TMatchesForm(parent, QString(), new TMatchesModel(std::move(matches)), new TSnippetDelegate) {
  SetCountText(QStringLiteral("Найдено: ") +
               ToQString(FormatGroupedNumber(list_->model()->rowCount())));
}

void TMatchesForm::SetCountText(const QString& text) {
  count_->setText(text);
  // The list's accessible name follows the count line.
  list_->setAccessibleName(text);
}

TMatchesForm::TMatchesForm(QWidget* parent, const QString& count, QAbstractItemModel* model,
                           QStyledItemDelegate* delegate)
    : TForm(parent, QStringLiteral("Найдено")) {
  setObjectName(QStringLiteral("MatchesForm"));
  setFont(FormFont());

  show_ = new QAction(QStringLiteral("Показать"), this);
  cancel_ = new QAction(QStringLiteral("Отмена"), this);
  connect(show_, &QAction::triggered, this, [this] { ChooseCurrent(); });
  connect(cancel_, &QAction::triggered, this, [this] { done(2); });
  SoftKeys()->SetLeft(show_);
  SoftKeys()->SetRight(cancel_);

  count_ = new QLabel(count, Client());
  count_->setTextFormat(Qt::PlainText);
  count_->setObjectName(QStringLiteral("CountLabel"));
  count_->setContentsMargins(4, 2, 4, 2);

  list_ = new QListView(Client());
  list_->setObjectName(QStringLiteral("MatchList"));
  list_->setAccessibleName(count);
  FocusCurrentRow(*list_);
  list_->setAccessibleName(count_->text());
  FocusCurrentRow(*list_);
  // Rows of one height: the view lays out tens of thousands of them without measuring each.
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Parented to the list, so the list owns the delegate and the model and deletes them with
  // itself.
  delegate->setParent(list_);
  list_->setItemDelegate(delegate);
  model->setParent(list_);
  list_->setModel(model);
  // The first selectable row becomes current; when no row is selectable there is no current row,
  // and Show does nothing.
  for (int row = 0; row < model->rowCount(); ++row) {
    if (model->flags(model->index(row, 0)) & Qt::ItemIsSelectable) {
      list_->setCurrentIndex(model->index(row, 0));
      break;
    }
  }
  connect(list_, &QListView::doubleClicked, this, [this] { ChooseCurrent(); });

  ClientLayout()->addWidget(count_);
  ClientLayout()->addWidget(list_, 1);
  Keys()->Watch(list_);
  Keys()->Add({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
              [this] { ChooseCurrent(); });

  CenterOnScreen();
  list_->setFocus();
}

void TMatchesForm::ChooseCurrent() {
  const QModelIndex current = list_->currentIndex();
  // Choosing needs a valid, selectable current row; otherwise the form stays open and chosen_
  // keeps -1.
  if (!current.isValid() || !(current.flags() & Qt::ItemIsSelectable)) return;
  // chosen_ holds the item index from kItemRole, and chosen_row_ holds the row in the list.
  chosen_ = current.data(TMatchesModel::kItemRole).toInt();
  chosen_row_ = current.row();
  done(1);
}

}  // namespace pestrel
