// What the DOS services do on a Windows host in particular: drive letters
// with a directory per drive, names in the OEM code page, Windows attributes,
// and cmd.exe as the command processor.
//
// The drive tests need a second drive letter for a scratch folder: the one
// named by LABELIST_TEST_DRIVE (tests/win maps it through Wine's dosdevices),
// else a free letter that the test maps itself.
#include "util/files.h"
#include "util/names.h"
#include "util/process.h"
#include "util/replace.h"
#include "util/text_stream.h"

#include <io.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "util/append_target.h"
#include "util/dirs.h"
#include "util/dos_host.h"
#include "util/scratch_dir_test.h"

namespace fs = std::filesystem;

namespace {

// Each char becomes one wchar_t by value, with no code page conversion, so this is right for ASCII
// only. The tests that need other characters pass wide literals straight to the Win32 calls.
std::wstring wide(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

using scratch_test::readBytes;
using scratch_test::writeBytes;

// A scratch directory, with COMSPEC as it was before the test.
class WindowsScratch : public scratch_test::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    savedComspec_ = dos::getEnv("COMSPEC");
  }
  void TearDown() override {
    if (savedComspec_)
      ::SetEnvironmentVariableW(L"COMSPEC", wide(*savedComspec_).c_str());
    ScratchDirTest::TearDown();
  }

  // Wine shows every plain file with the archive bit, whatever was set.
  static unsigned attributesBesidesArchive(const std::string& name) {
    // Since the archive bit is masked out, an expected value must not contain it: a file set to
    // hidden and archive reads here as plain attrHidden.
    return dos::getAttributes(dos::Exact(name)) & ~dos::attrArchive;
  }

  // Empty when COMSPEC was not set at the start of the test; TearDown() then writes nothing back.
  std::optional<std::string> savedComspec_;
};

// ---------------------------------------------------------------------------
// Drives

// A drive letter that names a scratch folder for the test's lifetime.
class ScratchDrive {
 public:
  // A letter given by the environment wins: the folder is then ignored and mapped_ stays false, so
  // the destructor leaves that drive alone. Only the first character counts, in either case, so
  // "t:" gives 'T'.
  explicit ScratchDrive(const fs::path& folder) {
    if (const char* given = std::getenv("LABELIST_TEST_DRIVE"); given && *given) {
      letter_ = static_cast<char>(std::toupper(static_cast<unsigned char>(given[0])));
      return;
    }
    // Bit 0 stands for A: and bit 25 for Z:, hence the shift by letter - 'A' below.
    const DWORD used = ::GetLogicalDrives();
    // Only the first free letter from Z down to H is tried. If mapping it fails, or no letter is
    // free, letter_ stays 0 and usable() is false.
    for (char letter = 'Z'; letter >= 'H'; --letter) {
      if ((used & (1u << (letter - 'A'))) == 0) {
        const std::wstring device = {static_cast<wchar_t>(letter), L':'};
        // With flags 0 the target is an ordinary DOS path, which Windows turns into a device path
        // itself. The device name must be the letter and colon without a trailing backslash.
        if (::DefineDosDeviceW(0, device.c_str(), folder.c_str())) {
          letter_ = letter;
          mapped_ = true;
        }
        return;
      }
    }
  }
  ~ScratchDrive() {
    // Only a mapping made by this object is undone. With no target given, Windows removes the most
    // recent definition of the letter.
    if (mapped_) {
      const std::wstring device = {static_cast<wchar_t>(letter_), L':'};
      ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, device.c_str(), nullptr);
    }
  }
  // A copy would remove the mapping in its own destructor while the original still used the
  // letter.
  ScratchDrive(const ScratchDrive&) = delete;
  ScratchDrive& operator=(const ScratchDrive&) = delete;

  bool usable() const { return letter_ != 0; }
  // Counts from A as 0, as dos::setDrive() expects: 'Z' gives 25. It means something only while
  // usable() is true.
  int number() const { return letter_ - 'A'; }
  // The rest is appended as it stands, so its first character decides the kind of path. With Z,
  // "\\DL" gives the rooted Z:\DL, "sub" gives Z:sub, which is relative to that drive's directory,
  // and "" gives the bare Z:.
  std::string path(const std::string& rest) const { return std::string(1, letter_) + ":" + rest; }

 private:
  // 0 means that no drive was found; usable() tests for it.
  char letter_ = 0;
  bool mapped_ = false;
};

class Drives : public WindowsScratch {
 protected:
  // The base class comes first because scratchDir() is the folder to map. The skip returns from
  // here with area_ still empty, and TearDown() runs all the same, so it has to check for that
  // state.
  void SetUp() override {
    WindowsScratch::SetUp();
    drive_ = std::make_unique<ScratchDrive>(scratchDir());
    if (!drive_->usable())
      GTEST_SKIP() << "no drive letter for a scratch folder";
    // The drive's root may be some other scratch folder: work below it.
    area_ = "\\LBLT" + std::to_string(::GetCurrentProcessId());
    // The process id keeps test processes that share one given drive apart. CreateDirectoryW fails
    // on an existing directory and makes one level only, so the area is known to be new and each
    // parent is made before its child.
    ASSERT_TRUE(::CreateDirectoryW(wide(drive_->path(area_)).c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(wide(drive_->path(area_ + "\\DL")).c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(wide(drive_->path(area_ + "\\DL\\SUB")).c_str(), nullptr));
  }
  // Windows does not remove a directory that is a process's current one, and several tests end
  // inside the area, so goHome() comes before the removal.
  void TearDown() override {
    goHome();
    if (drive_ && drive_->usable() && !area_.empty())
      fs::remove_all(fs::path(drive_->path(area_)));
    // The area is deleted through the drive letter, so the mapping has to last until after
    // remove_all().
    drive_.reset();
    WindowsScratch::TearDown();
  }

  std::unique_ptr<ScratchDrive> drive_;
  // A rooted path without a letter, such as \LBLT1234. It stays empty until a usable drive is
  // found.
  std::string area_;
};

// Two separate states are checked: which drive is current, changed by setDrive(), and the
// directory of each drive, changed by changeDir(). A path with another drive's letter alters only
// the second.
TEST_F(Drives, EachDriveKeepsItsOwnDirectory) {
  const std::string here = dos::getCwd();
  const std::string dl = drive_->path(area_ + "\\DL");

  // Changing the directory of another drive leaves the current one alone.
  ASSERT_TRUE(dos::changeDir(dl));
  EXPECT_EQ(dos::getCwd(), here);

  ASSERT_TRUE(dos::setDrive(drive_->number()));
  EXPECT_EQ(dos::getCwd(), dl);

  // "X:name" is below that drive's directory, and ".." goes up; the names
  // are spelt as stored.
  ASSERT_TRUE(dos::changeDir(drive_->path("sub")));
  EXPECT_EQ(dos::getCwd(), dl + "\\SUB");
  ASSERT_TRUE(dos::changeDir(".."));
  EXPECT_EQ(dos::getCwd(), dl);

  // Back on the first drive, its directory is where it was left.
  ASSERT_TRUE(dos::setDrive(here[0] - 'A'));
  EXPECT_EQ(dos::getCwd(), here);
  // The last change on this drive was "..", so DL and not SUB must come back after the detour over
  // the first drive.
  ASSERT_TRUE(dos::setDrive(drive_->number()));
  EXPECT_EQ(dos::getCwd(), dl);
}

TEST_F(Drives, AbsolutePathsFollowTheDirectoryOfEachDrive) {
  const std::string here = dos::getCwd();
  const std::string dl = drive_->path(area_ + "\\DL");
  ASSERT_TRUE(dos::changeDir(dl));
  // The other drive now stands in DL but is not current, so a plain name resolves against the
  // first drive, "X:name" against DL, and a rooted path against neither. FILES.LST is never
  // created: the paths are worked out without the file existing.
  EXPECT_EQ(dos::absolutePath("FILES.LST"), here + "\\FILES.LST");
  EXPECT_EQ(dos::absolutePath(drive_->path("Files.Lst")), dl + "\\Files.Lst");
  EXPECT_EQ(dos::absolutePath(drive_->path("\\BBS\\LIST")), drive_->path("\\BBS\\LIST"));
  EXPECT_TRUE(dos::namesIgnoreCase());
}

TEST_F(Drives, RelativeNamesOpenInTheCurrentDirectoryOfTheCurrentDrive) {
  // The drive must be made current first: area_ carries no letter, so changeDir() takes it on the
  // current drive.
  ASSERT_TRUE(dos::setDrive(drive_->number()));
  ASSERT_TRUE(dos::changeDir(area_ + "\\DL"));
  dos::TextFile out = dos::openText("new.txt", dos::OpenMode::Write);
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(dos::writeLine(*out, "x"));
  ASSERT_TRUE(dos::closeText(out));
  // The file was opened as new.txt and is read as NEW.TXT, which works because case is ignored.
  // The line ending that writeLine() adds is CR LF.
  EXPECT_EQ(readBytes(drive_->path(area_ + "\\DL\\NEW.TXT")), "x\r\n");
}

TEST_F(Drives, AFailedChangeKeepsTheDirectory) {
  ASSERT_TRUE(dos::setDrive(drive_->number()));
  ASSERT_TRUE(dos::changeDir(area_ + "\\DL"));
  const std::string dl = dos::getCwd();
  writeBytes(drive_->path(area_ + "\\DL\\FILE.ZIP"), "x");
  EXPECT_FALSE(dos::changeDir(""));
  // One name that does not exist, one that is a plain file, and one rooted path whose parent is
  // missing. Each is tried on the current drive and again with the letter in front.
  for (const std::string bad : {"NONE", "FILE.ZIP", "\\NONE\\DL"}) {
    EXPECT_FALSE(dos::changeDir(bad)) << bad;
    EXPECT_FALSE(dos::changeDir(drive_->path(bad))) << bad;
    EXPECT_EQ(dos::getCwd(), dl) << bad;
  }
}

TEST_F(Drives, AMissingDriveCannotBeMadeCurrent) {
  const std::string here = dos::getCwd();
  const DWORD used = ::GetLogicalDrives();
  int missing = -1;
  // Stops at the highest letter without a drive. With all 26 in use, missing stays -1 and the
  // assertion below ends the test.
  for (int drive = 25; drive >= 0 && missing < 0; --drive) {
    if ((used & (1u << drive)) == 0)
      missing = drive;
  }
  ASSERT_GE(missing, 0);
  EXPECT_FALSE(dos::setDrive(missing));
  // The valid numbers are 0 to 25, so 26 and -1 are the nearest values outside the range.
  EXPECT_FALSE(dos::setDrive(26));
  EXPECT_FALSE(dos::setDrive(-1));
  EXPECT_EQ(dos::getCwd(), here);
}

TEST_F(Drives, ChangeDriveDirEntersRootsAndDirectoriesAndReturns) {
  const std::string here = dos::getCwd();
  const std::string dl = drive_->path(area_ + "\\DL");
  // Takes the other drive away from its root, so that the bare "X:" case below cannot pass merely
  // by staying where it is.
  ASSERT_TRUE(dos::changeDir(dl + "\\SUB"));

  struct Case {
    std::string path;
    std::string cwd;
  } const cases[] = {
      {drive_->path(""), drive_->path("\\")},  // a bare drive is its root
      {dl, dl},
      {drive_->path("\\"), drive_->path("\\")},
      {drive_->path(area_.substr(1)), drive_->path(area_)},  // below the drive's directory
      {here, here},
  };
  // The order of the cases matters, as each starts where the one before ended. "X:LBLT..." has no
  // backslash after the colon and finds the area only because the case before it left the drive at
  // its root.
  for (const Case& c : cases) {
    EXPECT_TRUE(changeDriveDir(c.path)) << c.path;
    EXPECT_EQ(dos::getCwd(), c.cwd) << c.path;
  }
  // The other drive's directory stays where the run left it.
  ASSERT_TRUE(dos::setDrive(drive_->number()));
  // The last case went back to the first drive, so the other one still stands in the area, where
  // the fourth case put it.
  EXPECT_EQ(dos::getCwd(), drive_->path(area_));
}

TEST_F(Drives, SplittingAMaskOnTheDriveKeepsTheDosForms) {
  std::string dir, wildcard;
  splitDirMask(drive_->path("\\DL\\*.ZIP"), dir, wildcard, false);
  EXPECT_EQ(dir, drive_->path("\\DL"));
  EXPECT_EQ(wildcard, "*.ZIP");
  splitDirMask(drive_->path("\\DL"), dir, wildcard, false);
  // The directory comes back as the bare "X:" without a backslash. This fits changeDriveDir(),
  // which takes a bare drive as its root.
  EXPECT_EQ(dir, drive_->path(""));
  EXPECT_EQ(wildcard, "DL");
  // A forward slash is part of the name, as under DOS.
  splitDirMask("*.ZIP/X", dir, wildcard, false);
  EXPECT_EQ(dir, dos::getCwd());
  EXPECT_EQ(wildcard, "*.ZIP/X");
}

// ---------------------------------------------------------------------------
// Names in the OEM code page

using OemNames = WindowsScratch;

TEST_F(OemNames, NamesAreFoundAndUsedInTheOemCodePage) {
  if (::GetOEMCP() != 437)
    GTEST_SKIP() << "the test names are spelt for code page 437";
  // U+00FC (u with diaeresis) is 0x81 in code page 437.
  ASSERT_TRUE(::CloseHandle(::CreateFileW(L"M\u00fcLL.ZIP", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr)));
  // The hex escape ends at the L, which is no hex digit, so the name holds the single byte 0x81.
  const std::string name = "M\x81LL.ZIP";
  EXPECT_EQ(dos::findFiles("*.ZIP"), std::vector<std::string>{name});
  EXPECT_EQ(dos::entryKind(dos::Exact(name)), dos::EntryKind::Regular);
  dos::FileStamp stamp;
  EXPECT_TRUE(dos::getFileTime(name, stamp));
  EXPECT_TRUE(dos::setAttributes(dos::Exact(name), dos::attrHidden));
  EXPECT_EQ(attributesBesidesArchive(name), dos::attrHidden);
  EXPECT_TRUE(dos::setAttributes(dos::Exact(name), 0));
  // The identity is read just before the removal and handed over with the name, so the deletion is
  // tied to that file and not to the name alone.
  EXPECT_TRUE(dos::removeIfSame(dos::Exact(name), dos::identityOf(dos::Exact(name)).value()));
  EXPECT_FALSE(fs::exists(L"M\u00fcLL.ZIP"));

  ASSERT_TRUE(::SetEnvironmentVariableW(L"LABELIST_TEST_VALUE", L"gr\u00fcn"));
  EXPECT_EQ(dos::getEnv("LABELIST_TEST_VALUE"), "gr\x81n");
  ::SetEnvironmentVariableW(L"LABELIST_TEST_VALUE", nullptr);
  // Passing a null value deletes the variable, and getEnv() reports that as nullopt rather than as
  // an empty string.
  EXPECT_EQ(dos::getEnv("LABELIST_TEST_VALUE"), std::nullopt);
}

TEST_F(OemNames, EveryNameFoundCanBeOpened) {
  // A name the code page cannot spell is given by its short name, or not at
  // all; never as a spelling that names no file.
  for (const wchar_t* name : {L"\u4e2d\u6587.ZIP", L"PLAIN.ZIP", L"a long name.zip"})
    ASSERT_TRUE(::CloseHandle(::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr)));
  const std::vector<std::string> found = dos::findFiles("*.ZIP");
  // PLAIN.ZIP and the long name must be found. The Chinese name may be absent, depending on the
  // code page and on whether it has a short name, so the count is a lower bound.
  EXPECT_GE(found.size(), 2u);
  for (const std::string& name : found) {
    dos::FileStamp stamp;
    EXPECT_TRUE(dos::getFileTime(name, stamp)) << name;
  }
}

// ---------------------------------------------------------------------------
// Directory search and attributes

using Attributes = WindowsScratch;

TEST_F(Attributes, SearchLeavesOutHiddenSystemFilesAndDirectories) {
  for (const char* name : {"b.zip", "A.ZIP", "RO.ZIP", "HIDDEN.ZIP", "SYSTEM.ZIP", "ARCH.ZIP"})
    writeBytes(name, "x");
  fs::create_directory("DIR.ZIP");
  ASSERT_TRUE(dos::setAttributes(dos::Exact("RO.ZIP"), dos::attrReadOnly));
  ASSERT_TRUE(dos::setAttributes(dos::Exact("HIDDEN.ZIP"), dos::attrHidden | dos::attrArchive));
  ASSERT_TRUE(dos::setAttributes(dos::Exact("SYSTEM.ZIP"), dos::attrSystem));
  ASSERT_TRUE(dos::setAttributes(dos::Exact("ARCH.ZIP"), dos::attrArchive));
  // Read-only and archive files stay in the list, while hidden keeps a file out even together with
  // archive. The order is by byte value, not by letter: '.' sorts before 'R', and lower-case
  // "b.zip" comes after every upper-case name.
  EXPECT_EQ(dos::findFiles("*.zip"),
            (std::vector<std::string>{"A.ZIP", "ARCH.ZIP", "RO.ZIP", "b.zip"}));
  EXPECT_TRUE(dos::findFiles("..\\*.ZIP").empty());
  // Where the scratch directory is on C:, this mask would name the very files found above, yet the
  // result has to be empty.
  EXPECT_TRUE(dos::findFiles("C:*.ZIP").empty());
}

TEST_F(Attributes, TheAttributeWordIsSetExactly) {
  writeBytes("descript.ion", "x");
  ASSERT_TRUE(dos::setAttributes(dos::Exact("DESCRIPT.ION"), dos::attrReadOnly | dos::attrSystem));
  EXPECT_EQ(attributesBesidesArchive("descript.ion"), dos::attrReadOnly | dos::attrSystem);
  // The second call replaces the word instead of adding to it: read-only and system must be gone,
  // leaving hidden alone.
  ASSERT_TRUE(dos::setAttributes(dos::Exact("descript.ion"), dos::attrHidden));
  EXPECT_EQ(attributesBesidesArchive("descript.ion"), dos::attrHidden);
  // A missing file reads as 0, just like a file with no attributes, so getAttributes() cannot tell
  // whether a file exists; setAttributes() does report the failure.
  EXPECT_EQ(dos::getAttributes(dos::Exact("missing")), 0u);
  EXPECT_FALSE(dos::setAttributes(dos::Exact("missing"), dos::attrHidden));
}

TEST_F(Attributes, AHiddenOrReadOnlyFileIsStillReplaced) {
  for (const unsigned attributes : {dos::attrHidden, dos::attrReadOnly,
                                    dos::attrHidden | dos::attrReadOnly | dos::attrSystem}) {
    writeBytes("descript.ion", "old");
    ASSERT_TRUE(dos::setAttributes(dos::Exact("descript.ion"), attributes));
    EXPECT_TRUE(dos::replaceContents("DESCRIPT.ION", "new", "descript.new")) << attributes;
    EXPECT_EQ(readBytes("descript.ion"), "new") << attributes;
    EXPECT_FALSE(fs::exists("descript.new")) << attributes;
    // Without this the next round's writeBytes() would meet a read-only file and could not put the
    // old contents back.
    ASSERT_TRUE(dos::setAttributes(dos::Exact("descript.ion"), 0));
  }
}

TEST_F(Attributes, AFailedReplaceLeavesTheOldFileAsItWas) {
  writeBytes("descript.ion", "old");
  ASSERT_TRUE(dos::setAttributes(dos::Exact("descript.ion"), dos::attrHidden));
  // The new file's name is taken: nothing is replaced.
  writeBytes("descript.new", "a caller's file");
  EXPECT_FALSE(dos::replaceContents("descript.ion", "new", "descript.new"));
  // The file that was in the way belongs to someone else: the failed call may neither overwrite it
  // nor delete it while cleaning up.
  EXPECT_EQ(readBytes("descript.new"), "a caller's file");
  EXPECT_EQ(readBytes("descript.ion"), "old");
  // A failed replace must not leave the target with its attributes cleared.
  EXPECT_EQ(attributesBesidesArchive("descript.ion"), dos::attrHidden);
}

// A file opened by path is the run's own: its handle passes into no child
// process; only files on a disk are taken, and Write empties a hidden file.
TEST_F(Attributes, FilesOpenedByPathAreDiskFilesNotInherited) {
  writeBytes("old.txt", "old");
  ASSERT_TRUE(dos::setAttributes(dos::Exact("old.txt"), dos::attrHidden));
  // Write comes last because it empties the file. Read and Append write nothing here, so they
  // leave the contents alone.
  for (const dos::OpenMode mode :
       {dos::OpenMode::Read, dos::OpenMode::Append, dos::OpenMode::Write}) {
    std::FILE* opened = dos::openHostFile("old.txt", mode);
    ASSERT_NE(opened, nullptr) << static_cast<int>(mode);
    DWORD flags = 0;
    // The handle still belongs to the FILE, so it is only looked at here; std::fclose() closes it.
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(opened)));
    ASSERT_TRUE(::GetHandleInformation(handle, &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u) << static_cast<int>(mode);
    std::fclose(opened);
  }
  EXPECT_EQ(readBytes("old.txt"), "");
  EXPECT_EQ(attributesBesidesArchive("old.txt"), dos::attrHidden);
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
    // Share mode 0 makes every other attempt to open the file fail while this handle lives, even
    // within the same process. The handles are therefore kept until all cases have run.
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
    EXPECT_EQ(opened.reason(), std::strerror(c.error)) << c.path;
  }
  // The handles must be closed before the contents are read, or that read would be refused as
  // well.
  for (const HANDLE handle : held)
    ::CloseHandle(handle);
  EXPECT_EQ(readBytes("HELD.TXT"), "x");
}

TEST_F(Attributes, RemovingFilesFollowsDos) {
  writeBytes("GONE.TMP", "x");
  EXPECT_TRUE(
      dos::removeIfSame(dos::Exact("gone.tmp"), dos::identityOf(dos::Exact("gone.tmp")).value()));
  EXPECT_FALSE(fs::exists("GONE.TMP"));
  // A file that is already gone counts as removed, so the call succeeds even with a default
  // identity.
  EXPECT_TRUE(dos::removeIfSame(dos::Exact("never.tmp"), dos::FileIdentity{}));
  EXPECT_EQ(dos::entryKind(dos::Exact("never.tmp")), dos::EntryKind::Missing);
  fs::create_directory("SUB");
  EXPECT_NE(dos::entryKind(dos::Exact("SUB")), dos::EntryKind::Regular);
}

// ---------------------------------------------------------------------------
// Time stamps through the handle

using HandleTimes = WindowsScratch;

// The structure starts zeroed, so if the call fails the result is time zero, which does not match
// the time the test set.
FILETIME modifiedTime(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ::GetFileAttributesExW(wide(name).c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

// FILETIME has no comparison of its own. The test uses EXPECT_TRUE(a == b) because EXPECT_EQ's
// templates would not find an operator declared in this unnamed namespace.
bool operator==(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

TEST_F(HandleTimes, AReadOnlyFileGetsItsExactTimeBack) {
  writeBytes("FILE.ZIP", "archive");
  // 2021-06-15 10:20:31.1234567 UTC, to the 100 ns tick.
  const std::uint64_t ticks = 132682260311234567ull;
  // FILETIME holds the 64-bit count as two 32-bit halves, low half first.
  const FILETIME original = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  {
    // FILE_WRITE_ATTRIBUTES is the access SetFileTime needs. The handle shares nothing, so it is
    // closed before the file is used again.
    HANDLE file =
        ::CreateFileW(L"FILE.ZIP", FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(::SetFileTime(file, nullptr, nullptr, &original));
    ::CloseHandle(file);
  }
  ASSERT_TRUE(dos::setAttributes(dos::Exact("FILE.ZIP"), dos::attrReadOnly));
  dos::FileStamp stamp;
  ASSERT_TRUE(dos::getFileTime("FILE.ZIP", stamp));
  // The last seven digits of the tick count are the fraction of the second: 1234567 ticks of 100
  // ns are 123456700 ns.
  EXPECT_EQ(stamp.hostNanos, 123456700);

  // Rewriting needs a writable file and gives it a new modification time. The file is then made
  // read-only again, so setFileTime() has to restore the old time on a read-only file.
  ASSERT_TRUE(dos::setAttributes(dos::Exact("FILE.ZIP"), 0));
  writeBytes("FILE.ZIP", "rewritten");
  ASSERT_TRUE(dos::setAttributes(dos::Exact("FILE.ZIP"), dos::attrReadOnly));
  ASSERT_TRUE(dos::setFileTime(dos::Exact("FILE.ZIP"), stamp));
  // The DOS words count in steps of two seconds and could say no more than 10:20:30 for the UTC
  // time, so an exact match needs the finer part that the stamp carries as well.
  EXPECT_TRUE(modifiedTime("FILE.ZIP") == original);

  // A mark changes the time of day; reading it back gives the same words.
  stamp.time = static_cast<std::uint16_t>(1 << 11 | 2 << 5 | 3);
  // The new time word is 2048 + 64 + 3 = 2115: hour 1, minute 2 and three units of two seconds,
  // that is 01:02:06. hostNanos still holds the old fraction, which must not disturb the word when
  // it is read back.
  ASSERT_TRUE(dos::setFileTime(dos::Exact("FILE.ZIP"), stamp));
  dos::FileStamp marked;
  ASSERT_TRUE(dos::getFileTime("FILE.ZIP", marked));
  EXPECT_EQ(marked.time, stamp.time);
  EXPECT_EQ(marked.date, stamp.date);
}

// ---------------------------------------------------------------------------
// The command processor

using CommandProcessor = WindowsScratch;

// Asks Windows for the system directory, so the result depends on neither COMSPEC nor PATH. The
// returned length leaves out the terminating null, and the characters are narrowed one by one,
// which suits an ASCII path.
std::string systemCmd() {
  wchar_t dir[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(dir, MAX_PATH);
  std::string path(dir, dir + length);
  return path + "\\cmd.exe";
}

// Leaving out the input differs from passing an empty one: the optional then stays unset. The
// other fields of the call keep their defaults.
dos::CommandResult runLine(const std::string& line, std::optional<std::string> input = {}) {
  dos::CommandCall call;
  call.line = line;
  call.input = std::move(input);
  return dos::runCommand(call);
}

TEST_F(CommandProcessor, RunsTheLineInTheCurrentDirectoryAndReportsItsExitStatus) {
  using Outcome = dos::CommandResult::Outcome;
  ASSERT_TRUE(::SetEnvironmentVariableW(L"COMSPEC", wide(systemCmd()).c_str()));
  fs::create_directory("WORK");
  ASSERT_TRUE(dos::changeDir("WORK"));
  // The redirection covers only the part before the ampersand, so OUT.TXT gets "made" and the
  // gathered output gets the directory printed by cd. With no blank before the > there is none at
  // the end of the line in the file.
  const dos::CommandResult made = runLine("cmd /c echo made>OUT.TXT& cd");
  EXPECT_TRUE(made.succeeded());
  EXPECT_EQ(readBytes((scratchDir() / "WORK" / "OUT.TXT").string()), "made\r\n");
  EXPECT_NE(made.output.find("WORK"), std::string::npos) << made.output;
  struct Case {
    const char* line;
    int status;
  } const cases[] = {
      {"cmd /c exit 0", 0},
      {"cmd /c exit 3", 3},
  };
  for (const Case& c : cases) {
    const dos::CommandResult result = runLine(c.line);
    EXPECT_EQ(result.outcome, Outcome::Exited) << c.line;
    EXPECT_EQ(result.status, c.status) << c.line;
    EXPECT_EQ(result.succeeded(), c.status == 0) << c.line;
  }
  // A program that cannot be found gives NotFound, which is kept apart from NotStarted, the
  // outcome when the command processor itself does not start.
  const dos::CommandResult missing = runLine("no-such-archiver-here -z x");
  EXPECT_EQ(missing.outcome, Outcome::NotFound);
  EXPECT_FALSE(missing.started());
}

// The program's standard input is fed from memory and its output gathered,
// no file of the current directory made for them.
TEST_F(CommandProcessor, TheProgramFeedsTheInputAndGathersTheOutputItself) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"COMSPEC", wide(systemCmd()).c_str()));
  const std::string comment = "\r\nA.ZIP  1  01-01-91  the record\r\n";
  const dos::CommandResult fed = runLine("cmd /c more", comment);
  EXPECT_TRUE(fed.succeeded());
  // Searched for rather than compared whole, because more may add line ends of its own.
  EXPECT_NE(fed.output.find("A.ZIP  1  01-01-91  the record"), std::string::npos) << fed.output;
  EXPECT_TRUE(namesInDir().empty());
}

// An upload named like the archiver in the current directory (the file
// area) is never run: the program finds the archiver on PATH itself, and
// without one there nothing runs.
TEST_F(CommandProcessor, AProgramOfTheCurrentDirectoryIsNeverRun) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"COMSPEC", wide(systemCmd()).c_str()));
  fs::create_directory("AREA");
  fs::create_directory("BIN");
  writeBytes("AREA\\PKZIP.BAT", "@echo ran the upload\r\n");
  writeBytes("AREA\\PKZIP.COM", "MZ");
  writeBytes("BIN\\pkzip.bat", "@echo ran the archiver %1 %2\r\n");
  const std::wstring path = L"PATH";
  // 32767 characters is the longest value a Windows environment variable can have, so the saved
  // PATH fits whole.
  wchar_t saved[32767];
  const DWORD length = ::GetEnvironmentVariableW(path.c_str(), saved, 32767);
  ASSERT_TRUE(dos::changeDir("AREA"));
  const std::wstring bin = wide((scratchDir() / "BIN").string());
  // cmd.exe by itself looks in the current directory before PATH, so either PKZIP file in AREA
  // would win over BIN if the lookup were left to it.
  ASSERT_TRUE(
      ::SetEnvironmentVariableW(path.c_str(), (bin + L";" + std::wstring(saved, length)).c_str()));
  const dos::CommandResult found = runLine("pkzip -z TOOLBOX");
  EXPECT_TRUE(found.succeeded());
  EXPECT_EQ(found.output, "ran the archiver -z TOOLBOX\r\n");
  // "." on PATH leads from the current directory: it is passed over.
  ASSERT_TRUE(
      ::SetEnvironmentVariableW(path.c_str(), (L".;" + std::wstring(saved, length)).c_str()));
  // The current directory is still AREA, so following "." would reach the upload. The expected
  // NotFound also relies on the saved PATH having no pkzip.
  const dos::CommandResult notFound = runLine("pkzip -z TOOLBOX");
  EXPECT_EQ(notFound.outcome, dos::CommandResult::Outcome::NotFound);
  EXPECT_EQ(notFound.output, "");
  ::SetEnvironmentVariableW(path.c_str(), std::wstring(saved, length).c_str());
}

TEST_F(CommandProcessor, ACommandPastItsTimeLimitIsStoppedWithWhatItStarted) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"COMSPEC", wide(systemCmd()).c_str()));
  dos::CommandCall call;
  call.line = "cmd /c ping -n 60 127.0.0.1";
  call.timeLimit = std::chrono::milliseconds(500);
  const auto began = std::chrono::steady_clock::now();
  const dos::CommandResult result = dos::runCommand(call);
  EXPECT_EQ(result.outcome, dos::CommandResult::Outcome::TimedOut);
  // Sixty pings take about a minute, so 20 seconds leaves ample slack over the 500 ms limit and
  // still shows that the call did not wait for ping to finish.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
}

TEST_F(CommandProcessor, FailsWhenTheProcessorCannotBeStarted) {
  // In turn the variable is deleted, set to an empty value, and set to a file that does not exist.
  // TearDown() puts the saved value back.
  const wchar_t* const comspecs[] = {nullptr, L"", L"C:\\no\\such\\command.com"};
  for (const wchar_t* comspec : comspecs) {
    ::SetEnvironmentVariableW(L"COMSPEC", comspec);
    const dos::CommandResult result = runLine("cmd /c echo x");
    EXPECT_EQ(result.outcome, dos::CommandResult::Outcome::NotStarted);
    EXPECT_FALSE(result.started());
  }
}

TEST_F(CommandProcessor, QuotedWordsReachTheProgramUnchanged) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"COMSPEC", wide(systemCmd()).c_str()));
  for (const std::string name :
       {"PLAIN.ZIP", "A B.ZIP", "X&Y.ZIP", "P(1).ZIP", "C^D.ZIP", "E;F,G=H.ZIP", "I'J.ZIP"}) {
    // The contents are the target's own name, so reading them back under that name shows that copy
    // received the word whole. The line passes through two command processors, the one in COMSPEC
    // and the cmd it starts, and the quoting has to survive both.
    writeBytes("SOURCE", name);
    const std::optional<std::string> quoted = dos::quoteForCommandLine(name);
    ASSERT_TRUE(quoted.has_value()) << name;
    EXPECT_TRUE(runLine("cmd /c copy SOURCE " + *quoted).succeeded()) << name;
    EXPECT_EQ(readBytes(name), name) << name;
    EXPECT_TRUE(dos::removeIfSame(dos::Exact(name), dos::identityOf(dos::Exact(name)).value()))
        << name;
  }
}

TEST_F(CommandProcessor, QuotesOnlyWhereCmdWouldInterpret) {
  struct Case {
    const char* word;
    const char* quoted;
  } const cases[] = {
      {"TOOLBOX", "TOOLBOX"}, {"tool_box.v2", "tool_box.v2"},
      {"A-B", "A-B"},         {"A B", "\"A B\""},
      {"X&Y", "\"X&Y\""},     {"A>B", "\"A>B\""},
      {"A|B", "\"A|B\""},     {"A^B", "\"A^B\""},
      {"P(1)", "\"P(1)\""},   {"E;F", "\"E;F\""},
      {"A=B", "\"A=B\""},     {"DIR\\", "\"DIR\\\\\""},
      {"caf\x82", "caf\x82"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dos::quoteForCommandLine(c.word), std::optional<std::string>(c.quoted)) << c.word;
}

TEST_F(CommandProcessor, RefusesWordsThatCannotBePassedSafely) {
  // Quotes do not help with these: cmd.exe expands % inside them too, and ! when delayed expansion
  // is on, while a quote in the word would end the quoting early. Even a lone % is refused, and so
  // are control characters.
  for (const std::string word : {"100%", "%PATH%", "WOW!", "A\"B", "A\tB", "A\nB", "A\x7f"})
    EXPECT_EQ(dos::quoteForCommandLine(word), std::nullopt) << word;
  // What an archiver would misread (a leading switch character, a wildcard)
  // is refused by the archive kinds; cmd.exe passes it on.
  for (const std::string word : {"-z", "@LIST", "/X", "[XY]", "A[B", "*", "A?B"})
    EXPECT_TRUE(dos::quoteForCommandLine(word).has_value()) << word;
}

}  // namespace
