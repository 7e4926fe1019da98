// Files on a Windows host in particular: Windows attributes, the files
// opened by path, and time stamps through the handle.
#include "util/files.h"
#include "util/names.h"
#include "util/replace.h"
#include "util/text_stream.h"

#include <io.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "util/append_target.h"
#include "util/dos_host.h"
#include "util/scratch_win32_test.h"

namespace fs = std::filesystem;

namespace {

using namespace scratch_test;

// ---------------------------------------------------------------------------
// Directory search and attributes

using Attributes = WindowsScratch;

// Six files differ in their attributes and one entry is a directory. HIDDEN.ZIP has the archive
// bit as well, so a search that compared the whole word with attrHidden would let it through.
TEST_F(Attributes, SearchLeavesOutHiddenSystemFilesAndDirectories) {
  for (const char* name : {"b.zip", "A.ZIP", "RO.ZIP", "HIDDEN.ZIP", "SYSTEM.ZIP", "ARCH.ZIP"})
    writeBytes(name, "x");
  fs::create_directory("DIR.ZIP");
  ASSERT_TRUE(dos::setAttributes(dos::Exact("RO.ZIP"), dos::attrReadOnly));
  ASSERT_TRUE(dos::setAttributes(dos::Exact("HIDDEN.ZIP"), dos::attrHidden | dos::attrArchive));
  ASSERT_TRUE(dos::setAttributes(dos::Exact("SYSTEM.ZIP"), dos::attrSystem));
  ASSERT_TRUE(dos::setAttributes(dos::Exact("ARCH.ZIP"), dos::attrArchive));
  // Read-only and archive files stay in. The order is that of the character codes: "b.zip" comes
  // last, where an order without regard to case would put it before "RO.ZIP".
  EXPECT_EQ(dos::findFiles("*.zip"),
            (std::vector<std::string>{"A.ZIP", "ARCH.ZIP", "RO.ZIP", "b.zip"}));
  // A pattern with a folder or a drive in it finds nothing.
  EXPECT_TRUE(dos::findFiles("..\\*.ZIP").empty());
  EXPECT_TRUE(dos::findFiles("C:*.ZIP").empty());
}

// The second call passes attrHidden alone, and read-only and system must be gone after it. The
// archive bit is left out of the comparison, since Windows sets it by itself when a file is
// written. The first call spells the name in capitals, which leads to the same file.
TEST_F(Attributes, TheAttributeWordIsSetExactly) {
  writeBytes("descript.ion", "x");
  ASSERT_TRUE(dos::setAttributes(dos::Exact("DESCRIPT.ION"), dos::attrReadOnly | dos::attrSystem));
  EXPECT_EQ(attributesBesidesArchive("descript.ion"), dos::attrReadOnly | dos::attrSystem);
  ASSERT_TRUE(dos::setAttributes(dos::Exact("descript.ion"), dos::attrHidden));
  EXPECT_EQ(attributesBesidesArchive("descript.ion"), dos::attrHidden);
  EXPECT_EQ(dos::getAttributes(dos::Exact("missing")), 0u);
  EXPECT_FALSE(dos::setAttributes(dos::Exact("missing"), dos::attrHidden));
}

// Each round starts from a fresh "old" file with other attributes and must end with the new
// contents and no "descript.new" left.
TEST_F(Attributes, AHiddenOrReadOnlyFileIsStillReplaced) {
  for (const unsigned attributes : {dos::attrHidden, dos::attrReadOnly,
                                    dos::attrHidden | dos::attrReadOnly | dos::attrSystem}) {
    writeBytes("descript.ion", "old");
    ASSERT_TRUE(dos::setAttributes(dos::Exact("descript.ion"), attributes));
    EXPECT_TRUE(dos::replaceContents("DESCRIPT.ION", "new", "descript.new")) << attributes;
    EXPECT_EQ(readBytes("descript.ion"), "new") << attributes;
    EXPECT_FALSE(fs::exists("descript.new")) << attributes;
    // Cleared again, since the next round could not write "old" into a read-only file.
    ASSERT_TRUE(dos::setAttributes(dos::Exact("descript.ion"), 0));
  }
}

// The replacement fails before the old file is touched: its contents and attributes stay, and so
// does the file that holds the wanted new name, which the routine did not make and must not
// delete.
TEST_F(Attributes, AFailedReplaceLeavesTheOldFileAsItWas) {
  writeBytes("descript.ion", "old");
  ASSERT_TRUE(dos::setAttributes(dos::Exact("descript.ion"), dos::attrHidden));
  // The new file's name is taken: nothing is replaced.
  writeBytes("descript.new", "a caller's file");
  EXPECT_FALSE(dos::replaceContents("descript.ion", "new", "descript.new"));
  EXPECT_EQ(readBytes("descript.new"), "a caller's file");
  EXPECT_EQ(readBytes("descript.ion"), "old");
  EXPECT_EQ(attributesBesidesArchive("descript.ion"), dos::attrHidden);
}

// A file opened by path is the run's own: its handle passes into no child
// process; only files on a disk are taken, and Write empties a hidden file.
TEST_F(Attributes, FilesOpenedByPathAreDiskFilesNotInherited) {
  writeBytes("old.txt", "old");
  ASSERT_TRUE(dos::setAttributes(dos::Exact("old.txt"), dos::attrHidden));
  // Write comes last because it empties the file; the empty contents expected after the loop are
  // its doing.
  for (const dos::OpenMode mode :
       {dos::OpenMode::Read, dos::OpenMode::Append, dos::OpenMode::Write}) {
    std::FILE* opened = dos::openHostFile("old.txt", mode);
    ASSERT_NE(opened, nullptr) << static_cast<int>(mode);
    DWORD flags = 0;
    // The handle still belongs to the stream, so fclose below is what closes it.
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(opened)));
    ASSERT_TRUE(::GetHandleInformation(handle, &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u) << static_cast<int>(mode);
    std::fclose(opened);
  }
  EXPECT_EQ(readBytes("old.txt"), "");
  EXPECT_EQ(attributesBesidesArchive("old.txt"), dos::attrHidden);
  // NUL is a device that Windows finds from any directory, so it would open if the kind were not
  // checked.
  for (const dos::OpenMode mode :
       {dos::OpenMode::Read, dos::OpenMode::Append, dos::OpenMode::Write})
    EXPECT_EQ(dos::openHostFile("NUL", mode), nullptr) << static_cast<int>(mode);
  const Result<dos::Text> missing = dos::readText("missing.txt");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.reason(), "No such file or directory");
}

// A file of the area that does not open is reported with the system's
// reason, as a path as typed is: a file another program holds, a folder
// (which Windows refuses as access denied).
TEST_F(Attributes, AFileOfTheAreaThatIsRefusedSaysWhy) {
  fs::create_directory("SUB");
  fs::create_directory("FOLDER");
  std::vector<HANDLE> held;
  for (const char* name : {"HELD.TXT", "SUB\\HELD.TXT"}) {
    writeBytes(name, "x");
    // A share mode of 0 refuses later opens of the data for as long as this handle lives, so both
    // files stay held through the cases below.
    held.push_back(::CreateFileW(wide(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(held.back(), INVALID_HANDLE_VALUE) << name;
  }
  struct Case {
    const char* path;
    bool inFileArea;
    int error;
  } const cases[] = {
      {"HELD.TXT", false, EACCES},
      {"SUB\\HELD.TXT", true, EACCES},
      {"FOLDER", false, EACCES},
  };
  for (const Case& c : cases) {
    const Result<dos::TextFile> opened =
        dos::tryOpenAppendTarget(c.path, dos::OpenMode::Append, c.inFileArea);
    ASSERT_FALSE(opened) << c.path;
    // The C runtime turns a sharing violation and a denied access both into EACCES, so the held
    // files and the folder give the same text.
    EXPECT_EQ(opened.reason(), std::strerror(c.error)) << c.path;
  }
  // Released before the contents are read, which the hold would refuse as well.
  for (const HANDLE handle : held)
    ::CloseHandle(handle);
  EXPECT_EQ(readBytes("HELD.TXT"), "x");
}

// The file is made in capitals and removed in small letters. For "never.tmp" an empty identity
// will do, because a missing name succeeds before identities are compared.
TEST_F(Attributes, RemovingFilesFollowsDos) {
  writeBytes("GONE.TMP", "x");
  EXPECT_TRUE(
      dos::removeIfSame(dos::Exact("gone.tmp"), dos::identityOf(dos::Exact("gone.tmp")).value()));
  EXPECT_FALSE(fs::exists("GONE.TMP"));
  EXPECT_TRUE(dos::removeIfSame(dos::Exact("never.tmp"), dos::FileIdentity{}));
  EXPECT_EQ(dos::entryKind(dos::Exact("never.tmp")), dos::EntryKind::Missing);
  fs::create_directory("SUB");
  EXPECT_NE(dos::entryKind(dos::Exact("SUB")), dos::EntryKind::Regular);
}

// ---------------------------------------------------------------------------
// Time stamps through the handle

using HandleTimes = WindowsScratch;

// Asks Windows directly, so the check does not rest on the functions under test. A failed call
// leaves the zeroed time, which does not equal the one expected.
FILETIME modifiedTime(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ::GetFileAttributesExW(wide(name).c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

// FILETIME brings no comparison of its own; two times are equal when both halves are.
bool operator==(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

TEST_F(HandleTimes, AReadOnlyFileGetsItsExactTimeBack) {
  writeBytes("FILE.ZIP", "archive");
  // 2021-06-15 10:20:31.1234567 UTC, to the 100 ns tick.
  const std::uint64_t ticks = 132682260311234567ull;
  // The cast keeps the low 32 bits, the shift brings down the high ones.
  const FILETIME original = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  {
    HANDLE file =
        ::CreateFileW(L"FILE.ZIP", FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(::SetFileTime(file, nullptr, nullptr, &original));
    ::CloseHandle(file);
  }
  ASSERT_TRUE(dos::setAttributes(dos::Exact("FILE.ZIP"), dos::attrReadOnly));
  const Result<dos::FileStamp> stampRead = dos::getFileTime("FILE.ZIP");
  ASSERT_TRUE(stampRead);
  dos::FileStamp stamp = *stampRead;
  // The part below a second is 1234567 ticks of 100 ns, which makes 123456700.
  EXPECT_EQ(stamp.hostNanos, 123456700);

  // The attribute has to go for the rewriting, which moves the time, and comes back so that
  // setFileTime meets a read-only file.
  ASSERT_TRUE(dos::setAttributes(dos::Exact("FILE.ZIP"), 0));
  writeBytes("FILE.ZIP", "rewritten");
  ASSERT_TRUE(dos::setAttributes(dos::Exact("FILE.ZIP"), dos::attrReadOnly));
  ASSERT_TRUE(dos::setFileTime(dos::Exact("FILE.ZIP"), stamp));
  // Equal to the tick: the DOS words alone count in steps of two seconds and could not bring back
  // the fraction.
  EXPECT_TRUE(modifiedTime("FILE.ZIP") == original);

  // A mark changes the time of day; reading it back gives the same words.
  stamp.time = static_cast<std::uint16_t>(1 << 11 | 2 << 5 | 3);
  // The word is 2048 + 64 + 3 = 2115, in the DOS packing 01:02:06, as its seconds count in twos.
  // The host time still in the stamp must not win over it.
  ASSERT_TRUE(dos::setFileTime(dos::Exact("FILE.ZIP"), stamp));
  const Result<dos::FileStamp> markedRead = dos::getFileTime("FILE.ZIP");
  ASSERT_TRUE(markedRead);
  dos::FileStamp marked = *markedRead;
  EXPECT_EQ(marked.time, stamp.time);
  EXPECT_EQ(marked.date, stamp.date);
}

}  // namespace
