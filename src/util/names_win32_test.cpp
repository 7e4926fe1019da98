// Names on a Windows host in particular: drive letters with a directory per
// drive, and names in the OEM code page.
//
// The drive tests need a second drive letter for a scratch folder: the one
// named by LABELIST_TEST_DRIVE (tests/win maps it through Wine's dosdevices),
// else a free letter that the test maps itself.
#include "util/dirs.h"
#include "util/files.h"
#include "util/names.h"
#include "util/text_stream.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "util/scratch_win32_test.h"

namespace fs = std::filesystem;

namespace {

using namespace scratch_test;

// ---------------------------------------------------------------------------
// Drives

// A drive letter that names a scratch folder for the test's lifetime.
class ScratchDrive {
 public:
  explicit ScratchDrive(const fs::path& folder) {
    if (const char* given = std::getenv("LABELIST_TEST_DRIVE"); given && *given) {
      letter_ = static_cast<char>(std::toupper(static_cast<unsigned char>(given[0])));
      return;
    }
    const DWORD used = ::GetLogicalDrives();
    for (char letter = 'Z'; letter >= 'H'; --letter) {
      if ((used & (1u << (letter - 'A'))) == 0) {
        const std::wstring device = {static_cast<wchar_t>(letter), L':'};
        if (::DefineDosDeviceW(0, device.c_str(), folder.c_str())) {
          letter_ = letter;
          mapped_ = true;
        }
        return;
      }
    }
  }
  ~ScratchDrive() {
    if (mapped_) {
      const std::wstring device = {static_cast<wchar_t>(letter_), L':'};
      ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, device.c_str(), nullptr);
    }
  }
  ScratchDrive(const ScratchDrive&) = delete;
  ScratchDrive& operator=(const ScratchDrive&) = delete;

  bool usable() const { return letter_ != 0; }
  int number() const { return letter_ - 'A'; }
  std::string path(const std::string& rest) const { return std::string(1, letter_) + ":" + rest; }

 private:
  char letter_ = 0;
  bool mapped_ = false;
};

class Drives : public WindowsScratch {
 protected:
  void SetUp() override {
    WindowsScratch::SetUp();
    drive_ = std::make_unique<ScratchDrive>(scratchDir());
    if (!drive_->usable())
      GTEST_SKIP() << "no drive letter for a scratch folder";
    // The drive's root may be some other scratch folder: work below it.
    area_ = "\\LBLT" + std::to_string(::GetCurrentProcessId());
    ASSERT_TRUE(::CreateDirectoryW(wide(drive_->path(area_)).c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(wide(drive_->path(area_ + "\\DL")).c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(wide(drive_->path(area_ + "\\DL\\SUB")).c_str(), nullptr));
  }
  void TearDown() override {
    goHome();
    if (drive_ && drive_->usable() && !area_.empty())
      fs::remove_all(fs::path(drive_->path(area_)));
    drive_.reset();
    WindowsScratch::TearDown();
  }

  std::unique_ptr<ScratchDrive> drive_;
  std::string area_;
};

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
  ASSERT_TRUE(dos::setDrive(drive_->number()));
  EXPECT_EQ(dos::getCwd(), dl);
}

TEST_F(Drives, AbsolutePathsFollowTheDirectoryOfEachDrive) {
  const std::string here = dos::getCwd();
  const std::string dl = drive_->path(area_ + "\\DL");
  ASSERT_TRUE(dos::changeDir(dl));
  EXPECT_EQ(dos::absolutePath("FILES.LST"), here + "\\FILES.LST");
  EXPECT_EQ(dos::absolutePath(drive_->path("Files.Lst")), dl + "\\Files.Lst");
  EXPECT_EQ(dos::absolutePath(drive_->path("\\BBS\\LIST")), drive_->path("\\BBS\\LIST"));
  EXPECT_TRUE(dos::namesIgnoreCase());
}

TEST_F(Drives, RelativeNamesOpenInTheCurrentDirectoryOfTheCurrentDrive) {
  ASSERT_TRUE(dos::setDrive(drive_->number()));
  ASSERT_TRUE(dos::changeDir(area_ + "\\DL"));
  dos::TextFile out = dos::openText("new.txt", dos::OpenMode::Write);
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(dos::writeLine(*out, "x"));
  ASSERT_TRUE(dos::closeText(out));
  EXPECT_EQ(readBytes(drive_->path(area_ + "\\DL\\NEW.TXT")), "x\r\n");
}

TEST_F(Drives, AFailedChangeKeepsTheDirectory) {
  ASSERT_TRUE(dos::setDrive(drive_->number()));
  ASSERT_TRUE(dos::changeDir(area_ + "\\DL"));
  const std::string dl = dos::getCwd();
  writeBytes(drive_->path(area_ + "\\DL\\FILE.ZIP"), "x");
  EXPECT_FALSE(dos::changeDir(""));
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
  for (int drive = 25; drive >= 0 && missing < 0; --drive) {
    if ((used & (1u << drive)) == 0)
      missing = drive;
  }
  ASSERT_GE(missing, 0);
  EXPECT_FALSE(dos::setDrive(missing));
  EXPECT_FALSE(dos::setDrive(26));
  EXPECT_FALSE(dos::setDrive(-1));
  EXPECT_EQ(dos::getCwd(), here);
}

TEST_F(Drives, ChangeDriveDirEntersRootsAndDirectoriesAndReturns) {
  const std::string here = dos::getCwd();
  const std::string dl = drive_->path(area_ + "\\DL");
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
  for (const Case& c : cases) {
    EXPECT_TRUE(changeDriveDir(c.path)) << c.path;
    EXPECT_EQ(dos::getCwd(), c.cwd) << c.path;
  }
  // The other drive's directory stays where the run left it.
  ASSERT_TRUE(dos::setDrive(drive_->number()));
  EXPECT_EQ(dos::getCwd(), drive_->path(area_));
}

TEST_F(Drives, SplittingAMaskOnTheDriveKeepsTheDosForms) {
  std::string dir, wildcard;
  splitDirMask(drive_->path("\\DL\\*.ZIP"), dir, wildcard, false);
  EXPECT_EQ(dir, drive_->path("\\DL"));
  EXPECT_EQ(wildcard, "*.ZIP");
  splitDirMask(drive_->path("\\DL"), dir, wildcard, false);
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
  const std::string name = "M\x81LL.ZIP";
  EXPECT_EQ(dos::findFiles("*.ZIP"), std::vector<std::string>{name});
  EXPECT_EQ(dos::entryKind(dos::Exact(name)), dos::EntryKind::Regular);
  EXPECT_TRUE(dos::getFileTime(name));
  EXPECT_TRUE(dos::setAttributes(dos::Exact(name), dos::attrHidden));
  EXPECT_EQ(attributesBesidesArchive(name), dos::attrHidden);
  EXPECT_TRUE(dos::setAttributes(dos::Exact(name), 0));
  EXPECT_TRUE(dos::removeIfSame(dos::Exact(name), dos::identityOf(dos::Exact(name)).value()));
  EXPECT_FALSE(fs::exists(L"M\u00fcLL.ZIP"));

  ASSERT_TRUE(::SetEnvironmentVariableW(L"LABELIST_TEST_VALUE", L"gr\u00fcn"));
  EXPECT_EQ(dos::getEnv("LABELIST_TEST_VALUE"), "gr\x81n");
  ::SetEnvironmentVariableW(L"LABELIST_TEST_VALUE", nullptr);
  EXPECT_EQ(dos::getEnv("LABELIST_TEST_VALUE"), std::nullopt);
}

TEST_F(OemNames, EveryNameFoundCanBeOpened) {
  // A name the code page cannot spell is given by its short name, or not at
  // all; never as a spelling that names no file.
  for (const wchar_t* name : {L"\u4e2d\u6587.ZIP", L"PLAIN.ZIP", L"a long name.zip"})
    ASSERT_TRUE(::CloseHandle(::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr)));
  const std::vector<std::string> found = dos::findFiles("*.ZIP");
  EXPECT_GE(found.size(), 2u);
  for (const std::string& name : found)
    EXPECT_TRUE(dos::getFileTime(name)) << name;
}

// Windows keeps control bytes and * ? " < > | : \ / out of a name, and a
// blank or a dot from its end.
TEST(NamesOfFiles, AWindowsNameHoldsNoneOfTheBytesItKeepsOut) {
  const std::vector<std::string> names = {"A.ZIP", "e.g", "a b.zip", std::string(255, 'x')};
  for (const std::string& name : names)
    EXPECT_TRUE(dos::couldNameAFile(name)) << name;
  const std::vector<std::string> refused = {
      "",      ".",         "..",   "what?.zip", "a*b",
      "Note:", "a/b",       "a\\b", "\"q\"",     "<a>",
      "a|b",   "tab\tname", "e.g.", "blank ",    std::string(256, 'x')};
  for (const std::string& name : refused)
    EXPECT_FALSE(dos::couldNameAFile(name)) << name;
}

}  // namespace
