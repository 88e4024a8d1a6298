/*
 * Shows the matches of several bases in one list. The model flattens them into a row table in
 * which each base has a name row followed by one row per match. data answers the roles for either
 * kind of row, and flags makes the name rows unselectable. The delegate paints name rows in bold
 * and leaves match rows to TSnippetDelegate. The form reads the chosen row back as a base and an
 * item.
 */
#include "ui/all_matches_form.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QPainter>

#include "qt/strings.h"

namespace pestrel {

TAllMatchesModel::TAllMatchesModel(std::vector<TBaseListedMatches> bases, QObject* parent)
    : QAbstractListModel(parent), bases_(std::move(bases)) {
  for (size_t base = 0; base < bases_.size(); ++base) {
    // Two bases with 2 and 0 matches give the rows {0,-1}, {0,0}, {0,1}, {1,-1}. A base without
    // matches still gets its name row.
    rows_.push_back({base, -1});
    const auto count = static_cast<int32_t>(bases_[base].Matches.size());
    for (int32_t match = 0; match < count; ++match) rows_.push_back({base, match});
  }
}

size_t TAllMatchesModel::MatchCount() const {
  // Each base adds exactly one name row, so 4 rows minus 2 bases leaves 2 matches.
  return rows_.size() - bases_.size();
}

int TAllMatchesModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: only the invisible root has children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TAllMatchesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= rows_.size()) {
    return {};
  }
  const TRow& row = rows_[static_cast<size_t>(index.row())];
  const TBaseListedMatches& base = bases_[row.Base];
  // These two roles are answered for name rows and match rows alike. Beyond them, a name row
  // answers only DisplayRole.
  if (role == kBaseRole) return base.BaseIndex;
  if (role == kNameRowRole) return row.Match < 0;
  if (row.Match < 0) {
    // A hostile name of a megabyte is shown by its ends: eliding it whole would take seconds.
    return role == Qt::DisplayRole ? QVariant(ShownText(ToQString(base.Name))) : QVariant();
  }
  const TListedMatch& match = base.Matches[static_cast<size_t>(row.Match)];
  switch (role) {
    case Qt::DisplayRole:
      return ToQString(match.Snippet);
    case TMatchesModel::kMarkBeginRole:
      return static_cast<int>(match.MarkBegin);
    case TMatchesModel::kMarkLengthRole:
      return static_cast<int>(match.MarkLength);
    case TMatchesModel::kItemRole:
      return match.Index;
    default:
      return {};
  }
}

Qt::ItemFlags TAllMatchesModel::flags(const QModelIndex& index) const {
  // A name row is passed over by the keys and cannot be selected.
  if (index.data(kNameRowRole).toBool()) return Qt::NoItemFlags;
  return QAbstractListModel::flags(index);
}

void TGroupedSnippetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  if (!index.data(TAllMatchesModel::kNameRowRole).toBool()) {
    TSnippetDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem row(option);
  // initStyleOption fills row.text from DisplayRole, which for a name row is the shortened base
  // name.
  initStyleOption(&row, index);
  QFont bold = row.font;
  bold.setBold(true);
  painter->save();
  painter->setFont(bold);
  // Drawn in the text colour: a name row is no disabled entry.
  painter->setPen(row.palette.color(QPalette::Active, QPalette::Text));
  // The text is inset by 3 pixels on each side, set on the bottom edge, and elided to the width so
  // it stays on one line.
  const QRect area = row.rect.adjusted(3, 0, -3, 0);
  painter->drawText(area, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                    QFontMetrics(bold).elidedText(row.text, Qt::ElideRight, area.width()));
  painter->restore();
}

TAllMatchesForm::TAllMatchesForm(QWidget* parent, std::vector<TBaseListedMatches> bases)
    : TMatchesForm(parent, QString(), new TAllMatchesModel(std::move(bases)),
                   new TGroupedSnippetDelegate) {
  setObjectName(QStringLiteral("AllMatchesForm"));
  // The cast holds only because the list shows the TAllMatchesModel passed to TMatchesForm above.
  const auto& model = static_cast<const TAllMatchesModel&>(*List()->model());
  SetCountText(ToQString(AllBasesCountText(model.MatchCount(), model.BaseCount())));
}

std::optional<TChosenMatch> TAllMatchesForm::ChosenMatch() const {
  // A negative chosen row means nothing was chosen.
  if (ChosenRow() < 0) return std::nullopt;
  const QModelIndex row = List()->model()->index(ChosenRow(), 0);
  // The base comes back as its catalogue index and the match as its item index, both read through
  // their roles.
  return TChosenMatch{row.data(TAllMatchesModel::kBaseRole).toInt(),
                      row.data(TMatchesModel::kItemRole).toInt()};
}

}  // namespace pestrel
