/*
 * Runs the walk against real directories and changes the tree between its steps, by swapping in
 * links or moving a parent away. The places opened earlier must keep leading to the directories
 * they were opened on, whatever their names lead to now.
 */
#include "util/dir_walk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "util/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;

using DirectoryWalk = scratch_test::ScratchDirTest;

dos::DirectoryPlace here() {
  Result<dos::DirectoryPlace> place = dos::DirectoryPlace::current();
  EXPECT_TRUE(place) << place.reason();
  return place.take();
}

TEST_F(DirectoryWalk, ListsRealDirectoriesInByteOrderButNoLinksFilesOrDotNames) {
  // Byte order puts "B" (0x42) before "a" (0x61), and "a" before the longer "a-b". "a/inner" must
  // not appear, as only direct children are listed.
  for (const char* dir : {"b", "a-b", "a", "B", ".hidden", "a/inner"})
    fs::create_directories(dir);
  scratch_test::writeBytes("file", "x");
  fs::create_directory_symlink("a", "link");
  const Result<std::vector<std::string>> names = here().subdirectoryNames();
  ASSERT_TRUE(names) << names.reason();
  EXPECT_EQ(*names, (std::vector<std::string>{"B", "a", "a-b", "b"}));
}

TEST_F(DirectoryWalk, ALinkPutInADirectorysPlaceIsNeverEntered) {
  fs::create_directories("area/games");
  fs::create_directories("elsewhere");
  scratch_test::writeBytes("elsewhere/secret", "s");
  const dos::DirectoryPlace top = here();
  Result<dos::DirectoryPlace> area = top.subdirectory("area");
  ASSERT_TRUE(area) << area.reason();
  // Listed as a directory, then swapped for a link before the walk gets there.
  ASSERT_EQ(area->subdirectoryNames()->size(), 1u);
  fs::remove("area/games");
  // The target is resolved from within area, so the link leads to a real directory: it is refused
  // for being a link, not for dangling.
  fs::create_directory_symlink("../elsewhere", "area/games");
  EXPECT_FALSE(area->subdirectory("games"));
  EXPECT_FALSE(area->subdirectory("missing"));
}

TEST_F(DirectoryWalk, GoingBackIsToTheSameDirectoryEvenWhenItsNameWasTakenAway) {
  fs::create_directories("area/games");
  const dos::DirectoryPlace top = here();
  // The place for area is a temporary that ends with this statement; games goes on with a
  // descriptor of its own.
  Result<dos::DirectoryPlace> games = top.subdirectory("area")->subdirectory("games");
  ASSERT_TRUE(games) << games.reason();
  // The area is moved away and a link to another place put in its stead.
  fs::rename("area", "moved");
  fs::create_directories("other");
  fs::create_directory_symlink("other", "area");
  ASSERT_TRUE(games->enter());
  // Compares the directories themselves, not the spelling of their paths.
  EXPECT_TRUE(fs::equivalent(fs::current_path(), scratchDir() / "moved" / "games"));
  ASSERT_TRUE(top.enter());
  EXPECT_TRUE(fs::equivalent(fs::current_path(), scratchDir()));
}

TEST(DirectoryWalkAcrossFileSystems, AnotherFileSystemIsNeitherListedNorEntered) {
  struct stat root, proc;
  // Needs two file systems that are sure to be mounted one inside the other; without them there is
  // nothing to test.
  if (stat("/", &root) != 0 || stat("/proc", &proc) != 0 || root.st_dev == proc.st_dev)
    GTEST_SKIP() << "/proc is no file system of its own here";
  Result<dos::DirectoryPlace> top = dos::DirectoryPlace::current();
  ASSERT_TRUE(top);
  const fs::path before = fs::current_path();
  fs::current_path("/");
  Result<dos::DirectoryPlace> rootPlace = dos::DirectoryPlace::current();
  // Restored before the assertions, so that a failing one cannot leave the process in the root.
  fs::current_path(before);
  ASSERT_TRUE(rootPlace) << rootPlace.reason();
  const Result<std::vector<std::string>> names = rootPlace->subdirectoryNames();
  ASSERT_TRUE(names);
  EXPECT_EQ(std::find(names->begin(), names->end(), "proc"), names->end());
  // Opening by name must refuse it too, since a caller need not have taken the name from the list.
  EXPECT_FALSE(rootPlace->subdirectory("proc"));
}

}  // namespace
