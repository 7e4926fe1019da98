// The services for a hostile file area, on whatever host runs the tests:
// exact names, the run's own files and the directory lock.
#include "util/files.h"
#include "util/held_folder.h"
#include "util/names.h"
#include "util/replace.h"
#include "util/session.h"
#include "util/text_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/dirs.h"
#include "util/scratch_dir_test.h"

namespace fs = std::filesystem;

namespace {

using namespace scratch_test;

using dos::EntryKind;
using dos::Exact;

// Bytes that text mode would change: CR, LF, Ctrl-Z, NUL and a lone CR.
const std::string rawBytes(
    "a\r\nb\x1a"
    "after\rc\0d\n",
    15);

using ExactNames = ScratchDirTest;

// An Exact name must be one entry of the current directory, so a path with a slash, an empty name
// and the dot names count as Missing even where the host could resolve them.
TEST_F(ExactNames, EntryKindsAreTold) {
  writeBytes("file", "x");
  fs::create_directory("dir");
  struct Case {
    const char* name;
    EntryKind kind;
  } const cases[] = {
      {"file", EntryKind::Regular},
      {"dir", EntryKind::Directory},
      {"missing", EntryKind::Missing},
      // Not an entry of the current directory at all.
      {"dir/file", EntryKind::Missing},
      {"", EntryKind::Missing},
      {".", EntryKind::Missing},
      {"..", EntryKind::Missing},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dos::entryKind(Exact(c.name)), c.kind) << c.name;
  // The overload for plain strings takes a path and, on POSIX, goes through hostPath and stat, so
  // it has to agree with the exact form on simple names.
  EXPECT_EQ(dos::entryKind(std::string("file")), EntryKind::Regular);
  EXPECT_EQ(dos::entryKind(std::string("dir")), EntryKind::Directory);
  EXPECT_EQ(dos::entryKind(std::string("missing")), EntryKind::Missing);
}

TEST_F(ExactNames, NewFilesAreCreatedOnlyWhereTheNameIsFree) {
  writeBytes("taken", "kept");
  fs::create_directory("dir");
  EXPECT_TRUE(dos::makeOwnFile(Exact("new"), ""));
  EXPECT_EQ(readBytes(file("new")), "");
  // rawBytes is built with its length of 15, so the NUL after 12 bytes belongs to it. A write that
  // stopped at the NUL would fail the comparison below.
  EXPECT_TRUE(dos::makeOwnFile(Exact("written"), rawBytes));
  EXPECT_EQ(readBytes(file("written")), rawBytes);

  // By now "new" and "written" are taken too, so files the run made itself are protected like
  // older ones. The reads that follow show that a refused call leaves the contents alone.
  for (const char* name : {"taken", "dir", "new", "written"})
    EXPECT_FALSE(dos::makeOwnFile(Exact(name), "other")) << name;
  EXPECT_EQ(readBytes(file("taken")), "kept");
  EXPECT_EQ(readBytes(file("new")), "");
  EXPECT_EQ(readBytes(file("written")), rawBytes);
  EXPECT_TRUE(fs::is_directory(file("dir")));
  for (const char* name : {"", "dir/inside", ".."})
    EXPECT_FALSE(dos::makeOwnFile(Exact(name), "")) << name;
  // "dir" does exist, so "dir/inside" was refused for its form and not for want of a folder.
  EXPECT_FALSE(fs::exists(file("dir") / "inside"));
}

TEST_F(ExactNames, AppendingTakesARegularFileOrCreatesOne) {
  writeBytes("old", "first\r\n");
  fs::create_directory("dir");
  // One name exists and the other does not, so the same open has to cover both extending and
  // creating.
  for (const char* name : {"old", "new"}) {
    dos::TextFile stream = dos::openText(Exact(name), dos::OpenMode::Append);
    ASSERT_TRUE(stream) << name;
    EXPECT_TRUE(dos::writeLine(*stream, "added"));
    EXPECT_TRUE(dos::closeText(stream));
  }
  // writeLine ends the line with CR LF on every host: 7 bytes were there and 7 are added.
  EXPECT_EQ(readBytes(file("old")), "first\r\nadded\r\n");
  EXPECT_EQ(readBytes(file("new")), "added\r\n");
  for (const char* name : {"dir", "dir/inside", "", ".."})
    EXPECT_FALSE(dos::openText(Exact(name), dos::OpenMode::Append)) << name;
  EXPECT_FALSE(fs::exists(file("dir") / "inside"));
}

TEST_F(ExactNames, RegularFilesAreReadByteForByte) {
  writeBytes("raw", rawBytes);
  writeBytes("empty", "");
  fs::create_directory("dir");
  EXPECT_EQ(valueOf(dos::readRegularFile(Exact("raw"))), rawBytes);
  // An empty file yields an empty string, which is a value and distinct from the failures below.
  EXPECT_EQ(valueOf(dos::readRegularFile(Exact("empty"))), "");
  EXPECT_FALSE(dos::readRegularFile(Exact("dir")));
  EXPECT_FALSE(dos::readRegularFile(Exact("missing")));
}

// A file is removed only while it is still the file of that identity; a
// directory never is. By its exact name and in a held folder alike.
TEST_F(ExactNames, RemovingTakesFilesOnlyAndAMissingOneIsNoError) {
  Result<dos::HeldFolder> here = dos::HeldFolder::current();
  ASSERT_TRUE(here) << here.reason();
  using Remove = std::function<Status(const std::string&, const dos::FileIdentity&)>;
  // Both ways of removing are brought to one signature so that the loop puts them through the same
  // checks.
  const Remove byName = [](const std::string& name, const dos::FileIdentity& identity) {
    return dos::removeIfSame(Exact(name), identity);
  };
  const Remove inFolder = [&here](const std::string& name, const dos::FileIdentity& identity) {
    return dos::removeIfSame(dos::FileInFolder(*here, name), identity);
  };
  const std::string notMade = "it is no longer the file the run made";
  for (const Remove& remove : {byName, inFolder}) {
    writeBytes("file", "x");
    writeBytes("other", "y");
    fs::create_directories("dir");
    // Taken anew in each round, because the round before removed "file" and the one made since may
    // have another identity.
    const std::optional<dos::FileIdentity> identity = dos::identityOf(Exact("file"));
    ASSERT_TRUE(identity.has_value());
    EXPECT_TRUE(remove("file", *identity));
    EXPECT_FALSE(fs::exists(file("file")));
    EXPECT_TRUE(remove("missing", *identity));
    EXPECT_EQ(remove("dir", *identity).reason(), notMade);
    EXPECT_TRUE(fs::is_directory(file("dir")));
    // "other" is a regular file as well, and it existed beside "file", so only the identity can
    // tell them apart.
    EXPECT_EQ(remove("other", *identity).reason(), notMade);
    EXPECT_EQ(readBytes(file("other")), "y");
  }
}

TEST_F(ExactNames, ReplacingMovesTheNewFileOverTheOld) {
  writeBytes("old", "old");
  ASSERT_TRUE(dos::replaceContents("old", "new", "old.new"));
  EXPECT_EQ(readBytes(file("old")), "new");
  EXPECT_FALSE(fs::exists(file("old.new")));
}

TEST_F(ExactNames, StampsAndAttributesOfRegularFilesOnly) {
  writeBytes("file", "x");
  fs::create_directory("dir");
  const Result<dos::FileStamp> stampRead = dos::getFileTime(Exact("file"));
  ASSERT_TRUE(stampRead);
  dos::FileStamp stamp = *stampRead;
  const Result<dos::FileStamp> typedRead = dos::getFileTime("file");
  ASSERT_TRUE(typedRead);
  const dos::FileStamp typed = *typedRead;
  // Seconds and nanoseconds are finer than the two-second steps of a DOS time, so this shows that
  // both overloads read the same host time.
  EXPECT_EQ(stamp.hostSeconds, typed.hostSeconds);
  EXPECT_EQ(stamp.hostNanos, typed.hostNanos);
  stamp.time = 10 << 11;  // 10:00:00 on the same day
  // The host fields of the stamp still hold the time read before, so the changed DOS time has to
  // win over them. 10 << 11 is 20480: hour 10, with the minute and second bits zero.
  ASSERT_TRUE(dos::setFileTime(Exact("file"), stamp));
  const Result<dos::FileStamp> set = dos::getFileTime(Exact("file"));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->time, stamp.time);
  EXPECT_EQ(set->date, stamp.date);

  EXPECT_FALSE(dos::getFileTime(Exact("dir")));
  EXPECT_FALSE(dos::getFileTime(Exact("missing")));
  // The stamp was accepted for "file" just above, so the refusal here comes from the kind of
  // entry.
  EXPECT_FALSE(dos::setFileTime(Exact("dir"), stamp));
  EXPECT_FALSE(dos::setFileTime(Exact("missing"), stamp));
  // There is no separate failure value: a missing file reads like one without attributes.
  EXPECT_EQ(dos::getAttributes(Exact("missing")), 0u);
  EXPECT_FALSE(dos::setAttributes(Exact("dir"), dos::attrHidden));
}

TEST_F(ExactNames, OnlyARegularFileHasASize) {
  writeBytes("file", "12345");
  writeBytes("empty", "");
  fs::create_directory("dir");
  EXPECT_EQ(valueOf(dos::fileSize(Exact("file"))), 5u);
  // Zero is a real size here, while a directory or a missing name gives no value at all.
  EXPECT_EQ(valueOf(dos::fileSize(Exact("empty"))), 0u);
  EXPECT_FALSE(dos::fileSize(Exact("dir")));
  EXPECT_FALSE(dos::fileSize(Exact("missing")));
}

// The lock is tried from two places of the scratch directory, as two runs
// would.
using DirectoryLocks = ScratchDirTest;

// On POSIX, flock belongs to the opened directory and not to the process, and each attempt opens
// it anew. Two lock objects in one process therefore conflict as two runs would.
TEST_F(DirectoryLocks, ASecondRunFindsTheDirectoryBusyUntilTheFirstEnds) {
  fs::create_directory("other");
  // Optional, so that the lock object can be destroyed by reset while the test goes on.
  std::optional<dos::DirectoryLock> first;
  first.emplace();
  ASSERT_EQ(first->state(), dos::DirectoryLock::State::Held);
  {
    dos::DirectoryLock second;
    EXPECT_EQ(second.state(), dos::DirectoryLock::State::Busy);
  }
  // Another directory is free all the same.
  ASSERT_TRUE(changeDriveDir("other"));
  {
    dos::DirectoryLock elsewhere;
    EXPECT_EQ(elsewhere.state(), dos::DirectoryLock::State::Held);
  }
  // A lock is for the directory that is current when it is made, so the checks below need the
  // first one again.
  ASSERT_TRUE(changeDriveDir(".."));

  // A lock handed on stays held; it ends with its last holder.
  dos::DirectoryLock moved(std::move(*first));
  // Destroying the object that was moved from must not release the lock it gave away.
  first.reset();
  EXPECT_EQ(moved.state(), dos::DirectoryLock::State::Held);
  EXPECT_EQ(dos::DirectoryLock().state(), dos::DirectoryLock::State::Busy);
  moved = dos::DirectoryLock();  // busy: the held one is released first
  // The temporary assigned above was made while the lock was still held, so it came out Busy and
  // "moved" now holds nothing. That leaves the directory free for this attempt.
  EXPECT_EQ(dos::DirectoryLock().state(), dos::DirectoryLock::State::Held);
}

}  // namespace
