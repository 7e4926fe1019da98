// The description store on a POSIX host: a disk that takes no more, names
// that differ in letter case, links in the way, the owner and mode kept, and
// the attribute word as the host keeps it.
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "descfile/store_test_fixture.h"
#include "util/files.h"
#include "util/names.h"

namespace {

using namespace store_test;

TEST_F(StoreTest, AWriteThatFailsKeepsTheOldFileAndLeavesNoScratchFile) {
  const std::string old = "a.zip one\r\n";
  writeBytes(file("descript.ion"), old);
  // No file may grow past a few bytes: the new one cannot be written.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  expectSaveFailsAndKeeps(old);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(namesInDir(), std::vector<std::string>{"descript.ion"});
}

// Here names that differ only in letter case are two files: an entry in
// other case is taken over only when no file of exactly its name exists.
TEST_F(StoreTest, AnEntryInOtherCaseThatNamesAnotherFileStaysItsOwn) {
  writeBytes(file("descript.ion"),
             "PAIR.ZIP capitals\x04"
             "tail\r\nLONE.ZIP old\r\n");
  writeBytes(file("PAIR.ZIP"), "x");
  DescriptionStore store;
  store.load();
  EXPECT_EQ(store.setEntry("Pair.zip", "mixed"), SetResult::Stored);
  EXPECT_EQ(store.setEntry("lone.zip", "lower"), SetResult::Stored);
  ASSERT_TRUE(store.save().ok());
  EXPECT_EQ(descript(),
            "PAIR.ZIP capitals\x04"
            "tail\r\nlone.zip lower\r\nPair.zip mixed\r\n");
}

// A backslash is a letter of a name here: the entry A\B.ZIP names no file,
// whatever the subdirectory A holds.
TEST_F(StoreTest, AnEntryInOtherCaseIsLookedUpAsOneName) {
  writeBytes(file("descript.ion"), "A\\B.ZIP old\r\n");
  fs::create_directory(file("A"));
  writeBytes(file("A/B.ZIP"), "x");
  writeBytes(file("a\\b.zip"), "x");
  DescriptionStore store;
  store.load();
  EXPECT_EQ(store.setEntry("a\\b.zip", "new"), SetResult::Stored);
  ASSERT_TRUE(store.save().ok());
  EXPECT_EQ(descript(), "a\\b.zip new\r\n");
}

TEST_F(StoreTest, ALinkInTheWayIsNeitherWrittenThroughNorRemoved) {
  writeBytes(file("target"), "target");
  fs::create_symlink("target", file("descript.ion"));
  {
    DescriptionStore store;
    setLowered(store, "b.zip", "two");
    EXPECT_FALSE(store.save().ok());
  }
  EXPECT_TRUE(fs::is_symlink(file("descript.ion")));
  EXPECT_EQ(readBytes(file("target")), "target");
  fs::remove(file("descript.ion"));

  // Links at the names the store tries for its new file are passed over.
  fs::create_symlink("target", file(".descript.ion.link"));
  fs::create_symlink("created", file(".descript.ion.dangling"));
  DescriptionStore store(
      namesInTurn({".descript.ion.link", ".descript.ion.dangling", ".descript.ion.free"}));
  setLowered(store, "b.zip", "two");
  EXPECT_EQ(*store.save(), 1u);
  EXPECT_EQ(descript(), "b.zip two\r\n");
  EXPECT_TRUE(fs::is_symlink(file(".descript.ion.link")));
  EXPECT_TRUE(fs::is_symlink(file(".descript.ion.dangling")));
  EXPECT_EQ(readBytes(file("target")), "target");
  EXPECT_EQ(namesInDir(), (std::vector<std::string>{".descript.ion.dangling", ".descript.ion.link",
                                                    "descript.ion", "target"}));
}

uid_t nobody() {
  const passwd* user = ::getpwnam("nobody");
  return user != nullptr ? user->pw_uid : 65534;
}

// Here names differ by letter case alone: a file named like descript.ion in
// other case is the directory's descript.ion when it is the only such name,
// no file has the name exactly, and it belongs to the user of the run or to
// the directory's owner. Every other such name is left alone.
TEST_F(StoreTest, ADescriptIonInOtherLetterCaseIsTheFileOnlyWhenItIsTheDirectorysOwn) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // each holding "x.zip old"; none: a directory DESCRIPT.ION
    bool othersFiles;                // the files belong to nobody
    bool othersDirectory;            // so does the directory
    std::string taken;               // the file the entries go to
    std::vector<std::string> leftAlone;
    bool anothersFile;
  };
  const Case cases[] = {
      {"the only one, of the user of the run",
       {"DESCRIPT.ION"},
       false,
       false,
       "DESCRIPT.ION",
       {},
       false},
      {"the only one, of another user",
       {"DESCRIPT.ION"},
       true,
       false,
       "descript.ion",
       {"DESCRIPT.ION"},
       true},
      {"the only one, of the directory's owner",
       {"Descript.Ion"},
       true,
       true,
       "Descript.Ion",
       {},
       false},
      {"beside descript.ion",
       {"DESCRIPT.ION", "descript.ion"},
       false,
       false,
       "descript.ion",
       {"DESCRIPT.ION"},
       false},
      {"two of them",
       {"DESCRIPT.ION", "Descript.ion"},
       false,
       false,
       "descript.ion",
       {"DESCRIPT.ION", "Descript.ion"},
       false},
      {"a directory of that name", {}, false, false, "descript.ion", {"DESCRIPT.ION"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only root can give files away.
    if ((c.othersFiles || c.othersDirectory) && ::geteuid() != 0)
      continue;
    for (const std::string& name : namesInDir())
      fs::remove_all(file(name));
    ASSERT_EQ(::chown(scratchDir().c_str(), c.othersDirectory ? nobody() : ::geteuid(), -1), 0);
    if (c.files.empty())
      fs::create_directory(file("DESCRIPT.ION"));
    for (const std::string& name : c.files) {
      writeBytes(file(name), "x.zip old\r\n");
      ASSERT_EQ(::chmod(file(name).c_str(), 0640), 0);
      if (c.othersFiles) {
        ASSERT_EQ(::chown(file(name).c_str(), nobody(), -1), 0);
      }
    }
    DescriptionStore store;
    const LoadResult loaded = store.load();
    EXPECT_EQ(loaded.fileName, c.taken);
    EXPECT_EQ(loaded.leftAlone, c.leftAlone);
    EXPECT_EQ(loaded.leftAloneAsAnothersFile, c.anothersFile);
    EXPECT_EQ(store.setEntry("x.zip", "new"), SetResult::Stored);
    ASSERT_TRUE(store.save().ok());

    // The file taken had its entry replaced, or is new.
    const bool existed = std::find(c.files.begin(), c.files.end(), c.taken) != c.files.end();
    EXPECT_EQ(loaded.existed, existed);
    EXPECT_EQ(readBytes(file(c.taken)), "x.zip new\r\n");
    for (const std::string& name : c.leftAlone)
      if (!fs::is_directory(file(name))) {
        EXPECT_EQ(readBytes(file(name)), "x.zip old\r\n") << name;
      }
    // It keeps its owner and mode.
    struct stat info {};
    ASSERT_EQ(::stat(file(c.taken).c_str(), &info), 0);
    if (existed) {
      EXPECT_EQ(info.st_mode & 07777, 0640u);
      EXPECT_EQ(info.st_uid, c.othersFiles ? nobody() : ::geteuid());
    }
  }
  ::chown(scratchDir().c_str(), ::geteuid(), -1);
}

TEST_F(StoreTest, TheNewFileKeepsTheOldOnesModeAndGroup) {
  writeBytes(file("descript.ion"), "a.zip one\r\n");
  ASSERT_EQ(::chmod(file("descript.ion").c_str(), 0660), 0);
  struct stat before {};
  ASSERT_EQ(::stat(file("descript.ion").c_str(), &before), 0);
  DescriptionStore store;
  setLowered(store, "b.zip", "two");
  EXPECT_EQ(*store.save(), 2u);
  struct stat after {};
  ASSERT_EQ(::stat(file("descript.ion").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0660u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written in place
}

TEST_F(StoreTest, AFileWithMoreNamesIsWrittenInPlaceAndKeepsThemAll) {
  writeBytes(file("descript.ion"), "a.zip one\r\n");
  fs::create_hard_link(file("descript.ion"), file("other-name"));
  DescriptionStore store;
  setLowered(store, "b.zip", "two");
  EXPECT_EQ(*store.save(), 2u);
  EXPECT_EQ(descript(), "a.zip one\r\nb.zip two\r\n");
  EXPECT_EQ(readBytes(file("other-name")), "a.zip one\r\nb.zip two\r\n");
  EXPECT_EQ(namesInDir(), (std::vector<std::string>{"descript.ion", "other-name"}));
}

TEST_F(StoreTest, SavedFileHasExactlyTheHiddenAttribute) {
  const unsigned attributes = attributesSavedOverReadOnlySystem();
  if (attributes == 0)
    GTEST_SKIP() << "this file system keeps no DOS attributes";
  EXPECT_EQ(attributes, dos::attrHidden);
}

}  // namespace
