// The one routine that puts new contents in a file's place, where files have
// owners, modes, extended attributes, hard links and symbolic links.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "util/replace.h"
#include "util/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;

using dos::ReplaceableFile;
using scratch_test::readBytes;
using scratch_test::writeBytes;

using PosixReplacing = scratch_test::ScratchDirTest;

struct stat statOf(const char* name) {
  struct stat info {};
  EXPECT_EQ(::lstat(name, &info), 0) << name;
  return info;
}

TEST_F(PosixReplacing, TheNewFileGetsTheModeOwnerGroupAndExtendedAttributes) {
  writeBytes("original", "old");
  ASSERT_EQ(::chmod("original", 0640), 0);
  const bool xattrs = std::system("setfattr -n user.note -v kept original 2>/dev/null") == 0;
  const struct stat before = statOf("original");
  ASSERT_TRUE(dos::replaceContents("original", "new", "original.new"));
  const struct stat after = statOf("original");
  EXPECT_EQ(readBytes(file("original")), "new");
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_NE(after.st_ino, before.st_ino) << "not a new file";
  if (xattrs) {
    EXPECT_EQ(
        std::system("getfattr --only-values -n user.note original 2>/dev/null | grep -qx kept"), 0);
  }
  EXPECT_FALSE(fs::exists(file("original.new")));
}

TEST_F(PosixReplacing, ARewriteInPlaceOfMoreThan1GiBIsRefusedSayingWhereItWouldBegin) {
  // 2 GiB of nothing, whose bytes from 1 KiB on would move by one.
  constexpr std::uint64_t kSize = std::uint64_t{2} << 30;
  writeBytes("BIG.ZOO", "");
  ASSERT_EQ(::truncate("BIG.ZOO", static_cast<off_t>(kSize)), 0);
  fs::create_hard_link("BIG.ZOO", "LINK.ZOO");
  ReplaceableFile big;
  ASSERT_TRUE(big.open("BIG.ZOO", ReplaceableFile::Access::Change));
  const Status replaced =
      big.replaceParts({dos::FilePart::copied(0, 1024), dos::FilePart::written("x"),
                        dos::FilePart::copied(1024, kSize - 1024)});
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.reason(),
            "BIG.ZOO would be rewritten in place from byte 1024, more than 1 GiB; left as it is");
  EXPECT_EQ(statOf("BIG.ZOO").st_size, static_cast<off_t>(kSize));
  EXPECT_LT(statOf("BIG.ZOO").st_blocks, 1024);
}

TEST_F(PosixReplacing, AFileWithMoreNamesIsRewrittenInPlaceNotReplaced) {
  for (const auto access : {ReplaceableFile::Access::Read, ReplaceableFile::Access::Change}) {
    writeBytes("original", "old bytes, longer than the new");
    fs::remove(file("second"));
    fs::create_hard_link("original", "second");
    const ino_t inode = statOf("original").st_ino;
    ReplaceableFile opened;
    ASSERT_TRUE(opened.open("original", access));
    ASSERT_TRUE(opened.read());
    ASSERT_TRUE(opened.replace("new"));
    EXPECT_EQ(readBytes(file("second")), "new");
    EXPECT_EQ(readBytes(file("original")), "new");
    EXPECT_EQ(statOf("original").st_ino, inode);
  }
  fs::create_symlink("original", "link");
  EXPECT_FALSE(dos::replaceContents("link", "through the link", ""));
  EXPECT_TRUE(fs::is_symlink(file("link")));
  EXPECT_EQ(readBytes(file("original")), "new");
}

TEST_F(PosixReplacing, ALinkOfTheNewNameIsNotWrittenThrough) {
  writeBytes("original", "old");
  writeBytes("victim", "victim");
  fs::create_symlink("victim", "original.new");
  EXPECT_FALSE(dos::replaceContents("original", "new", "original.new"));
  EXPECT_EQ(readBytes(file("victim")), "victim");
  EXPECT_TRUE(fs::is_symlink(file("original.new")));
  EXPECT_EQ(readBytes(file("original")), "old");
}

TEST_F(PosixReplacing, AReadOnlyFileIsRefusedForChangeButReplacedWhenOpenedToBeRead) {
  writeBytes("original", "old");
  ASSERT_EQ(::chmod("original", 0444), 0);
  ReplaceableFile forChange;
  EXPECT_NE(forChange.open("original", ReplaceableFile::Access::Change).reason().find("read-only"),
            std::string::npos);
  ASSERT_TRUE(dos::replaceContents("original", "new", ""));
  EXPECT_EQ(readBytes(file("original")), "new");
  EXPECT_EQ(statOf("original").st_mode & 07777, 0444u);
}

// A file written over in place is never cut short: where no room for its
// new bytes can be reserved, nothing is written. The room is taken away
// here by a limit of the file size, in a child process of its own.
TEST_F(PosixReplacing, AnInPlaceRewriteWithoutRoomWritesNothing) {
  const std::string old(4000, 'o');
  writeBytes("original", old);
  fs::create_hard_link("original", "second");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {5000, 5000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ReplaceableFile opened;
    const bool refused = opened.open("original", ReplaceableFile::Access::Change) &&
                         opened.read() && !opened.replace(std::string(2000, 'n') + old);
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the rewrite was not refused";
  EXPECT_EQ(readBytes(file("original")), old);
  EXPECT_EQ(readBytes(file("second")), old);
}

// The new file is told of just before it gets its name and once it has it,
// and once it is complete, just before it takes the file's place: what a
// journal records.
TEST_F(PosixReplacing, TheNewFileIsNotedAsItIsNamedAndBeforeItTakesThePlace) {
  writeBytes("original", "old");
  struct Noted {
    std::string name;
    ino_t inode;
    bool complete;
  };
  std::vector<Noted> noted;
  const dos::NewFileNote note = [&](const std::string& name, const dos::FileIdentity& identity,
                                    bool complete) {
    if (complete) {
      EXPECT_EQ(readBytes(file(name)), "new");
      EXPECT_EQ(identity.file, statOf(name.c_str()).st_ino);
    }
    noted.push_back({name, static_cast<ino_t>(identity.file), complete});
  };
  ASSERT_TRUE(dos::replaceContents("original", "new", "original.new", note));
  // Noted just before it gets its name (written without one first, or made
  // under it), then once complete.
  ASSERT_GE(noted.size(), 2u);
  ASSERT_LE(noted.size(), 3u);
  for (std::size_t i = 0; i < noted.size(); ++i) {
    EXPECT_EQ(noted[i].name, "original.new");
    EXPECT_EQ(noted[i].inode, statOf("original").st_ino);
    EXPECT_EQ(noted[i].complete, i + 1 == noted.size());
  }
  // Written over in place, no new file is made, and none noted.
  fs::create_hard_link("original", "second");
  noted.clear();
  ASSERT_TRUE(dos::replaceContents("original", "newer", "original.new", note));
  EXPECT_TRUE(noted.empty());
}

// A new file that goes again takes only its own name away: what a stranger
// put under that name meanwhile stays.
TEST_F(PosixReplacing, ANewFileThatGoesRemovesNoStrangersFile) {
  writeBytes("original", "old");
  struct Case {
    const char* path;
    const char* taken;  // what a stranger puts at the path meanwhile
  };
  for (const Case& c : {Case{"made", "made"}, Case{"original", "original"}}) {
    const dos::NewFileNote swap = [&](const std::string& name, const dos::FileIdentity&,
                                      bool complete) {
      if (!complete)
        return;
      fs::rename(name, "ours");
      writeBytes(name, "a stranger's file");
      fs::remove(c.taken);
      writeBytes(c.taken, "taken");
    };
    EXPECT_FALSE(dos::replaceContents(c.path, "new", std::string(c.path) + ".new", swap)) << c.path;
    EXPECT_EQ(readBytes(file(std::string(c.path) + ".new")), "a stranger's file") << c.path;
    EXPECT_EQ(readBytes(file("ours")), "new") << c.path;
    EXPECT_EQ(readBytes(file(c.taken)), "taken") << c.path;
    for (const std::string& name : {std::string(c.path) + ".new", std::string("ours")})
      fs::remove(name);
  }
}

}  // namespace

namespace {

// Someone else writes the file while it is open (a POSIX host lets writers
// in): whether it is replaced by a new file or written over in place (it has
// a second name), the new bytes never take the place of what was written
// meanwhile.
TEST_F(PosixReplacing, AFileChangedSinceItWasReadIsLeftAsItIs) {
  struct Case {
    const char* what;
    bool linked;
    bool whileWritten;  // changed as the new copy is complete, just before it takes its place
  };
  const Case cases[] = {
      {"replaced by a new file", false, false},
      {"written over in place", true, false},
      {"changed as the new copy is done", false, true},
  };
  for (const Case& c : cases) {
    writeBytes("A.ZIP", "read");
    if (c.linked)
      fs::create_hard_link("A.ZIP", "LINK.ZIP");
    ReplaceableFile opened;
    ASSERT_TRUE(opened.open("A.ZIP", ReplaceableFile::Access::Change)) << c.what;
    ASSERT_TRUE(opened.read()) << c.what;
    const auto change = [] { writeBytes("A.ZIP", "written meanwhile"); };
    dos::NewFileNote note;
    if (c.whileWritten)
      note = [&](const std::string&, const dos::FileIdentity&, bool complete) {
        if (complete)
          change();
      };
    else
      change();
    const Status replaced = opened.replace("new", "", note);
    ASSERT_FALSE(replaced) << c.what;
    EXPECT_EQ(replaced.kind(), Failure::Kind::ChangedDuringRun)
        << c.what << ": " << replaced.reason();
    EXPECT_EQ(readBytes(file("A.ZIP")), "written meanwhile") << c.what;
    fs::remove("LINK.ZIP");
    EXPECT_EQ(namesInDir(), std::vector<std::string>{"A.ZIP"}) << c.what;
  }
}

}  // namespace
