/*
 * A tree row that answers for its sign from a member.
 */
#include "app/post_row.h"

PostRow::PostRow(PostSerial serial) : QTreeWidgetItem(UserType), serial_(serial) {}

void PostRow::ShowSign(const QIcon& sign) {
  // Equal keys mean the same icon, so no repaint is needed.
  if (sign.cacheKey() == sign_.cacheKey()) return;
  sign_ = sign;
  emitDataChanged();
}

QVariant PostRow::data(int column, int role) const {
  if (column == 0 && role == Qt::DecorationRole) return sign_;
  return QTreeWidgetItem::data(column, role);
}
