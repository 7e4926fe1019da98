// What the DOS services do on a POSIX host in particular: host paths, no
// drive letters, attributes in user.DOSATTRIB, and /bin/sh as the command
// processor.
#include "util/dos_host.h"
#include "util/files.h"
#include "util/names.h"
#include "util/process.h"
#include "util/text_stream.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "util/process_state_test.h"
#include "util/scratch_dir_test.h"

namespace fs = std::filesystem;

namespace {

using scratch_test::readBytes;
using scratch_test::writeBytes;

// A scratch directory, with COMSPEC as it was before the test.
class PosixScratch : public scratch_test::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    const char* comspec = std::getenv("COMSPEC");
    savedComspec_ = comspec ? std::optional<std::string>(comspec) : std::nullopt;
  }
  void TearDown() override {
    if (savedComspec_)
      ::setenv("COMSPEC", savedComspec_->c_str(), 1);
    else
      ::unsetenv("COMSPEC");
    ScratchDirTest::TearDown();
  }

  static bool shell(const std::string& line) { return std::system(line.c_str()) == 0; }

  std::optional<std::string> savedComspec_;
};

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

using PosixTextStreams = PosixScratch;

// A regular file that takes no more bytes (the file size limit of the
// process; a device such as /dev/full is never opened to be written).
TEST_F(PosixTextStreams, CloseReportsAWriteThatDidNotReachTheFile) {
  struct rlimit before;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  dos::TextFile out = dos::openText("full", dos::OpenMode::Write);
  ASSERT_NE(out, nullptr);
  struct rlimit limit = before;
  limit.rlim_cur = 2;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  dos::writeLine(*out, "lost");
  EXPECT_FALSE(dos::closeText(out));
  EXPECT_EQ(out, nullptr);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
}

// The check that a run may make files in a directory makes none that stays,
// and says why it may not.
TEST_F(PosixTextStreams, TheCheckForNewFilesLeavesTheDirectoryAsItWas) {
  std::filesystem::create_directory("area");
  EXPECT_TRUE(dos::canMakeFilesIn("area", true));
  EXPECT_TRUE(std::filesystem::is_empty("area"));
  const Status missing = dos::canMakeFilesIn("missing", true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.reason(), std::strerror(ENOENT));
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

TEST_F(HostPaths, ExistenceAsNamedKeepsLetterCaseApart) {
  writeBytes("Pair.zip", "x");
  fs::create_directory("DIR.ZIP");
  EXPECT_EQ(dos::entryKind("PAIR.ZIP"), dos::EntryKind::Regular);
  EXPECT_EQ(dos::entryKind(dos::Exact("PAIR.ZIP")), dos::EntryKind::Missing);
  EXPECT_EQ(dos::entryKind(dos::Exact("Pair.zip")), dos::EntryKind::Regular);
  EXPECT_EQ(dos::entryKind(dos::Exact("DIR.ZIP")), dos::EntryKind::Directory);
  EXPECT_EQ(dos::entryKind(dos::Exact("missing")), dos::EntryKind::Missing);
}

using DosAttributes = PosixScratch;

// The attribute is kept where Samba and Wine look for it: the text "0x2".
TEST_F(DosAttributes, AreKeptInTheExtendedAttributeAsText) {
  writeBytes("descript.ion", "x");
  if (!shell("command -v getfattr >/dev/null && command -v setfattr >/dev/null"))
    GTEST_SKIP() << "getfattr and setfattr (package attr) are needed";
  if (!shell("setfattr -n user.probe -v 1 descript.ion 2>/dev/null"))
    GTEST_SKIP() << "this file system refuses user extended attributes";

  EXPECT_EQ(dos::getAttributes(dos::Exact("descript.ion")), 0u);
  ASSERT_TRUE(dos::setAttributes(dos::Exact("descript.ion"), dos::attrHidden));
  ASSERT_TRUE(shell("getfattr --only-values -n user.DOSATTRIB descript.ion >raw"));
  EXPECT_EQ(readBytes("raw"), "0x2");
  EXPECT_EQ(dos::getAttributes(dos::Exact("descript.ion")), dos::attrHidden);

  struct Case {
    const char* value;  // as setfattr takes it
    unsigned attributes;
  } const cases[] = {
      {"'\"0x22\"'", 0x22},
      {"0x3078323100", 0x21},  // "0x21" and a NUL, as Samba writes it
      {"0x0000050005000000110000000200000092e728806e93dd01", 0x02},  // Samba's binary record
      {"'\"0XA\"'", 0x0A},
      {"'\"22\"'", 0},
      {"'\"0x\"'", 0},
      {"'\"0x2g\"'", 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(shell(std::string("setfattr -n user.DOSATTRIB -v ") + c.value + " descript.ion"));
    EXPECT_EQ(dos::getAttributes(dos::Exact("descript.ion")), c.attributes) << c.value;
  }
}

TEST_F(DosAttributes, AMissingFileHasNone) {
  EXPECT_EQ(dos::getAttributes(dos::Exact("missing")), 0u);
  EXPECT_FALSE(dos::setAttributes(dos::Exact("missing"), dos::attrHidden));
}

using CommandProcessor = PosixScratch;

// The line run by the command processor, its output gathered.
dos::CommandResult runLine(const std::string& line, std::optional<std::string> input = {},
                           bool errorsApart = false) {
  dos::CommandCall call;
  call.line = line;
  call.input = std::move(input);
  call.errorsApart = errorsApart;
  return dos::runCommand(call);
}

TEST_F(CommandProcessor, RunsTheLineThroughComspecAndReportsHowItEnded) {
  using Outcome = dos::CommandResult::Outcome;
  struct Case {
    const char* line;
    Outcome outcome;
    int status;
    const char* output;
  } const cases[] = {
      {"echo made", Outcome::Exited, 0, "made\n"},
      {"echo made; exit 3", Outcome::Exited, 3, "made\n"},
      {"exit 255", Outcome::Exited, 255, ""},
      {"no-such-archiver-here -z x 2>/dev/null", Outcome::Exited, 127, ""},
      {"kill -TERM $$", Outcome::Killed, SIGTERM, ""},
      {"kill -KILL $$", Outcome::Killed, SIGKILL, ""},
  };
  ::setenv("COMSPEC", "/bin/sh", 1);
  for (const Case& c : cases) {
    const dos::CommandResult result = runLine(c.line);
    EXPECT_EQ(result.outcome, c.outcome) << c.line;
    EXPECT_EQ(result.status, c.status) << c.line;
    EXPECT_EQ(result.output, c.output) << c.line;
    EXPECT_TRUE(result.started()) << c.line;
    EXPECT_EQ(result.succeeded(), c.outcome == Outcome::Exited && c.status == 0) << c.line;
  }
  const std::string longWord(500, 'x');
  EXPECT_EQ(runLine("printf %s " + longWord).output, longWord);
  // Nothing is made in the current directory for the command's streams.
  EXPECT_TRUE(namesInDir().empty());
}

// The program feeds and gathers the streams that a DOS line would have
// redirected to files: the input bytes exactly, the output and the errors
// together in the order written, or apart.
TEST_F(CommandProcessor, TheProgramFeedsTheInputAndGathersTheOutputItself) {
  ::setenv("COMSPEC", "/bin/sh", 1);
  const std::string bytes = std::string("\r\nA.ZIP  1  01-01-91  x\r\n\0\x1a\xff", 28) +
                            std::string(300000, 'y');  // more than a pipe holds
  const dos::CommandResult fed = runLine("cat", bytes);
  EXPECT_TRUE(fed.succeeded());
  EXPECT_EQ(fed.output, bytes);
  EXPECT_EQ(runLine("cat; echo \"end:$?\"").output, "end:0\n");  // no input: empty
  const dos::CommandResult together = runLine("echo one; echo two >&2; echo three");
  EXPECT_EQ(together.output, "one\ntwo\nthree\n");
  EXPECT_EQ(together.errors, "");
  const dos::CommandResult apart = runLine("echo one; echo two >&2; echo three", {}, true);
  EXPECT_EQ(apart.output, "one\nthree\n");
  EXPECT_EQ(apart.errors, "two\n");
  EXPECT_TRUE(namesInDir().empty());
}

TEST_F(CommandProcessor, ACommandWritingMoreThanTheLimitIsStopped) {
  ::setenv("COMSPEC", "/bin/sh", 1);
  for (const bool apart : {false, true}) {
    dos::CommandCall call;
    call.line = apart ? "yes >&2" : "yes";
    call.errorsApart = apart;
    call.outputLimit = 70000;
    const dos::CommandResult result = dos::runCommand(call);
    EXPECT_EQ(result.outcome, dos::CommandResult::Outcome::TooMuchOutput) << call.line;
    EXPECT_EQ((apart ? result.errors : result.output).size(), 70000u) << call.line;
  }
}

// A command that runs past its limit is stopped with its process group:
// what it started in the background goes with it.
TEST_F(CommandProcessor, ACommandPastItsTimeLimitIsStoppedWithWhatItStarted) {
  ::setenv("COMSPEC", "/bin/sh", 1);
  for (const char* line : {"sh -c 'echo $$ >started; exec sleep 30' & wait",
                           "exec >&- 2>&-; sh -c 'echo $$ >started; exec sleep 30'"}) {
    fs::remove("started");
    dos::CommandCall call;
    call.line = line;
    call.timeLimit = std::chrono::milliseconds(300);
    const auto began = std::chrono::steady_clock::now();
    const dos::CommandResult result = dos::runCommand(call);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10)) << line;
    EXPECT_EQ(result.outcome, dos::CommandResult::Outcome::TimedOut) << line;
    const pid_t started = std::atoi(readBytes("started").c_str());
    ASSERT_GT(started, 0) << line;
    EXPECT_FALSE(process_test::stillRuns(started)) << line << ": what it started still runs";
  }
}

TEST_F(CommandProcessor, FailsWhenTheProcessorCannotBeStarted) {
  writeBytes("not-a-program", "");
  const std::string comspecs[] = {
      (scratchDir() / "no-such-shell").string(),
      (scratchDir() / "not-a-program").string(),
  };
  for (const std::string& comspec : comspecs) {
    ::setenv("COMSPEC", comspec.c_str(), 1);
    const dos::CommandResult result = runLine("echo x >out");
    EXPECT_EQ(result.outcome, dos::CommandResult::Outcome::NotStarted) << comspec;
    EXPECT_FALSE(result.started());
    EXPECT_FALSE(result.succeeded());
  }
  EXPECT_FALSE(fs::exists("out"));
}

// Without COMSPEC the lines go to /bin/sh, so that nothing needs setting up
// for the archivers on PATH.
TEST_F(CommandProcessor, WithoutComspecTheLineGoesToBinSh) {
  for (const std::optional<std::string>& comspec :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    if (comspec)
      ::setenv("COMSPEC", comspec->c_str(), 1);
    else
      ::unsetenv("COMSPEC");
    const dos::CommandResult result = runLine("echo x");
    EXPECT_TRUE(result.succeeded()) << comspec.value_or("unset");
    EXPECT_EQ(result.output, "x\n") << comspec.value_or("unset");
  }
}

TEST_F(CommandProcessor, QuotedWordsReachTheCommandUnchanged) {
  struct Case {
    std::string word;
    bool plain;
  } const cases[] = {
      {"TOOLBOX", true},      {"a.b_c+d,e=f@g%h/i:j", true},
      {"caf\x82", true},      {"two words", false},
      {"it's", false},        {"''", false},
      {"$HOME", false},       {"`id`", false},
      {"a;b|c&d", false},     {"<in>out", false},
      {"back\\slash", false}, {"new\nline", false},
      {"x-y", false},
  };
  ::setenv("COMSPEC", "/bin/sh", 1);
  for (const Case& c : cases) {
    const std::optional<std::string> quoted = dos::quoteForCommandLine(c.word);
    ASSERT_TRUE(quoted) << c.word;
    EXPECT_EQ(*quoted == c.word, c.plain) << c.word;
    const dos::CommandResult result = runLine("printf %s " + *quoted);
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.output, c.word) << *quoted;
  }
  EXPECT_EQ(dos::quoteForCommandLine("it's"), "'it'\\''s'");
  EXPECT_TRUE(namesInDir().empty());
}

TEST_F(CommandProcessor, RefusesOnlyWhatNoQuotingCarries) {
  // What an archiver would misread (a leading '-', a wildcard) is refused by
  // the archive kinds, not by the shell: the shell passes it on unchanged.
  ::setenv("COMSPEC", "/bin/sh", 1);
  for (const std::string& word :
       {std::string("-z"), std::string("-"), std::string(), std::string("*"), std::string("*.zip"),
        std::string("a?c"), std::string("[xy]"), std::string("x[")}) {
    const std::optional<std::string> quoted = dos::quoteForCommandLine(word);
    ASSERT_TRUE(quoted) << word;
    const dos::CommandResult result = runLine("printf %s " + *quoted);
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(result.output, word) << *quoted;
  }
  EXPECT_EQ(dos::quoteForCommandLine(std::string("a\0b", 3)), std::nullopt);
}

TEST_F(CommandProcessor, EnvironmentValuesAreReadAsTheyAre) {
  ::setenv("LABELIST_TEST_VALUE", " 10:20:30 ", 1);
  EXPECT_EQ(dos::getEnv("LABELIST_TEST_VALUE"), " 10:20:30 ");
  ::unsetenv("LABELIST_TEST_VALUE");
  EXPECT_EQ(dos::getEnv("LABELIST_TEST_VALUE"), std::nullopt);
}

}  // namespace
