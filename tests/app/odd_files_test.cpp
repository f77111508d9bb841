// Something other than a regular file where a data file belongs, and what a killed save left
// behind: the user learns which file stands in the way, and nothing of it is touched.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStatusBar>
#include <filesystem>

#include "tests/app/main_window_fixture.h"

namespace {

// Puts a named pipe, a folder or a link to a device where setup.dat or posts.dat belongs, starts
// the window and checks what the user is told. In the place of setup.dat it ends the start with a
// message box; in the place of posts.dat the window opens with an empty list and a status bar
// text. `make` runs before the window is built, and the type of the object is noted then and
// compared at the end. The last test deals with temporary files, whose removal depends on whether
// someone holds a lock on them.
struct OddFile {
  const char* name;
  void (*make)(const std::string& path);
  const char* kind;  // as the user is told
};

void PrintTo(const OddFile& file, std::ostream* out) {
  *out << file.name;
}

// A fatal assertion needs a function that returns void, and it leaves only this function, not the
// test that called it.
void MakeFifo(const std::string& path) {
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
}

void MakeFolder(const std::string& path) {
  std::filesystem::create_directory(path);
}

// Reading /dev/zero never comes to an end, so a start that tried to load this file whole would not
// finish.
void MakeLinkToZero(const std::string& path) {
  std::filesystem::create_symlink("/dev/zero", path);
}

// Looks at the link itself and does not follow it. For the /dev/zero case it reports a symlink, so
// replacing the link with a regular file would be noticed, although the user's message names the
// device behind it.
std::filesystem::file_type TypeOf(const std::string& path) {
  return std::filesystem::symlink_status(path).type();
}

class OddFileTest : public MainWindowTest, public testing::WithParamInterface<OddFile> {
 protected:
  QString Told(const char* file) {
    return QStringLiteral("%1 — это не обычный файл (%2); он оставлен как есть")
        .arg(QLatin1String(file), QString::fromUtf8(GetParam().kind));
  }
};

TEST_P(OddFileTest, InThePlaceOfSetupDatEndsTheStartWithABoxThatNamesIt) {
  GetParam().make(dir.File("setup.dat"));
  const auto type = TypeOf(dir.File("setup.dat"));
  wnd = std::make_unique<TmainWnd>(passwords);
  EXPECT_FALSE(wnd->Started());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Ошибка записи на диск\n\n" + Told("setup.dat"));
  EXPECT_EQ(messages[0].caption, "Ошибка");
  EXPECT_EQ(TypeOf(dir.File("setup.dat")), type);
  // The object is not moved aside under a .bad name either.
  EXPECT_FALSE(Exists(dir.File("setup.dat.bad")));
}

TEST_P(OddFileTest, InThePlaceOfPostsDatIsToldInTheStatusBarAndLeftAlone) {
  WriteSetup(300);
  GetParam().make(dir.File("posts.dat"));
  const auto type = TypeOf(dir.File("posts.dat"));
  Open();
  EXPECT_EQ(Find<QStatusBar>("StatusBar1")->currentMessage(),
            "Список постов не прочитан: " + Told("posts.dat"));
  EXPECT_EQ(RowCount(), 0);
  wnd->N1Click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return wnd->Exit().Ended(); }, 10000));
  EXPECT_TRUE(messages.empty()) << "an empty list has nothing to write over it";
  EXPECT_EQ(wnd->Exit().ExitCode(), 0);
  EXPECT_EQ(TypeOf(dir.File("posts.dat")), type);
  EXPECT_FALSE(Exists(dir.File("posts.dat.bad")));
}

INSTANTIATE_TEST_SUITE_P(MainWindow, OddFileTest,
                         testing::Values(OddFile{"Fifo", MakeFifo, "именованный канал"},
                                         OddFile{"Folder", MakeFolder, "папка"},
                                         OddFile{"LinkToDevZero", MakeLinkToZero, "устройство"}),
                         [](const testing::TestParamInfo<OddFile>& info) {
                           return std::string(info.param.name);
                         });

// A kill in the middle of a save leaves its temporary file; a copy of the program that is saving
// right now holds its own locked.
TEST_F(MainWindowTest, TheStartRemovesLeftoversOfKilledSavesButNotThoseBeingWritten) {
  WriteSetup(300);
  WritePosts({Record(1, "A", 5, 5)});
  for (const char* name : {"posts.dat.tmp-11", "setup.dat.tmp-22", "posts.dat.tmp-33"}) {
    WriteBytes(dir.File(name), "partial");
  }
  const int writing = open(dir.File("posts.dat.tmp-33").c_str(), O_RDONLY);
  ASSERT_GE(writing, 0);
  // The lock belongs to this open descriptor, so a separate open of the same file conflicts with
  // it even inside one process. It has to be held until Open() has returned, since closing the
  // descriptor releases it.
  ASSERT_EQ(flock(writing, LOCK_EX), 0);
  Open();
  close(writing);
  EXPECT_FALSE(Exists(dir.File("posts.dat.tmp-11")));
  EXPECT_FALSE(Exists(dir.File("setup.dat.tmp-22")));
  EXPECT_TRUE(Exists(dir.File("posts.dat.tmp-33")));
  EXPECT_EQ(PostCount(), 1u);
}

}  // namespace
