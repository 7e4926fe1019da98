// The stand-in's file handling on Windows: the read-only attribute, hard
// links, and the attributes that the replacing keeps.
#include <windows.h>

#include <gtest/gtest.h>

#include "archive/formats/archive_file.h"
#include "standin_test_dir.h"

namespace {

// A file that cannot be read fails the test with its path, and the text returned is then empty.
std::string contentOf(const std::string& path) {
  Bytes content;
  EXPECT_EQ(readFile(path, content), "") << path;
  return toString(content);
}

TEST_F(InTempDir, AReadOnlyArchiveIsRefusedAndLeftUnchanged) {
  write("RO.ZIP", toBytes("old"));
  ASSERT_TRUE(::SetFileAttributesA(at("RO.ZIP").c_str(), FILE_ATTRIBUTE_READONLY));
  {
    OpenArchive archive;
    EXPECT_NE(archive.open(at("RO.ZIP"), true).reason().find("read-only"), std::string::npos);
    // A refused open must leave nothing that a rewrite could act on, so this has to give an error
    // as well.
    EXPECT_NE(archive.rewrite(toBytes("new")).reason(), "");
    OpenArchive forReading;
    EXPECT_EQ(forReading.open(at("RO.ZIP"), false).reason(), "")
        << "a read-only archive is still listed";
  }
  // Read after both archive objects are gone, so no open handle plays a part in the result.
  EXPECT_EQ(contentOf(at("RO.ZIP")), "old");
  ::SetFileAttributesA(at("RO.ZIP").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(InTempDir, RewriteKeepsTheAttributesAndHardLinks) {
  write("A.ZIP", toBytes("old contents"));
  ASSERT_TRUE(
      ::SetFileAttributesA(at("A.ZIP").c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
  {
    OpenArchive archive;
    ASSERT_EQ(archive.open(at("A.ZIP"), true).reason(), "");
    ASSERT_EQ(archive.rewrite(toBytes("new")).reason(), "");
  }
  EXPECT_EQ(contentOf(at("A.ZIP")), "new");
  // The mask leaves out the archive attribute, so only two things are checked: the file is still
  // hidden, and it has not become read-only.
  EXPECT_EQ(
      ::GetFileAttributesA(at("A.ZIP").c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
      static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));

  write("B.ZIP", toBytes("old contents"));
  // Without hard links only this second half is skipped; the attributes have been checked by then.
  if (!::CreateHardLinkA(at("LINK.ZIP").c_str(), at("B.ZIP").c_str(), nullptr))
    GTEST_SKIP() << "no hard links on this file system";
  {
    OpenArchive archive;
    ASSERT_EQ(archive.open(at("B.ZIP"), true).reason(), "");
    ASSERT_EQ(archive.rewrite(toBytes("new and longer")).reason(), "");
  }
  EXPECT_EQ(contentOf(at("B.ZIP")), "new and longer");
  // Both names must show the new contents, which a new file put under B.ZIP alone would not
  // achieve.
  EXPECT_EQ(contentOf(at("LINK.ZIP")), "new and longer");
}

TEST_F(InTempDir, RewriteOfABareNameInTheCurrentDirectory) {
  // As the program runs the archivers: in the archive's directory, with the
  // base name alone.
  write("C.ZIP", toBytes("old contents"));
  // The current directory belongs to the whole process, so it is saved here and restored before
  // the results are checked. Windows would also refuse to delete the test's directory while it is
  // current.
  char previous[MAX_PATH];
  ASSERT_NE(::GetCurrentDirectoryA(MAX_PATH, previous), 0u);
  ASSERT_TRUE(::SetCurrentDirectoryA(dir.string().c_str()));
  // Carries the message out of the block, so a failure cannot leave the test before the directory
  // is restored.
  std::string rewritten;
  {
    OpenArchive archive;
    rewritten = archive.open("C.ZIP", true).reason();
    if (rewritten.empty())
      rewritten = archive.rewrite(toBytes("new")).reason();
  }
  ::SetCurrentDirectoryA(previous);
  EXPECT_EQ(rewritten, "");
  EXPECT_EQ(contentOf(at("C.ZIP")), "new");
}

}  // namespace
