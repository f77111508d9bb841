#pragma once
// A row of the post list. Beside its texts it keeps its record's serial and its row sign as plain
// members: as item data they cost a 10,000-row list one and a half megabytes.
#include <QIcon>
#include <QTreeWidgetItem>

#include "records/watched_posts.h"

class PostRow final : public QTreeWidgetItem {
 public:
  explicit PostRow(PostSerial serial);

  PostSerial Serial() const { return serial_; }
  // Shown in the first column; icons share their pictures, so a copy per row costs a pointer.
  void ShowSign(const QIcon& sign);

  QVariant data(int column, int role) const override;

 private:
  PostSerial serial_;
  QIcon sign_;
};
