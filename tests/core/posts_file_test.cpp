/*
 * Checks that lists of posts survive the way to posts.dat and back, and what happens to files that
 * cannot be loaded. The file is a plain row of 540-byte records in the order of the list.
 * LoadPosts and SavePosts work in the current folder, which a TempDir provides, so a test creates
 * that first. A file that is not made of whole records is moved to posts.dat.bad with its bytes
 * kept, and a failed save leaves the old file as it was.
 */
#include "records/posts_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "file_size_limit.h"
#include "folder_listing.h"
#include "support/temp_dir.h"
#include "text/fixed_text.h"

namespace {

// The macro has to be a string literal from the build settings, since it is joined with the text
// beside it at compile time.
const std::string kFixture = TEMOSCOPE_FIXTURES "/posts-3.dat";

std::unique_ptr<WatchedPost> Post(uint32_t postId, int32_t replies) {
  auto post = std::make_unique<WatchedPost>();
  post->info.postId = postId;
  post->info.replies = replies;
  return post;
}

}  // namespace

TEST(PostsFile, LoadsTheFixtureFieldByField) {
  TempDir dir;
  // The test loads a copy, because a load may rename the file it cannot use.
  WriteBytes(dir.File("posts.dat"), ReadBytes(kFixture));
  PostList posts;
  ASSERT_EQ(LoadPosts(posts), kPostsDone);
  ASSERT_EQ(posts.size(), 3u);

  const SPostInfo& first = posts[0]->info;
  // The expected name is spelled as Windows-1251 bytes, the way the record stores it.
  EXPECT_EQ(FieldText(first.name),
            "\xC2\xEE\xEF\xF0\xEE\xF1 \xEF\xF0\xEE \xEF\xEE\xF2\xEE\xEA\xE8"
            " & \xF2\xE0\xE9\xEC\xE5\xF0\xFB");
  EXPECT_EQ(+first.forumId, 3u);
  EXPECT_EQ(+first.postId, 123u);
  EXPECT_EQ(+first.replies, 17);
  EXPECT_EQ(+first.lastViewed, 12);
  EXPECT_EQ(FieldText(first.session), "77");
  // The time is a fraction of a day given to seven decimals, so it is compared within a millionth
  // of a day, about a tenth of a second. The 46371.5 further down is exact in binary and needs no
  // tolerance.
  EXPECT_NEAR(+first.lastRequest, 38416.3798958, 1e-6);
  EXPECT_EQ(+first.item, 0u) << "the row slot of a loaded record is ignored";
  EXPECT_EQ(+first.unviewed, 1);
  EXPECT_EQ(+first.ownExpected, 2);

  const SPostInfo& gone = posts[1]->info;
  EXPECT_EQ(+gone.postId, 4294967295u);
  EXPECT_EQ(+gone.replies, -1);
  EXPECT_EQ(+gone.lastViewed, -1);
  EXPECT_EQ(+gone.ownExpected, 255);

  const SPostInfo& full = posts[2]->info;
  EXPECT_EQ(FieldText(full.name), std::string(254, 'x'));
  EXPECT_EQ(FieldText(full.session), std::string(254, '9'));
  EXPECT_EQ(+full.lastRequest, 46371.5);
}

TEST(PostsFile, SavedRecordsMatchTheFixtureBytesButTheRowSlot) {
  std::string expected = ReadBytes(kFixture);
  for (size_t record = 0; record < 3; ++record) {
    // The row slot is 4 bytes at offset 534 of a record, so bytes 534, 1074 and 1614 start the
    // parts cleared here. Loading ignores the slot, and saving writes zeros there.
    std::memset(expected.data() + record * 540 + 534, 0, 4);
  }
  TempDir dir;
  WriteBytes(dir.File("posts.dat"), ReadBytes(kFixture));
  PostList posts;
  ASSERT_EQ(LoadPosts(posts), kPostsDone);
  // With the copy gone, the bytes compared below can only come from SavePosts.
  std::filesystem::remove(dir.File("posts.dat"));
  ASSERT_EQ(SavePosts(posts), kPostsDone);
  EXPECT_EQ(ReadBytes(dir.File("posts.dat")), expected);
  EXPECT_EQ(FolderListing(dir.path()), std::set<std::string>{"posts.dat"});
}

TEST(PostsFile, SavesInAddingOrder) {
  TempDir dir;
  PostList posts;
  // The ids are neither rising nor falling, so sorting in either direction would be noticed. The
  // record of a removed topic, with -1 replies, must be saved as well.
  posts.push_back(Post(30, 1));
  posts.push_back(Post(10, -1));
  posts.push_back(Post(20, 3));
  ASSERT_EQ(SavePosts(posts), kPostsDone);
  PostList loaded;
  ASSERT_EQ(LoadPosts(loaded), kPostsDone);
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(ReadBytes(dir.File("posts.dat")).size(), 1620u);
  EXPECT_EQ(+loaded[0]->info.postId, 30u);
  EXPECT_EQ(+loaded[1]->info.postId, 10u);
  EXPECT_EQ(+loaded[1]->info.replies, -1);
  EXPECT_EQ(+loaded[2]->info.postId, 20u);
}

struct SizeCase {
  size_t size;
  int result;
  size_t records;
};

class PostsFileSize : public testing::TestWithParam<SizeCase> {};

TEST_P(PostsFileSize, GivesItsResultAndKeepsWhatItCouldNotRead) {
  const auto [size, result, records] = GetParam();
  TempDir dir;
  std::string bytes(size, '\0');
  // Seeding with the size gives each case the same bytes on every run, so a failure can be
  // repeated.
  std::mt19937 random(static_cast<unsigned>(size));
  for (char& b : bytes) b = static_cast<char>(random());
  WriteBytes(dir.File("posts.dat"), bytes);

  PostList posts;
  EXPECT_EQ(LoadPosts(posts), result);
  EXPECT_EQ(posts.size(), records);
  // A file that loads stays where it is. Any other file with content must have moved to .bad
  // unchanged, including one shorter than a record, for which the result is kPostsNothing. An
  // empty file has nothing to keep and is left out of these checks.
  if (result == kPostsDone) {
    EXPECT_EQ(ReadBytes(dir.File("posts.dat")), bytes);
    EXPECT_FALSE(Exists(dir.File("posts.dat.bad")));
  } else if (size > 0) {
    EXPECT_FALSE(Exists(dir.File("posts.dat")));
    EXPECT_EQ(ReadBytes(dir.File("posts.dat.bad")), bytes);
  }
}

// Whole multiples of 540 load: 1080 bytes give 2 records and 54000 give 100. Less than one record
// counts as nothing, and a remainder after at least one record, as with 541, makes the size wrong.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PostsFileSize,
    testing::Values(SizeCase{0, kPostsNothing, 0}, SizeCase{539, kPostsNothing, 0},
                    SizeCase{541, kPostsWrongSize, 0}, SizeCase{1000, kPostsWrongSize, 0},
                    SizeCase{1080, kPostsDone, 2}, SizeCase{2441, kPostsWrongSize, 0},
                    SizeCase{2443, kPostsWrongSize, 0}, SizeCase{54000, kPostsDone, 100}));

TEST(PostsFile, MissingFileCannotBeOpened) {
  TempDir dir;
  PostList posts;
  EXPECT_EQ(LoadPosts(posts), kPostsCannotOpen);
  EXPECT_TRUE(posts.empty());
}

TEST(PostsFile, AFolderNamedLikeTheFileIsNotRead) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("posts.dat"));
  PostList posts;
  EXPECT_EQ(LoadPosts(posts), kPostsCannotOpen);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("posts.dat")));
}

struct EmptyListCase {
  const char* name;
  void (*before)(const TempDir& dir);  // what the folder holds
  int result;
  // An empty string and null differ here: the first demands a file of zero bytes, the second
  // demands no file.
  const char* after;  // what posts.dat holds then; null: still no file
};

void PrintTo(const EmptyListCase& c, std::ostream* out) {
  *out << c.name;
}

class EmptyListSave : public testing::TestWithParam<EmptyListCase> {};

// The user removed every topic: the file must say so, or they all come back at the next start.
// A first start without topics leaves the folder as it was.
TEST_P(EmptyListSave, EmptiesAnExistingFileAndCreatesNone) {
  TempDir dir;
  GetParam().before(dir);
  PostList posts;
  // Clearing an existing file counts as done, even if it was empty already; with no file there is
  // nothing to do and the result is kPostsNothing.
  EXPECT_EQ(SavePosts(posts), GetParam().result);
  if (GetParam().after) {
    EXPECT_EQ(ReadBytes(dir.File("posts.dat")), GetParam().after);
    PostList loaded;
    EXPECT_EQ(LoadPosts(loaded), kPostsNothing);
    EXPECT_TRUE(loaded.empty());
    EXPECT_FALSE(Exists(dir.File("posts.dat.bad"))) << "an empty list is no damaged file";
  } else {
    EXPECT_FALSE(Exists(dir.File("posts.dat")));
  }
  for (const std::string& name : FolderListing(dir.path())) {
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    PostsFile, EmptyListSave,
    testing::Values(EmptyListCase{"FirstStart", [](const TempDir&) {}, kPostsNothing, nullptr},
                    EmptyListCase{"ThreeRecords",
                                  [](const TempDir& dir) {
                                    WriteBytes(dir.File("posts.dat"), ReadBytes(kFixture));
                                  },
                                  kPostsDone, ""},
                    EmptyListCase{"AlreadyEmpty",
                                  [](const TempDir& dir) { WriteBytes(dir.File("posts.dat"), ""); },
                                  kPostsDone, ""},
                    EmptyListCase{"LinkToRecords",
                                  [](const TempDir& dir) {
                                    WriteBytes(dir.File("kept.dat"), ReadBytes(kFixture));
                                    // The records lie in kept.dat and posts.dat only names it, so
                                    // the emptied content is read back through the link.
                                    std::filesystem::create_symlink("kept.dat",
                                                                    dir.File("posts.dat"));
                                  },
                                  kPostsDone, ""}),
    [](const testing::TestParamInfo<EmptyListCase>& info) { return std::string(info.param.name); });

TEST(PostsFile, AnEmptyListLeavesAFolderInThePlaceOfTheFileAlone) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("posts.dat"));
  PostList posts;
  // Unlike a list with records, which gives kPostsCannotOpen for the same obstacle, an empty list
  // reports that there was nothing to save.
  EXPECT_EQ(SavePosts(posts), kPostsNothing);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("posts.dat")));
}

// Root ignores permission bits, so the failures are provoked with a file size limit and a
// folder in the way.
TEST(PostsFile, AFailedSaveLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string old = ReadBytes(kFixture);
  WriteBytes(dir.File("posts.dat"), old);
  PostList posts;
  posts.push_back(Post(1, 1));

  {
    // A single record of 540 bytes already exceeds the limit, so the write breaks off partway.
    FileSizeLimit fullDisk(100);
    EXPECT_EQ(SavePosts(posts), kPostsCannotOpen);
  }
  EXPECT_EQ(ReadBytes(dir.File("posts.dat")), old);
  EXPECT_EQ(FolderListing(dir.path()), std::set<std::string>{"posts.dat"})
      << "the temporary file is cleaned up";

  std::filesystem::remove(dir.File("posts.dat"));
  // The size limit has been lifted by now, so this second failure comes from the folder alone. The
  // entry inside keeps it from being removed as an empty folder.
  std::filesystem::create_directories(dir.File("posts.dat/inside"));
  EXPECT_EQ(SavePosts(posts), kPostsCannotOpen);
  EXPECT_EQ(FolderListing(dir.path()), std::set<std::string>{"posts.dat"})
      << "the temporary file is cleaned up";
}
