// Names on a POSIX host in particular: host paths found under other letter
// case, names that differ in case apart, and no drive letters.
#include "util/dos_host.h"
#include "util/files.h"
#include "util/names.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "util/scratch_posix_test.h"

namespace fs = std::filesystem;

namespace {

using scratch_test::PosixScratch;
using scratch_test::readBytes;
using scratch_test::writeBytes;

using HostPaths = PosixScratch;

TEST_F(HostPaths, BackslashesBecomeSlashesAndNamesTakeTheStoredCase) {
  fs::create_directories("Sub/Deeper");
  writeBytes("Sub/Deeper/List.Txt", "");
  EXPECT_TRUE(dos::isPathSeparator('/'));
  EXPECT_TRUE(dos::isPathSeparator('\\'));
  EXPECT_FALSE(dos::isPathSeparator(':'));
  EXPECT_EQ(dos::pathSeparator(), '/');

  struct Case {
    const char* dosPath;
    std::string host;
  } const cases[] = {
      {"SUB\\DEEPER\\LIST.TXT", "Sub/Deeper/List.Txt"},
      {"sub/deeper/new.txt", "Sub/Deeper/new.txt"},
      {"sub\\missing\\x.txt", "Sub/missing/x.txt"},
      {"..\\x", "../x"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dos::hostPath(c.dosPath), c.host) << c.dosPath;
  const std::string absolute = scratchDir().string() + "\\SUB\\deeper";
  EXPECT_EQ(dos::hostPath(absolute), scratchDir().string() + "/Sub/Deeper");
}

TEST_F(HostPaths, TheExactNameWinsOverOtherCase) {
  writeBytes("Foo", "mixed");
  writeBytes("FOO", "upper");
  EXPECT_EQ(dos::hostPath("Foo"), "Foo");
  EXPECT_EQ(dos::hostPath("FOO"), "FOO");
  // Without an exact match the choice does not depend on directory order.
  EXPECT_EQ(dos::hostPath("foo"), "FOO");
  EXPECT_TRUE(dos::removeIfSame(dos::Exact("Foo"), dos::identityOf(dos::Exact("Foo")).value()));
  EXPECT_EQ(readBytes("FOO"), "upper");
}

// Listings of directories that have not changed for a while are kept; a
// change to the directory must make them be read again.
TEST_F(HostPaths, AKeptListingFollowsChangesToTheDirectory) {
  writeBytes("Other", "");
  const auto settled = fs::file_time_type::clock::now() - std::chrono::minutes(10);
  fs::last_write_time(".", settled);
  EXPECT_EQ(dos::hostPath("other"), "Other");
  EXPECT_EQ(dos::hostPath("comment"), "comment");

  writeBytes("COMMENT", "");
  EXPECT_EQ(dos::hostPath("comment"), "COMMENT");
  fs::last_write_time(".", settled - std::chrono::minutes(1));
  EXPECT_EQ(dos::hostPath("comment"), "COMMENT");
  ASSERT_TRUE(
      dos::removeIfSame(dos::Exact("COMMENT"), dos::identityOf(dos::Exact("COMMENT")).value()));
  EXPECT_FALSE(fs::exists("COMMENT"));
  EXPECT_EQ(dos::hostPath("comment"), "comment");
}

// A listing is kept only where the directory's time proves it current: a
// directory changed just now may change again within the clock's step and
// keep its time, and another directory may carry the very same time.
TEST_F(HostPaths, AKeptListingIsNeverTakenForAnotherStateOrDirectory) {
  writeBytes("Other", "");
  const auto justNow = fs::last_write_time(".");
  EXPECT_EQ(dos::hostPath("other"), "Other");
  writeBytes("COMMENT", "");
  fs::last_write_time(".", justNow);
  EXPECT_EQ(dos::hostPath("comment"), "COMMENT");

  fs::create_directories("one");
  fs::create_directories("two");
  writeBytes("one/Alpha", "");
  writeBytes("two/Beta", "");
  const auto settled = fs::file_time_type::clock::now() - std::chrono::minutes(10);
  fs::last_write_time("one", settled);
  fs::last_write_time("two", settled);
  EXPECT_EQ(dos::hostPath("one/alpha"), "one/Alpha");
  EXPECT_EQ(dos::hostPath("two/beta"), "two/Beta");
}

TEST_F(HostPaths, ExistenceAsNamedKeepsLetterCaseApart) {
  writeBytes("Pair.zip", "x");
  fs::create_directory("DIR.ZIP");
  EXPECT_EQ(dos::entryKind("PAIR.ZIP"), dos::EntryKind::Regular);
  EXPECT_EQ(dos::entryKind(dos::Exact("PAIR.ZIP")), dos::EntryKind::Missing);
  EXPECT_EQ(dos::entryKind(dos::Exact("Pair.zip")), dos::EntryKind::Regular);
  EXPECT_EQ(dos::entryKind(dos::Exact("DIR.ZIP")), dos::EntryKind::Directory);
  EXPECT_EQ(dos::entryKind(dos::Exact("missing")), dos::EntryKind::Missing);
}

using CaseSensitiveSearch = PosixScratch;

// Here names that differ only in letter case are two files, and both are
// found, in byte order (not in the order of names folded to one case); a
// name starting with a dot is hidden, as the host's own tools treat it.
TEST_F(CaseSensitiveSearch, FindsNamesThatDifferInCaseInByteOrderAndLeavesOutDotNames) {
  for (const char* name : {"a.zip", "README", "A.ZIP", ".hide.zip"})
    writeBytes(name, "x");
  EXPECT_EQ(dos::findFiles("*.*"), (std::vector<std::string>{"A.ZIP", "README", "a.zip"}));
  EXPECT_EQ(dos::findFiles("*.ZIP"), (std::vector<std::string>{"A.ZIP", "a.zip"}));
}

using OtherCase = PosixScratch;

// Every entry whatever it is, but not the name itself nor a longer or
// shorter one.
TEST_F(OtherCase, NamesAreEveryEntryOfTheNameInOtherCaseInByteOrder) {
  for (const char* name :
       {"descript.ion", "Descript.Ion", "DESCRIPT.ION", "descript.io", "xdescript.ion"})
    writeBytes(name, "x");
  fs::create_directory("DESCRIPT.ioN");
  fs::create_symlink("missing", "DeScRiPt.IoN");
  EXPECT_EQ(
      dos::namesInOtherCase("descript.ion"),
      (std::vector<std::string>{"DESCRIPT.ION", "DESCRIPT.ioN", "DeScRiPt.IoN", "Descript.Ion"}));
  EXPECT_EQ(
      dos::namesInOtherCase("DESCRIPT.ION"),
      (std::vector<std::string>{"DESCRIPT.ioN", "DeScRiPt.IoN", "Descript.Ion", "descript.ion"}));
  EXPECT_TRUE(dos::namesInOtherCase("none").empty());
}

// A file is the directory's own when it belongs to the user of the run or
// to the directory's owner.
TEST_F(OtherCase, OwnersOfTheDirectorysOwnFiles) {
  writeBytes("mine", "x");
  EXPECT_TRUE(dos::ownedByRunnerOrDirectoryOwner(dos::Exact("mine")));
  EXPECT_FALSE(dos::ownedByRunnerOrDirectoryOwner(dos::Exact("missing")));
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can give files away";
  const uid_t nobody = 65534;
  writeBytes("theirs", "x");
  ASSERT_EQ(::chown("theirs", nobody, -1), 0);
  EXPECT_FALSE(dos::ownedByRunnerOrDirectoryOwner(dos::Exact("theirs")));
  ASSERT_EQ(::chown(".", nobody, -1), 0);
  EXPECT_TRUE(dos::ownedByRunnerOrDirectoryOwner(dos::Exact("theirs")));
  EXPECT_TRUE(dos::ownedByRunnerOrDirectoryOwner(dos::Exact("mine")));
  ASSERT_EQ(::chown(".", ::geteuid(), -1), 0);
}

using CurrentDirectory = PosixScratch;

TEST_F(CurrentDirectory, IsTheHostPathAndHasNoDrives) {
  fs::create_directories("Bbs/Dl");
  const std::string here = dos::getCwd();
  EXPECT_EQ(here, fs::current_path().string());
  EXPECT_TRUE(dos::changeDir("bbs\\DL"));
  EXPECT_EQ(dos::getCwd(), here + "/Bbs/Dl");
  EXPECT_TRUE(dos::changeDir(".."));
  EXPECT_EQ(dos::getCwd(), here + "/Bbs");

  for (const char* path : {"C:\\", "c:", "c:bbs", "J:\\DL", "", "missing"}) {
    EXPECT_FALSE(dos::changeDir(path)) << path;
    EXPECT_EQ(dos::getCwd(), here + "/Bbs") << path;
  }
  EXPECT_FALSE(dos::setDrive(0));
  EXPECT_FALSE(dos::setDrive(2));
}

TEST_F(CurrentDirectory, AbsolutePathsStartFromItAndNamesKeepTheirCase) {
  const std::string here = dos::getCwd();
  EXPECT_EQ(dos::absolutePath("FILES.LST"), here + "/FILES.LST");
  EXPECT_EQ(dos::absolutePath("dl\\Files.Lst"), here + "/dl/Files.Lst");
  EXPECT_EQ(dos::absolutePath("../list"), here + "/../list");
  EXPECT_EQ(dos::absolutePath("/srv/bbs/list"), "/srv/bbs/list");
  EXPECT_EQ(dos::absolutePath(""), "");
  EXPECT_FALSE(dos::namesIgnoreCase());
}

// Only a separator and NUL keep a name from a POSIX file.
TEST(NamesOfFiles, APosixNameIsAnyBytesButASeparatorOrNul) {
  const std::vector<std::string> names = {"A.ZIP",
                                          "what?.zip",
                                          "a*b",
                                          "Note:",
                                          "e.g.",
                                          "tab\tname",
                                          "\x01"
                                          "ctl",
                                          std::string(255, 'x')};
  for (const std::string& name : names)
    EXPECT_TRUE(dos::couldNameAFile(name)) << name;
  const std::vector<std::string> refused = {
      "", ".", "..", "a/b.zip", std::string("nul\0.zip", 8), std::string(256, 'x')};
  for (const std::string& name : refused)
    EXPECT_FALSE(dos::couldNameAFile(name)) << name;
}

}  // namespace
