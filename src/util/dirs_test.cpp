/*
 * Checks path splitting as plain text and directory changes on a real scratch tree. The fixture
 * enters bbs through changeDriveDir itself, so a fault there fails the splitting tests as well.
 */
#include "util/dirs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "util/names.h"
#include "util/scratch_dir_test.h"

namespace fs = std::filesystem;

namespace {

// The test starts in bbs, a scratch directory that holds Dl.
class DirsScratch : public scratch_test::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    fs::create_directories(scratchDir() / "bbs" / "Dl");
    ASSERT_EQ(changeDriveDir((scratchDir() / "bbs").string()), 0);
    cwd_ = dos::getCwd();
    ASSERT_FALSE(cwd_.empty());
  }

  // Taken from getCwd, not built from scratchDir(), so that it has the same spelling as the
  // directory splitDirMask fills in.
  std::string cwd_;
};

struct SplitCase {
  std::string path;
  std::string dir;
  std::string wildcard;
};

void expectSplits(const std::vector<SplitCase>& cases, bool keepSlash) {
  for (const SplitCase& c : cases) {
    // Filled beforehand, so that an output left unset shows as a mismatch.
    std::string dir = "junk", wildcard = "junk";
    splitDirMask(c.path, dir, wildcard, keepSlash);
    EXPECT_EQ(dir, c.dir) << c.path << " keepSlash " << keepSlash;
    EXPECT_EQ(wildcard, c.wildcard) << c.path << " keepSlash " << keepSlash;
  }
}

using SplitDirMask = DirsScratch;

TEST_F(SplitDirMask, SplitsAtTheLastBackslashAfterTheFirstCharacter) {
  // A directory of 194 characters (3 + 120 + 1 + 70), which with its 44-character wildcard must
  // come through uncut.
  const std::string longDir = "J:\\" + std::string(120, 'd') + "\\" + std::string(70, 'e');
  // In "J:\" the separator is at position 2, so the directory is "J:" and the wildcard empty. In
  // "\*.ZIP" it is at position 0 and does not count, so the whole path is the wildcard.
  expectSplits(
      {{"J:\\DL\\*.ZIP", "J:\\DL", "*.ZIP"},
       {"J:\\DL\\", "J:\\DL", ""},
       {"J:\\DL", "J:", "DL"},
       {"J:\\*.ZIP", "J:", "*.ZIP"},
       {"J:\\", "J:", ""},
       {"DL\\*.ZIP", "DL", "*.ZIP"},
       {"*.ZIP", cwd_, "*.ZIP"},
       {"J:*.ZIP", cwd_, "J:*.ZIP"},
       {"\\*.ZIP", cwd_, "\\*.ZIP"},
       {"", cwd_, ""},
       {longDir + "\\" + std::string(40, 'w') + ".ZIP", longDir, std::string(40, 'w') + ".ZIP"}},
      false);
  // In "J:\DL\*.ZIP" the last separator is at position 5, so the first 6 characters are kept.
  expectSplits({{"J:\\DL\\*.ZIP", "J:\\DL\\", "*.ZIP"},
                {"J:\\", "J:\\", ""},
                {"*.ZIP", cwd_ + dos::pathSeparator(), "*.ZIP"},
                {"", cwd_ + dos::pathSeparator(), ""}},
               true);
}

TEST_F(SplitDirMask, ForwardSlashesSplitWhereTheHostSeparatesWithThem) {
  if (!dos::isPathSeparator('/')) {
    expectSplits({{"dl/*.zip", cwd_, "dl/*.zip"}}, false);
    return;
  }
  // Both separators count here and the last of either kind splits: "dl\sub/x" at its '/', leaving
  // the '\' inside the directory.
  expectSplits({{"dl/*.zip", "dl", "*.zip"},
                {"/srv/bbs/dl/t*.zip", "/srv/bbs/dl", "t*.zip"},
                {"/srv/bbs\\dl/", "/srv/bbs\\dl", ""},
                {"dl\\sub/x", "dl\\sub", "x"},
                {"/*.zip", cwd_, "/*.zip"}},
               false);
}

TEST_F(SplitDirMask, ARootAsCurrentDirectoryGetsNoSecondSeparator) {
  // A root already ends in a separator, so keepSlash adds none and both calls give the same
  // directory.
  fs::current_path(fs::current_path().root_path());
  const std::string root = dos::getCwd();
  ASSERT_TRUE(dos::isPathSeparator(root.back()));
  expectSplits({{"*.ZIP", root, "*.ZIP"}}, true);
  expectSplits({{"*.ZIP", root, "*.ZIP"}}, false);
}

using ChangeDriveDir = DirsScratch;

TEST_F(ChangeDriveDir, EntersAnExistingDirectoryAndReportsAFailedChange) {
  // The directory is named Dl: the change must find it under other letter case.
  EXPECT_EQ(changeDriveDir("DL"), 0);
  EXPECT_EQ(fs::current_path(), scratchDir() / "bbs" / "Dl");
  EXPECT_EQ(changeDriveDir(".."), 0);
  EXPECT_EQ(fs::current_path(), scratchDir() / "bbs");
  EXPECT_EQ(changeDriveDir((scratchDir() / "bbs" / "Dl").string()), 0);
  EXPECT_EQ(fs::current_path(), scratchDir() / "bbs" / "Dl");

  // A failed change must leave the current directory where the last good one put it; the empty
  // path counts as a failure.
  for (const char* path : {"missing", "missing\\dl", ""}) {
    EXPECT_EQ(changeDriveDir(path), 1) << path;
    EXPECT_EQ(fs::current_path(), scratchDir() / "bbs" / "Dl") << path;
  }
}

}  // namespace
