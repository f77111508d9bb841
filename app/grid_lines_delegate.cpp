/*
 * Paints a cell's content one pixel smaller than the cell and draws the grid lines in the strip
 * left free.
 */
#include "app/grid_lines_delegate.h"

#include <QPainter>

namespace {
const QColor kGridLine(0xD8, 0xD8, 0xD8);
}

void GridLinesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  QStyleOptionViewItem content = option;
  content.rect.adjust(0, 0, -1, -1);
  QStyledItemDelegate::paint(painter, content, index);
  painter->save();
  painter->setPen(kGridLine);
  // The lines lie inside the cell: with left 0 and width 70, the content ends at x = 68 and the
  // line is at 69.
  const QRect cell = option.rect;
  painter->drawLine(cell.topRight(), cell.bottomRight());
  painter->drawLine(cell.bottomLeft(), cell.bottomRight());
  painter->restore();
}

QSize GridLinesDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  return QStyledItemDelegate::sizeHint(option, index) + QSize(1, 1);
}
