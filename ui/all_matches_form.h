// The list of matches across every base: each base's name above its matches, the matches as
// the list of one base shows them, and the number of matches and bases on top.
#pragma once

#include <QAbstractListModel>
#include <cstdint>
#include <optional>
#include <vector>

#include "ui/matches_form.h"
#include "viewer/all_bases.h"

class QLabel;
class QListView;

namespace pestrel {

// A base's name row, then a row for each of its matches, for every base in turn. The match
// rows carry the roles of TMatchesModel; a name row is shown but cannot be chosen.
class TAllMatchesModel : public QAbstractListModel {
  Q_OBJECT

 public:
  static constexpr int kBaseRole = Qt::UserRole + 10;  // the base's catalogue index
  static constexpr int kNameRowRole = Qt::UserRole + 11;

  explicit TAllMatchesModel(std::vector<TBaseListedMatches> bases, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  size_t BaseCount() const { return bases_.size(); }
  size_t MatchCount() const;

 private:
  struct TRow {
    size_t Base;
    int32_t Match;  // into the base's matches; -1 for its name row
  };
  std::vector<TBaseListedMatches> bases_;
  std::vector<TRow> rows_;
};

// Name rows in bold on one line; match rows as TSnippetDelegate draws them.
class TGroupedSnippetDelegate : public TSnippetDelegate {
  Q_OBJECT

 public:
  using TSnippetDelegate::TSnippetDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

// A match chosen to be shown: its base and its item.
struct TChosenMatch {
  int32_t BaseIndex = 0;
  int32_t Item = 0;
};

class TAllMatchesForm : public TMatchesForm {
  Q_OBJECT

 public:
  TAllMatchesForm(QWidget* parent, std::vector<TBaseListedMatches> bases);

  std::optional<TChosenMatch> ChosenMatch() const;
};

}  // namespace pestrel
