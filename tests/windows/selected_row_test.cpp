// The selected row stands out from the others and its text stays readable, whether the list has
// the keyboard or a button took it.
#include <QHeaderView>
#include <QImage>
#include <map>

#include "tests/app/main_window_fixture.h"

namespace {

// The colour most of the rectangle has: the row's ground.
QRgb Ground(const QImage& image, const QRect& rect) {
  std::map<QRgb, int> counts;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) ++counts[image.pixel(x, y)];
  }
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

int Distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
         std::abs(qBlue(a) - qBlue(b));
}

// Pixels that stand out clearly from the ground: the strokes of the row's text. The icon column
// is left out, so only text counts.
int TextPixels(const QImage& image, const QRect& rect, QRgb ground) {
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (Distance(image.pixel(x, y), ground) > 200) ++count;
    }
  }
  return count;
}

struct RowLook {
  QRgb ground;
  int textPixels;
};

class SelectedRowTest : public MainWindowTest {
 protected:
  RowLook Look(int row) {
    QTreeView* list = List();
    const QImage image = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // From the title column on, and without the grid lines at the row's edges.
    const QRect cell = list->visualRect(Row(row));
    QRect rect =
        QRect(0, cell.top(), list->header()->length(), cell.height()).adjusted(0, 1, 0, -2);
    rect.setLeft(list->columnViewportPosition(1));
    rect &= image.rect();
    const QRgb ground = Ground(image, rect);
    return {ground, TextPixels(image, rect, ground)};
  }

  void ExpectSelectedReadable(const char* state) {
    const RowLook selected = Look(0);
    const RowLook other = Look(1);
    ASSERT_GT(other.textPixels, 100) << state;
    EXPECT_GT(Distance(selected.ground, other.ground), 100) << state << ": not plainly selected";
    EXPECT_GT(selected.textPixels, other.textPixels / 2) << state << ": its text is not readable";
  }
};

TEST_F(SelectedRowTest, StandsOutAndStaysReadableWithAndWithoutFocus) {
  const SPostInfo record = Record(12345, "Одна и та же тема", 17, 17);
  WriteSetup(300);
  WritePosts({record, record});
  Open();
  QApplication::setActiveWindow(wnd.get());
  SelectRow(0);
  List()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([this] { return List()->hasFocus(); }));
  ExpectSelectedReadable("list focused");

  QPushButton* button = Find<QPushButton>("BitBtn4");
  button->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([button] { return button->hasFocus(); }));
  ExpectSelectedReadable("button focused");
}

TEST_F(SelectedRowTest, LightGridLinesEdgeEveryCell) {
  const SPostInfo record = Record(12345, "Тема", 17, 17);
  WriteSetup(300);
  WritePosts({record, record});
  Open();
  QTreeView* list = List();
  const QImage image = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QColor line(0xD8, 0xD8, 0xD8);
  const QRect row = list->visualRect(Row(1));
  for (int column = 0; column < 3; ++column) {
    const int left = list->columnViewportPosition(column);
    const int right = left + list->columnWidth(column) - 1;
    EXPECT_EQ(image.pixelColor(right, row.center().y()), line) << "right of column " << column;
    EXPECT_EQ(image.pixelColor((left + right) / 2, row.bottom()), line)
        << "below column " << column;
    EXPECT_NE(image.pixelColor(right - 2, row.center().y()), line) << "inside column " << column;
  }
}

}  // namespace
