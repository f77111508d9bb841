// The floor of the start-up benchmark: nothing but a window with the post list, filled from
// posts.dat in the current directory with the same row texts the program shows.
#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <cstdlib>

#include "app/post_row_text.h"
#include "records/posts_file.h"
#include "text/cp1251.h"

namespace {

constexpr char kTitle[] = "bare list";
constexpr int kColumnWidths[kPostColumnCount] = {70, 200, 200, 70, 120, 80, 250};
const char* const kColumnHeaders[kPostColumnCount] = {
    "ID поста", "Название поста", "Форум", "Ответы", "Посл. запрос", "Ожидаемые", "Номер сессии"};

QString Show(const std::string& cp1251) {
  return QString::fromStdString(Cp1251ToUtf8(cp1251));
}

void MakeColumns(QTreeWidget& list) {
  QStringList headers;
  for (const char* header : kColumnHeaders) headers << QString::fromUtf8(header);
  list.setHeaderLabels(headers);
  for (int column = 0; column < kPostColumnCount; ++column) {
    list.setColumnWidth(column, kColumnWidths[column]);
  }
}

void AddRows(QTreeWidget& list, const PostList& posts) {
  for (const auto& post : posts) {
    auto* row = new QTreeWidgetItem(&list);
    for (int column = 0; column < kPostColumnCount; ++column) {
      row->setText(column, Show(PostColumnText(post->info, static_cast<PostColumn>(column))));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Placed on X like the program itself, so both are measured on the same platform.
  if (std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  PostList posts;
  LoadPosts(posts);
  QTreeWidget list;
  list.setWindowTitle(QString::fromUtf8(kTitle));
  list.setRootIsDecorated(false);
  list.setUniformRowHeights(true);
  MakeColumns(list);
  AddRows(list, posts);
  list.resize(848, 377);  // the list's part of the program's main window
  list.show();
  return QApplication::exec();
}
