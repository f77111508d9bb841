/*
 * Saves the two data files through their real save calls and checks what lies on the disk
 * afterwards: bytes, mode, owner, links and stray temporary files. The save calls take no path, so
 * a test first creates a TempDir, whose folder becomes the working folder, and then looks at the
 * result through dir.File(). One parameterized fixture runs the same checks for posts.dat and
 * setup.dat. Further tests cover the error text, two savers at once, the removal of temporary
 * files by RemoveLeftovers, also while a save runs, and the byte-exact reading of ReadWholeFile.
 */
#include "records/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "file_size_limit.h"
#include "folder_listing.h"
#include "records/posts_file.h"
#include "records/setup_file.h"
#include "records/whole_file.h"
#include "support/filled_posts.h"
#include "support/memory_password_store.h"
#include "support/temp_dir.h"

namespace {

bool SaveOnePost() {
  return SavePosts(FilledPosts(1, 'p')) == kPostsDone;
}

bool SaveDefaultSettings() {
  SSetupData setup;
  MemoryPasswordStore store;
  ApplySetupDefaults(setup);
  return SaveSetupFile({setup, store});
}

// A data file and the call that saves it.
struct DataFile {
  const char* name;
  // Bytes the saved file must have; it differs from the 3 bytes of "old", so a size check tells
  // new content from old.
  size_t size;
  bool (*save)();
};

void PrintTo(const DataFile& file, std::ostream* out) {
  *out << file.name;
}

// The bytes of a regular file; nothing for anything else.
std::string ContentsOf(const std::string& path) {
  // is_regular_file follows links, so a link to a folder gives an empty string just as the folder
  // does, and one comparison serves all the failure cases.
  return std::filesystem::is_regular_file(path) ? ReadBytes(path) : std::string();
}

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  return status.st_mode & 07777;
}

class AtomicSave : public testing::TestWithParam<DataFile> {
 protected:
  TempDir dir;
  // Must stay below dir: members are initialized in the order of their declaration, and this one
  // calls dir.File().
  std::string path = dir.File(GetParam().name);
};

TEST_P(AtomicSave, KeepsTheModeOfTheOldFile) {
  for (const mode_t mode : {0600, 0640, 0664, 0604}) {
    WriteBytes(path, "old");
    // chmod sets the mode exactly, whereas a mode given at creation is cut down by the umask.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(GetParam().save());
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(ReadBytes(path).size(), GetParam().size);
  }
}

TEST_P(AtomicSave, ANewFileGetsTheUsualModeUnderTheUmask) {
  // The umask belongs to the whole process, so it is put back before an ASSERT can leave the test.
  // With 027 the usual 0666 becomes 0640.
  const mode_t previous = umask(027);
  const bool saved = GetParam().save();
  umask(previous);
  ASSERT_TRUE(saved);
  EXPECT_EQ(ModeOf(path), 0640u);
}

TEST_P(AtomicSave, KeepsTheOwnerOfTheOldFile) {
  WriteBytes(path, "old");
  // A file made anew would belong to the user who runs the test, so these ids survive only if the
  // save carries them over.
  if (chown(path.c_str(), 4321, 4322) != 0) GTEST_SKIP() << "only root can give a file away";
  ASSERT_TRUE(GetParam().save());
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 4322u);
}

TEST_P(AtomicSave, ALinkKeepsPointingAtTheFileItNamesWhichIsReplaced) {
  struct LinkCase {
    const char* shape;
    std::string link;    // what the data file's link holds
    std::string target;  // the file that must receive the bytes
    bool targetExists;
  };
  const std::string data = dir.File("data");
  // A relative link counts from the folder that holds it. In the chain case posts.dat leads to
  // data/hop, which is itself a link to "real" beside it, so the bytes must end up in data/real.
  const LinkCase cases[] = {
      {"relative", "data/real", data + "/real", true},
      {"absolute", data + "/real", data + "/real", true},
      {"dangling", "data/new", data + "/new", false},
      {"chain", "data/hop", data + "/real", true},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.shape);
    // Each round rebuilds the data folder, and remove(path) below takes away the previous link
    // itself, not the file it names.
    std::filesystem::remove_all(data);
    std::filesystem::create_directory(data);
    std::filesystem::create_symlink("real", data + "/hop");
    if (c.targetExists) WriteBytes(c.target, "old");
    std::filesystem::remove(path);
    std::filesystem::create_symlink(c.link, path);

    ASSERT_TRUE(GetParam().save());
    ASSERT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(std::filesystem::read_symlink(path), c.link);
    EXPECT_EQ(ReadBytes(c.target).size(), GetParam().size);
    EXPECT_EQ(FolderListing(dir.path()), (std::set<std::string>{GetParam().name, "data"}));
  }
}

// Root ignores permission bits, so the failures come from a file size limit and from things in
// the file's place.
TEST_P(AtomicSave, AFailedSaveLeavesTheOldFileAndNothingElse) {
  struct FailureCase {
    const char* what;
    void (*prepare)(const std::string& path);
  };
  // In the first case the save fails on size alone: 540 and 2442 bytes both exceed the limit of
  // 100. The folder in the second case is not empty, so it cannot simply be removed to make room.
  const FailureCase cases[] = {
      {"a full disk", [](const std::string& path) { WriteBytes(path, "old"); }},
      {"a folder in the file's place",
       [](const std::string& path) { std::filesystem::create_directories(path + "/inside"); }},
      {"a link to a folder",
       [](const std::string& path) {
         std::filesystem::create_directory(path + ".folder");
         std::filesystem::create_symlink(path + ".folder", path);
       }},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this a case would meet what the one before it made, such as the old file where a
    // folder is to be created.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::filesystem::remove_all(entry.path());
    }
    c.prepare(path);
    const std::set<std::string> before = FolderListing(dir.path());
    // symlink_status looks at the link itself, so a link replaced by a real folder or file would
    // show up as a change of type.
    const auto typeBefore = std::filesystem::symlink_status(path).type();
    const std::string old = ContentsOf(path);
    {
      // The limit holds for the whole process; the inner scope lifts it as soon as the save has
      // returned.
      FileSizeLimit fullDisk(100);
      EXPECT_FALSE(GetParam().save());
    }
    EXPECT_EQ(FolderListing(dir.path()), before) << "no temporary file is left behind";
    EXPECT_EQ(ContentsOf(path), old);
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), typeBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(DataFiles, AtomicSave,
                         testing::Values(DataFile{"posts.dat", 540, SaveOnePost},
                                         DataFile{"setup.dat", 2442, SaveDefaultSettings}));

TEST(AtomicSaveError, SaysWhichStepFailedAndWhy) {
  TempDir dir;
  std::string error;
  {
    FileSizeLimit fullDisk(100);
    EXPECT_EQ(SavePosts(FilledPosts(1, 'p'), &error), kPostsCannotOpen);
  }
  // The text searched for stops after "posts.dat." because the rest of the temporary file's name
  // differs from save to save.
  EXPECT_NE(error.find("write " + dir.File("posts.dat.")), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;

  std::filesystem::create_directory(dir.File("posts.dat"));
  // The same string is passed again, and the exact comparison below shows that the new message
  // replaces the first one instead of being added to it.
  EXPECT_EQ(SavePosts(FilledPosts(1, 'p'), &error), kPostsCannotOpen);
  EXPECT_EQ(error, dir.File("posts.dat") + ": not a regular file");
}

TEST(AtomicSaveError, ASaveThatWorksLeavesTheErrorAlone) {
  TempDir dir;
  std::string error = "untouched";
  EXPECT_EQ(SavePosts(FilledPosts(1, 'p'), &error), kPostsDone);
  EXPECT_EQ(error, "untouched");
}

// Two copies of the program in one folder save at the same time; a reader must only ever find
// one of their lists whole.
TEST(AtomicSaveConcurrency, TwoSaversNeverLeaveATornFileForAReader) {
  TempDir dir;
  // Three and five records give 1620 and 2700 bytes with different filling, so a mixture or a
  // cut-off file equals neither.
  const PostList lists[] = {FilledPosts(3, 'a'), FilledPosts(5, 'b')};
  std::string whole[2];
  // Saving each list alone first gives the bytes to compare with, and it leaves a complete
  // posts.dat for the reader's first read.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(SavePosts(lists[i]), kPostsDone);
    whole[i] = ReadBytes(dir.File("posts.dat"));
  }

  std::atomic<int> saversLeft = 2;
  std::atomic<int> failedSaves = 0;
  auto saver = [&](const PostList& posts) {
    for (int i = 0; i < 200; ++i) {
      if (SavePosts(posts) != kPostsDone) ++failedSaves;
    }
    // Counted down after the last save, so the reading loop below covers the whole time in which
    // either thread saves.
    --saversLeft;
  };
  // std::cref is needed because std::thread copies its arguments, and a list of unique_ptr cannot
  // be copied.
  std::thread first(saver, std::cref(lists[0]));
  std::thread second(saver, std::cref(lists[1]));
  int reads = 0;
  int torn = 0;
  while (saversLeft > 0) {
    const std::string bytes = ReadBytes(dir.File("posts.dat"));
    ++reads;
    if (bytes != whole[0] && bytes != whole[1]) ++torn;
  }
  first.join();
  second.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(failedSaves, 0);
  EXPECT_EQ(FolderListing(dir.path()), std::set<std::string>{"posts.dat"});
}

// What a kill during a save leaves beside posts.dat, and what else may lie there.
struct LeftoverCase {
  const char* name;
  bool locked;  // held by a save under way
  bool folder;
  bool removed;
};

void PrintTo(const LeftoverCase& c, std::ostream* out) {
  *out << c.name;
}

class Leftovers : public testing::TestWithParam<LeftoverCase> {};

TEST_P(Leftovers, OnlyUnlockedTemporaryFilesOfTheFileAreRemoved) {
  TempDir dir;
  const LeftoverCase& c = GetParam();
  WriteBytes(dir.File("posts.dat"), "kept");
  const std::string path = dir.File(c.name);
  if (c.folder) {
    std::filesystem::create_directory(path);
  } else {
    WriteBytes(path, "left");
  }
  // Opening read-only works for a folder too, so both kinds of leftover take the same path here.
  const int held = open(path.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // Another open file description, as another process's save holds it.
  if (c.locked) {
    ASSERT_EQ(flock(held, LOCK_EX), 0);
  }
  // Must run before close(held), because closing the descriptor gives up the lock. An flock lock
  // belongs to the open file description, so it also conflicts with a second open in the same
  // process.
  RemoveLeftovers(dir.File("posts.dat"));
  close(held);
  EXPECT_EQ(Exists(path), !c.removed);
  EXPECT_EQ(ReadBytes(dir.File("posts.dat")), "kept");
}

// A name qualifies when it is exactly posts.dat.tmp- followed by one or more digits: "tmp-" has
// none, "tmp-12a" ends in a letter, and the setup.dat and xposts.dat names belong to other files.
// A locked file or a folder stays even with a fitting name.
INSTANTIATE_TEST_SUITE_P(
    AtomicSave, Leftovers,
    testing::Values(LeftoverCase{"posts.dat.tmp-1804289383", false, false, true},
                    LeftoverCase{"posts.dat.tmp-846930886", true, false, false},
                    LeftoverCase{"posts.dat.tmp-12", false, true, false},
                    LeftoverCase{"posts.dat.tmp-", false, false, false},
                    LeftoverCase{"posts.dat.tmp-12a", false, false, false},
                    LeftoverCase{"setup.dat.tmp-12", false, false, false},
                    LeftoverCase{"xposts.dat.tmp-12", false, false, false}),
    [](const testing::TestParamInfo<LeftoverCase>& info) {
      std::string name = info.param.name;
      // gtest allows only letters, digits and underscores in test names, so "posts.dat.tmp-12"
      // becomes "posts_dat_tmp_12".
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name + (info.param.locked ? "_locked" : "");
    });

// A copy of the program starts while another saves in the same folder: the start's clean-up must
// never take the other's temporary file away in the middle of its save.
TEST(AtomicSaveConcurrency, AStartCleaningUpNeverBreaksASaveUnderWay) {
  TempDir dir;
  // 2000 records of 540 bytes make about a megabyte, which keeps each save busy long enough for
  // clean-ups to fall into it.
  const PostList posts = FilledPosts(2000, 'a');
  std::atomic<bool> saving = true;
  // A plain int will do: the saver thread alone changes it, and it is read after join().
  int failedSaves = 0;
  std::thread saver([&] {
    for (int i = 0; i < 100; ++i) {
      if (SavePosts(posts) != kPostsDone) ++failedSaves;
    }
    saving = false;
  });
  int cleanUps = 0;
  while (saving) {
    RemoveLeftovers(dir.File("posts.dat"));
    ++cleanUps;
  }
  saver.join();
  EXPECT_EQ(failedSaves, 0) << "while " << cleanUps << " clean-ups ran";
  EXPECT_EQ(FolderListing(dir.path()), std::set<std::string>{"posts.dat"});
}

// Text-mode reading or a stop at the first zero byte would lose data; a missing file is no
// file, not an empty one.
TEST(WholeFile, EveryByteOrNothing) {
  TempDir dir;
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  WriteBytes(dir.File("bytes"), bytes);
  EXPECT_EQ(ReadWholeFile(dir.File("bytes")), bytes);
  WriteBytes(dir.File("empty"), "");
  // The result is an optional: an empty file gives an empty string, which is not equal to nullopt.
  EXPECT_EQ(ReadWholeFile(dir.File("empty")), std::string());
  EXPECT_EQ(ReadWholeFile(dir.File("missing")), std::nullopt);
}

}  // namespace
