#pragma once
// The post list's grid lines, at the right and bottom edge of every cell, as the list has always
// had them. A delegate draws them: a style sheet would bring Qt's style-sheet engine, half a
// megabyte, into every paint of the list.
#include <QStyledItemDelegate>

class GridLinesDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  // One pixel taller than the cell's content, for the line below it.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
