// The services for a hostile file area on a POSIX host: names that hold a
// '\' or differ only in letter case, symlinks and FIFOs planted in the area,
// the lock seen from another process, and the stop signals.
#include "util/files.h"
#include "util/names.h"
#include "util/process.h"
#include "util/session.h"
#include "util/text_stream.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "util/append_target.h"
#include "util/dos_host.h"
#include "util/held_folder.h"
#include "util/replace.h"
#include "util/scratch_dir_test.h"

namespace fs = std::filesystem;

namespace {

using namespace scratch_test;

using dos::EntryKind;
using dos::Exact;

// The scratch directory with a symlink "link" to a file outside the names
// under test ("target"), a dangling symlink "dangling" and a FIFO "fifo".
class PlantedArea : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    writeBytes("target", "target bytes");
    fs::create_symlink("target", "link");
    fs::create_symlink("nowhere", "dangling");
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  }

  void expectTargetUntouched() {
    EXPECT_EQ(readBytes(file("target")), "target bytes");
    EXPECT_FALSE(fs::exists(file("nowhere")));
  }
};

TEST_F(PlantedArea, ExactNamesSeeLinksAndFifosAsTheyAre) {
  for (const char* name : {"link", "dangling", "fifo"})
    EXPECT_EQ(dos::entryKind(Exact(name)), EntryKind::Other) << name;
  // A path as typed is followed to what it names.
  EXPECT_EQ(dos::entryKind(std::string("link")), EntryKind::Regular);
  EXPECT_EQ(dos::entryKind(std::string("dangling")), EntryKind::Missing);
  EXPECT_EQ(dos::entryKind(std::string("fifo")), EntryKind::Other);
  EXPECT_EQ(dos::entryKind(std::string("/dev/zero")), EntryKind::Other);
}

TEST_F(PlantedArea, NothingIsCreatedOrWrittenThroughALink) {
  for (const char* name : {"link", "dangling", "fifo"}) {
    EXPECT_FALSE(dos::makeOwnFile(Exact(name), "planted")) << name;
    EXPECT_EQ(dos::openExactFile(name, dos::OpenMode::Write), nullptr) << name;
    EXPECT_FALSE(dos::openText(Exact(name), dos::OpenMode::Append)) << name;
  }
  const Result<dos::TextFile> linked =
      dos::tryOpenAppendTarget("link", dos::OpenMode::Append, false);
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.reason(), "it is a symbolic link, which the run never writes through");
  expectTargetUntouched();
  EXPECT_EQ(dos::entryKind(Exact("dangling")), EntryKind::Other);
}

TEST_F(PlantedArea, NothingIsReadThroughALinkNorWaitedForOnAFifo) {
  for (const char* name : {"link", "dangling", "fifo"}) {
    EXPECT_FALSE(dos::readRegularFile(Exact(name))) << name;
    EXPECT_EQ(dos::openExactFile(name, dos::OpenMode::Read), nullptr) << name;
  }
  // Paths as typed may be links to a regular file, but never FIFOs or
  // devices, which could block or never end.
  std::FILE* linked = dos::openHostFile("link", dos::OpenMode::Read);
  ASSERT_NE(linked, nullptr);
  std::fclose(linked);
  for (const char* path : {"fifo", "/dev/zero", "."})
    EXPECT_EQ(dos::openHostFile(path, dos::OpenMode::Read), nullptr) << path;
}

// A path of the file area (a file of the top area while -r works below it,
// an area's list in a folder of its own) is never written or read through a
// link in its last name, nor waited for on a FIFO; its folder lies in the
// area only where the file system leads up from it into the area.
TEST_F(PlantedArea, PathsOfTheAreaAreNeverTakenThroughALink) {
  fs::create_directories("sub/deeper");
  fs::create_directories("outside/area");
  fs::create_directory_symlink("../outside", "sub/away");
  for (const char* name : {"link", "dangling", "fifo"}) {
    const Result<dos::FileInFolder> file = dos::placeTyped((fs::current_path() / name).string());
    ASSERT_TRUE(file) << name;
    EXPECT_FALSE(dos::openText(*file, dos::OpenMode::Append, true)) << name;
    EXPECT_FALSE(dos::readText(*file, true)) << name;
  }
  expectTargetUntouched();
  const Result<dos::FileInFolder> made = dos::placeInArea("sub/new");
  ASSERT_TRUE(made);
  EXPECT_TRUE(dos::openText(*made, dos::OpenMode::Append, true));
  EXPECT_TRUE(dos::readText(*made, true));
  // No folder on the way of a path of the area is entered through a link.
  EXPECT_FALSE(dos::placeInArea("sub/away/area/new"));
  EXPECT_TRUE(dos::placeTyped("sub/away/area/new"));
  ASSERT_TRUE(dos::changeDir("outside/area"));
  for (const char* dir : {"..", "."})
    EXPECT_TRUE(dos::liesWithin(dir, "..")) << dir;
  for (const char* dir : {"../..", "../../sub"})
    EXPECT_FALSE(dos::liesWithin(dir, "..")) << dir;
  ASSERT_TRUE(dos::changeDir("../.."));
  for (const char* dir : {".", "sub", "sub/deeper", ""})
    EXPECT_TRUE(dos::liesWithin(dir, ".")) << dir;
  for (const char* dir : {"sub/away", "sub/away/area", "..", "/"})
    EXPECT_FALSE(dos::liesWithin(dir, "sub")) << dir;
  EXPECT_FALSE(dos::liesWithin("sub/away/area", "sub"));
  EXPECT_TRUE(dos::liesWithin("sub/deeper", "sub"));
  // The same, for folders held.
  const auto held = [](const char* path) { return dos::HeldFolder::typed(path).take(); };
  EXPECT_TRUE(dos::liesWithin(held("sub/deeper"), held("sub")));
  EXPECT_TRUE(dos::liesWithin(held("sub"), held("sub")));
  EXPECT_FALSE(dos::liesWithin(held("sub/away/area"), held("sub")));
  EXPECT_FALSE(dos::liesWithin(held("sub"), held("sub/deeper")));
}

// A file placed in a folder stays in that folder, however the names that led
// there change: a stranger who renames the folder away and puts a link to
// another one in its place reaches nothing through the run.
TEST_F(PlantedArea, AFilePlacedStaysInItsFolderWhenTheFolderIsSwappedForALink) {
  fs::create_directories("up/area");
  fs::create_directories("elsewhere");
  const Result<dos::FileInFolder> list = dos::placeTyped("up/area/FILES.BBS");
  ASSERT_TRUE(list);
  fs::rename("up/area", "up/moved");
  fs::create_directory_symlink("../elsewhere", "up/area");
  dos::TextFile stream = dos::openText(*list, dos::OpenMode::Append, true);
  ASSERT_TRUE(stream);
  ASSERT_TRUE(dos::writeLine(*stream, "A.ZIP the record"));
  ASSERT_TRUE(dos::closeText(stream));
  EXPECT_TRUE(fs::is_empty("elsewhere"));
  EXPECT_EQ(readBytes("up/moved/FILES.BBS"), "A.ZIP the record\r\n");
  EXPECT_EQ(dos::entryKind(*list, true), dos::EntryKind::Regular);
}

// A FIFO or device is never opened to be written either: with a reader
// waiting on the FIFO the open would go through, and without one it would
// wait for good.
TEST_F(PlantedArea, PathsAsTypedAreWrittenOnlyWhenRegularFiles) {
  // A FIFO outside the current directory, which is opened by its path.
  fs::create_directory("sub");
  ASSERT_EQ(::mkfifo("sub/fifo", 0600), 0);
  const int reader = ::open("fifo", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int subReader = ::open("sub/fifo", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(subReader, 0);
  for (const dos::OpenMode mode : {dos::OpenMode::Write, dos::OpenMode::Append}) {
    for (const char* path : {"fifo", "/dev/null", "."}) {
      std::FILE* opened = dos::openHostFile(path, mode);
      EXPECT_EQ(opened, nullptr) << path;
      if (opened != nullptr)
        std::fclose(opened);
    }
    const Result<dos::TextFile> text = dos::tryOpenAppendTarget("sub/fifo", mode, false);
    ASSERT_FALSE(text);
    EXPECT_FALSE(text.reason().empty());
  }
  ::close(subReader);
  ::close(reader);
  // No reader at all: refused at once.
  EXPECT_EQ(dos::openHostFile("fifo", dos::OpenMode::Append), nullptr);
  EXPECT_EQ(dos::openHostFile("fifo", dos::OpenMode::Write), nullptr);
  // Through a link to a regular file a path as typed is still written.
  std::FILE* linked = dos::openHostFile("link", dos::OpenMode::Append);
  ASSERT_NE(linked, nullptr);
  EXPECT_GE(std::fputs(" more", linked), 0);
  std::fclose(linked);
  EXPECT_EQ(readBytes(file("target")), "target bytes more");
}

// The run's files stay its own: none passes into a program the run starts,
// and a new one gets the mode the umask gives, as fopen made it.
TEST_F(ScratchDirTest, FilesOpenedByPathAreNotInheritedAndNewOnesFollowTheUmask) {
  writeBytes("old", "old bytes");
  const mode_t umaskBefore = ::umask(027);
  struct Case {
    const char* path;
    dos::OpenMode mode;
  };
  for (const Case& c : {Case{"old", dos::OpenMode::Read}, Case{"old", dos::OpenMode::Append},
                        Case{"made-by-append", dos::OpenMode::Append},
                        Case{"made-by-write", dos::OpenMode::Write}}) {
    std::FILE* opened = dos::openHostFile(c.path, c.mode);
    ASSERT_NE(opened, nullptr) << c.path;
    const int flags = ::fcntl(::fileno(opened), F_GETFD);
    EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC) != 0) << c.path;
    std::fclose(opened);
  }
  ::umask(umaskBefore);
  for (const char* made : {"made-by-append", "made-by-write"}) {
    struct stat info;
    ASSERT_EQ(::stat(made, &info), 0) << made;
    EXPECT_EQ(info.st_mode & 07777, 0640u) << made;
  }
  // Write empties an existing file; Append keeps what it holds.
  std::FILE* appended = dos::openHostFile("old", dos::OpenMode::Append);
  ASSERT_NE(appended, nullptr);
  std::fputs("+", appended);
  std::fclose(appended);
  EXPECT_EQ(readBytes(file("old")), "old bytes+");
  std::FILE* written = dos::openHostFile("old", dos::OpenMode::Write);
  ASSERT_NE(written, nullptr);
  std::fputs("new", written);
  std::fclose(written);
  EXPECT_EQ(readBytes(file("old")), "new");
}

TEST_F(PlantedArea, StampsAndAttributesAreNeverSetThroughALink) {
  const Result<dos::FileStamp> stampRead = dos::getFileTime("target");
  ASSERT_TRUE(stampRead);
  dos::FileStamp stamp = *stampRead;
  const auto before = fs::last_write_time(file("target"));
  stamp.time = 0;
  for (const char* name : {"link", "dangling", "fifo"}) {
    EXPECT_FALSE(dos::getFileTime(Exact(name))) << name;
    EXPECT_FALSE(dos::setFileTime(Exact(name), stamp)) << name;
    EXPECT_FALSE(dos::setAttributes(Exact(name), dos::attrHidden)) << name;
    EXPECT_EQ(dos::getAttributes(Exact(name)), 0u) << name;
  }
  EXPECT_EQ(fs::last_write_time(file("target")), before);
  EXPECT_EQ(dos::getAttributes(Exact("target")), 0u);
}

TEST_F(PlantedArea, LinksAndFifosHaveNoSize) {
  for (const char* name : {"link", "dangling", "fifo"})
    EXPECT_FALSE(dos::fileSize(Exact(name))) << name;
  EXPECT_EQ(valueOf(dos::fileSize(Exact("target"))), 12u);
}

// The run removes and replaces only regular files: a link or a FIFO is left
// as it is, and its target is never reached through it.
TEST_F(PlantedArea, RemovingOrReplacingALinkLeavesItAndItsTarget) {
  const std::optional<dos::FileIdentity> target = dos::identityOf(Exact("target"));
  ASSERT_TRUE(target.has_value());
  for (const char* name : {"link", "fifo"}) {
    EXPECT_FALSE(dos::identityOf(Exact(name)).has_value()) << name;
    EXPECT_FALSE(dos::removeIfSame(Exact(name), *target)) << name;
  }
  EXPECT_TRUE(fs::is_symlink(file("link")));
  EXPECT_TRUE(fs::is_fifo(file("fifo")));
  fs::create_symlink("target", "descript.ion");
  EXPECT_FALSE(dos::replaceContents("descript.ion", "new", "descript.ion.tmp"));
  EXPECT_TRUE(fs::is_symlink(file("descript.ion")));
  EXPECT_FALSE(fs::exists(file("descript.ion.tmp")));
  expectTargetUntouched();
}

using HeldFolderSwapped = ScratchDirTest;

// A folder renamed away and replaced by a link once the run holds it: a file
// of it is replaced, and a copy a killed run left there removed, in the
// folder held, never through the link.
TEST_F(HeldFolderSwapped, ItsFilesAreReplacedAndRemovedInTheFolderHeld) {
  fs::create_directories("lists");
  fs::create_directories("decoy");
  writeBytes("lists/ALL", "old");
  writeBytes("lists/ALL.$0", "left");
  writeBytes("decoy/ALL", "old");
  writeBytes("decoy/ALL.$0", "left");
  Result<dos::HeldFolder> folder = dos::HeldFolder::typed("lists");
  ASSERT_TRUE(folder) << folder.reason();
  const std::optional<dos::FileIdentity> left =
      dos::identityOf(dos::FileInFolder(*folder, "ALL.$0"));
  ASSERT_TRUE(left);
  dos::ReplaceableFile list;
  ASSERT_TRUE(list.open(folder->handle(), "ALL", dos::ReplaceableFile::Access::Change));
  fs::rename("lists", "moved");
  fs::create_directory_symlink("decoy", "lists");
  EXPECT_TRUE(list.replace("new"));
  EXPECT_TRUE(dos::replaceContents(folder->handle(), "CAT", "catalogue", {}));
  EXPECT_TRUE(dos::removeIfSame(dos::FileInFolder(*folder, "ALL.$0"), *left));
  EXPECT_EQ(readBytes("moved/ALL"), "new");
  EXPECT_EQ(readBytes("moved/CAT"), "catalogue");
  EXPECT_FALSE(fs::exists("moved/ALL.$0"));
  EXPECT_EQ(readBytes("decoy/ALL"), "old");
  EXPECT_EQ(readBytes("decoy/ALL.$0"), "left");
  EXPECT_FALSE(fs::exists("decoy/CAT"));
  // A name that is a path is no file of the folder.
  EXPECT_FALSE(dos::replaceContents(folder->handle(), "../decoy/ALL", "x", {}));
  EXPECT_EQ(readBytes("decoy/ALL"), "old");
}

using PosixExactNames = ScratchDirTest;

// On POSIX a '\' is a character of the name, and names differ in letter
// case: a name found in the directory is used as found.
TEST_F(PosixExactNames, ABackslashNeverSplitsANameAndCaseIsNeverFolded) {
  fs::create_directories("x");
  writeBytes("x/victim.txt", "outside");
  writeBytes("x\\victim.txt", "inside");
  writeBytes("COMMENT", "a caller's file");
  const auto outsideTime = fs::last_write_time(file("x") / "victim.txt");

  const Result<dos::FileStamp> stampRead = dos::getFileTime(Exact("x\\victim.txt"));
  ASSERT_TRUE(stampRead);
  dos::FileStamp stamp = *stampRead;
  stamp.time = 0;
  stamp.date = (11 << 9) | (3 << 5) | 15;  // 03-15-1991, midnight
  ASSERT_TRUE(dos::setFileTime(Exact("x\\victim.txt"), stamp));
  EXPECT_EQ(fs::last_write_time(file("x") / "victim.txt"), outsideTime);
  const Result<dos::FileStamp> insideRead = dos::getFileTime(Exact("x\\victim.txt"));
  ASSERT_TRUE(insideRead);
  dos::FileStamp inside = *insideRead;
  EXPECT_EQ(inside.date, stamp.date);
  EXPECT_EQ(valueOf(dos::readRegularFile(Exact("x\\victim.txt"))), "inside");

  EXPECT_EQ(dos::entryKind(Exact("comment")), EntryKind::Missing);
  EXPECT_TRUE(dos::removeIfSame(Exact("comment"), dos::FileIdentity{}));
  const Result<dos::FileIdentity> made = dos::makeOwnFile(Exact("comment"), "");
  ASSERT_TRUE(made);
  EXPECT_TRUE(dos::removeIfSame(Exact("comment"), *made));
  EXPECT_EQ(readBytes(file("COMMENT")), "a caller's file");
  EXPECT_FALSE(dos::readRegularFile(Exact("x/victim.txt")));
}

// A second process holds the lock, as a second run would.
using LockAcrossProcesses = ScratchDirTest;

TEST_F(LockAcrossProcesses, ARunInAnotherProcessKeepsTheDirectoryBusy) {
  if (std::system("command -v flock >/dev/null") != 0)
    GTEST_SKIP() << "flock (util-linux) is needed";
  // flock holds the directory until "release" appears.
  ASSERT_EQ(
      std::system("flock -n . sh -c 'touch held; while [ ! -e release ]; do sleep 0.01; done' &"),
      0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(file("held")) && std::chrono::steady_clock::now() < deadline)
    ::usleep(10000);
  ASSERT_TRUE(fs::exists(file("held")));
  EXPECT_EQ(dos::DirectoryLock().state(), dos::DirectoryLock::State::Busy);
  writeBytes("release", "");
  auto state = dos::DirectoryLock::State::Busy;
  while (state == dos::DirectoryLock::State::Busy && std::chrono::steady_clock::now() < deadline) {
    ::usleep(10000);
    state = dos::DirectoryLock().state();
  }
  EXPECT_EQ(state, dos::DirectoryLock::State::Held);
}

// Each test runs with /bin/sh as the command processor.
class StopSignalTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    ::setenv("COMSPEC", "/bin/sh", 1);
  }
  void TearDown() override {
    ::unsetenv("COMSPEC");
    ScratchDirTest::TearDown();
  }
};

TEST_F(StopSignalTest, EachStopSignalIsNotedAndTheFirstOneCounts) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    dos::StopSignals caught;
    EXPECT_EQ(dos::pendingStopSignal(), 0);
    ASSERT_EQ(::raise(signal), 0);
    EXPECT_EQ(dos::pendingStopSignal(), signal);
    ASSERT_EQ(::raise(signal == SIGINT ? SIGTERM : SIGINT), 0);
    EXPECT_EQ(dos::pendingStopSignal(), signal);
    EXPECT_EQ(dos::stoppedExitStatus(signal), 128 + signal);
  }
  EXPECT_EQ(dos::pendingStopSignal(), 0);
}

TEST_F(StopSignalTest, TheSignalsAreOursOnlyWhileCaught) {
  // After the catcher a stop signal ends the process again.
  { dos::StopSignals caught; }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::raise(SIGTERM);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

  // A signal the process was started with ignored stays ignored.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &previous), 0);
  {
    dos::StopSignals caught;
    ASSERT_EQ(::raise(SIGHUP), 0);
    EXPECT_EQ(dos::pendingStopSignal(), 0);
  }
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGHUP, &previous, &after), 0);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
}

dos::CommandResult runLine(const std::string& line) {
  dos::CommandCall call;
  call.line = line;
  return dos::runCommand(call);
}

// The command runs in a process group of its own, which the terminal's
// Ctrl-C does not reach: SIGINT and SIGTERM are passed on to it, SIGHUP is
// not (the command finishes then).
TEST_F(StopSignalTest, SigintAndSigtermArePassedOnToTheRunningCommand) {
  for (const int signal : {SIGINT, SIGTERM}) {
    dos::StopSignals caught;
    const dos::CommandResult stopped =
        runLine("trap 'echo got; exit 9' " + std::to_string(signal) + "; kill -" +
                std::to_string(signal) + " $PPID; sleep 0.5; echo finished");
    EXPECT_EQ(stopped.outcome, dos::CommandResult::Outcome::Exited) << signal;
    EXPECT_EQ(stopped.status, 9) << signal;
    // The shell's sleep is in the group too: when the signal reaches it
    // before it ends, the shell says so ("Terminated" for SIGTERM) before
    // its trap runs.
    const std::string killedSleep = signal == SIGTERM ? "Terminated\n" : "";
    EXPECT_TRUE(stopped.output == "got\n" || stopped.output == killedSleep + "got\n")
        << signal << ": " << stopped.output;
    EXPECT_EQ(dos::pendingStopSignal(), signal);
  }
  dos::StopSignals caught;
  const dos::CommandResult finished = runLine("kill -HUP $PPID; sleep 0.2; echo done");
  EXPECT_TRUE(finished.succeeded());
  EXPECT_EQ(finished.output, "done\n");
  EXPECT_EQ(dos::pendingStopSignal(), SIGHUP);
}

TEST_F(StopSignalTest, TheCommandRunsInAProcessGroupOfItsOwn) {
  const dos::CommandResult result = runLine("cut -d' ' -f5 /proc/$$/stat");
  ASSERT_TRUE(result.succeeded()) << result.output;
  EXPECT_NE(std::atoi(result.output.c_str()), static_cast<int>(::getpgrp()));
}

// The run waits for the command processor to end, not for its output to
// close: what it left running in its process group (killed or not) is
// stopped then, what it wrote is kept, and what left the group (setsid) is
// no longer the run's and is not waited for.
TEST_F(StopSignalTest, WhatTheCommandLeftInItsGroupIsStoppedAndWhatLeftTheGroupGoesOn) {
  using Outcome = dos::CommandResult::Outcome;
  struct Case {
    const char* line;
    Outcome outcome;
    bool goesOn;  // what it left writes "late" after the run went on
  } const cases[] = {
      {"echo early; (sleep 1.5; echo late >late) & sleep 0.1; kill -KILL $$", Outcome::Killed,
       false},
      {"echo early; (sleep 1.5; echo late >late) & sleep 0.1", Outcome::Exited, false},
      {"echo early; (sleep 1.5; echo late >late) >/dev/null 2>&1 & sleep 0.1", Outcome::Exited,
       false},
      {"echo early; setsid sh -c 'sleep 1.5; echo late >late' & sleep 0.1", Outcome::Exited, true},
  };
  // What is left sleeps far longer than the command, so that waiting for
  // it shows however loaded the machine is; "late" is looked for well past
  // its time.
  for (const Case& c : cases) {
    dos::StopSignals caught;
    std::filesystem::remove(file("late"));
    const auto started = std::chrono::steady_clock::now();
    const dos::CommandResult result = runLine(c.line);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result.outcome, c.outcome) << c.line;
    EXPECT_EQ(result.output, "early\n") << c.line;
    EXPECT_LT(took, std::chrono::milliseconds(1200)) << c.line;
    const auto lookedAt = started + std::chrono::milliseconds(c.goesOn ? 6000 : 3000);
    while (c.goesOn && readBytes(file("late")) != "late\n" &&
           std::chrono::steady_clock::now() < lookedAt)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!c.goesOn)
      std::this_thread::sleep_until(lookedAt);
    EXPECT_EQ(readBytes(file("late")), c.goesOn ? "late\n" : "") << c.line;
  }
}

}  // namespace
