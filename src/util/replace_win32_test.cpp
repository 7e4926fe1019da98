// The one routine that puts new contents in a file's place, on Windows: the
// read-only attribute and hard links.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "util/replace.h"
#include "util/scratch_dir_test.h"

namespace {

using dos::ReplaceableFile;
using scratch_test::readBytes;
using scratch_test::writeBytes;

using WindowsReplacing = scratch_test::ScratchDirTest;

TEST_F(WindowsReplacing, AReadOnlyFileIsRefusedForChangeButReplacedWhenOpenedToBeRead) {
  writeBytes("original", "old");
  ASSERT_TRUE(::SetFileAttributesA("original", FILE_ATTRIBUTE_READONLY));
  ReplaceableFile forChange;
  // The attribute alone decides this, before a handle is opened.
  EXPECT_NE(forChange.open("original", ReplaceableFile::Access::Change).reason().find("read-only"),
            std::string::npos);
  // This opens the file for reading, then clears its read-only attribute, because ReplaceFile
  // refuses such a file.
  ASSERT_TRUE(dos::replaceContents("original", "new", "original.new"));
  EXPECT_EQ(readBytes(file("original")), "new");
}

TEST_F(WindowsReplacing, AFileWithMoreNamesIsRewrittenInPlace) {
  writeBytes("original", "old bytes, longer than the new");
  if (!::CreateHardLinkA("second", "original", nullptr))
    GTEST_SKIP() << "no hard links on this file system";
  // Opened only for reading, the file must be closed and reopened for writing. The old 30 bytes
  // shrink to 3, so the end has to be moved as well.
  ASSERT_TRUE(dos::replaceContents("original", "new", ""));
  // A replaced file would have left the old bytes under this name.
  EXPECT_EQ(readBytes(file("second")), "new");
  EXPECT_EQ(readBytes(file("original")), "new");
}

}  // namespace
