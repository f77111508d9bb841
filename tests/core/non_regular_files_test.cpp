// Something other than a regular file where a data file belongs: it is never waited on, never
// read, never renamed to .bad and never replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "records/posts_file.h"
#include "records/setup_file.h"
#include "support/memory_password_store.h"
#include "support/temp_dir.h"

namespace {

// A kind of obstacle and the function that puts it at a given path.
struct NonRegularFile {
  const char* kind;
  void (*make)(const std::string& path);
};

void PrintTo(const NonRegularFile& file, std::ostream* out) {
  *out << file.kind;
}

void MakeFifo(const std::string& path) {
  // Opening a fifo for reading normally blocks until a writer comes, so a load that merely opened
  // the path would hang the test.
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
}

// What the path is, without following a link.
std::filesystem::file_type TypeOf(const std::string& path) {
  return std::filesystem::symlink_status(path).type();
}

class NonRegularDataFile : public testing::TestWithParam<NonRegularFile> {
 protected:
  // Puts the obstacle in the place of both data files and notes its type, which ExpectUntouched
  // compares at the end of each test.
  void SetUp() override {
    for (const char* name : {"posts.dat", "setup.dat"}) {
      GetParam().make(dir.File(name));
      types[name] = TypeOf(dir.File(name));
    }
  }
  // The type check catches a replacement by a regular file, the second check a rename to .bad.
  void ExpectUntouched() {
    for (const auto& [name, type] : types) {
      EXPECT_EQ(TypeOf(dir.File(name)), type) << name;
      EXPECT_FALSE(Exists(dir.File(name + ".bad"))) << name;
    }
  }

  TempDir dir;
  std::map<std::string, std::filesystem::file_type> types;
};

TEST_P(NonRegularDataFile, IsAPostsFileThatCannotBeOpened) {
  PostList posts;
  EXPECT_EQ(LoadPosts(posts), kPostsCannotOpen);
  EXPECT_TRUE(posts.empty());
  ExpectUntouched();
}

TEST_P(NonRegularDataFile, IsASettingsFileThatCannotBeRead) {
  SSetupData setup{};
  MemoryPasswordStore store;
  EXPECT_FALSE(LoadSetupFile({setup, store}));
  // The interval still has the zero it was given above, so the failed load did not fill it in. The
  // plus hands gtest a value instead of a reference to the field.
  EXPECT_EQ(+setup.interval, 0);
  ExpectUntouched();
}

// Never tried on a real device: a fault here would replace it.
class NonRegularDataFileSaved : public NonRegularDataFile {};

TEST_P(NonRegularDataFileSaved, IsNeverReplaced) {
  PostList posts;
  // One record is needed, because an empty list is answered differently: with a folder in the way
  // SavePosts then returns kPostsNothing.
  posts.push_back(std::make_unique<WatchedPost>());
  std::string error;
  EXPECT_EQ(SavePosts(posts, &error), kPostsCannotOpen);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

  SSetupData setup{};
  MemoryPasswordStore store;
  // Startup finds no readable settings and falls back to the defaults, but the obstacle also keeps
  // them from being written, hence false.
  EXPECT_FALSE(LoadSettingsAtStartup({setup, store})) << "the defaults cannot be written";
  ExpectUntouched();
}

void MakeFolder(const std::string& path) {
  std::filesystem::create_directory(path);
}

void MakeLinkToFifo(const std::string& path) {
  // The fifo lies beside the link under another name, so the path itself is a symbolic link for
  // TypeOf.
  MakeFifo(path + ".fifo");
  std::filesystem::create_symlink(path + ".fifo", path);
}

void MakeLinkToDevice(const std::string& path) {
  // /dev/zero never reaches an end, so a loader that followed the link and read until the end
  // would not return.
  std::filesystem::create_symlink("/dev/zero", path);
}

std::string KindName(const testing::TestParamInfo<NonRegularFile>& info) {
  return info.param.kind;
}

INSTANTIATE_TEST_SUITE_P(Kinds, NonRegularDataFile,
                         testing::Values(NonRegularFile{"fifo", MakeFifo},
                                         NonRegularFile{"folder", MakeFolder},
                                         NonRegularFile{"link_to_fifo", MakeLinkToFifo},
                                         NonRegularFile{"link_to_device", MakeLinkToDevice}),
                         KindName);
// The same kinds without the link to a device, since these tests really try to save.
INSTANTIATE_TEST_SUITE_P(Kinds, NonRegularDataFileSaved,
                         testing::Values(NonRegularFile{"fifo", MakeFifo},
                                         NonRegularFile{"folder", MakeFolder},
                                         NonRegularFile{"link_to_fifo", MakeLinkToFifo}),
                         KindName);

}  // namespace
