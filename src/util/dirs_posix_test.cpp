// Entering directories on a host without drive letters.
#include "util/dirs.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

// After each path with a drive the current directory must be the one the test started in.
TEST(ChangeDriveDirPosix, APathWithADriveLetterNamesNoDirectory) {
  const fs::path here = fs::current_path();
  for (const char* path : {"C:\\BBS", "C:", "J:", "c:bbs", "c:\\", "z:/tmp"}) {
    EXPECT_FALSE(changeDriveDir(path)) << path;
    EXPECT_EQ(fs::current_path(), here) << path;
  }
  EXPECT_TRUE(changeDriveDir("/"));
  EXPECT_EQ(fs::current_path(), fs::path("/"));
  // The current directory belongs to the whole process, so it is put back.
  fs::current_path(here);
}
