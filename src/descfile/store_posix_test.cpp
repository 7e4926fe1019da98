// The description store on a POSIX host: a disk that takes no more, names
// that differ in letter case, links in the way, the owner and mode kept, and
// the attribute word as the host keeps it.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "descfile/store_test_fixture.h"
#include "util/files.h"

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
  store.save();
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
  store.save();
  EXPECT_EQ(descript(), "a\\b.zip new\r\n");
}

TEST_F(StoreTest, ALinkInTheWayIsNeitherWrittenThroughNorRemoved) {
  writeBytes(file("target"), "target");
  for (const char* name : {"descript.ion.new", "descript.ion"}) {
    SCOPED_TRACE(name);
    fs::create_symlink("target", file(name));
    DescriptionStore store;
    setLowered(store, "b.zip", "two");
    EXPECT_EQ(store.save().status, SaveResult::Status::NotUpdated);
    EXPECT_TRUE(fs::is_symlink(file(name)));
    EXPECT_EQ(readBytes(file("target")), "target");
    fs::remove(file(name));
  }
  EXPECT_EQ(namesInDir(), std::vector<std::string>{"target"});
}

TEST_F(StoreTest, AnUpperCaseDescriptIonIsAnotherFile) {
  writeBytes(file("DESCRIPT.ION"), "a.zip one\r\n");
  DescriptionStore store;
  setLowered(store, "b.zip", "two");
  EXPECT_EQ(store.save().entries, 1);
  EXPECT_EQ(namesInDir(), (std::vector<std::string>{"DESCRIPT.ION", "descript.ion"}));
  EXPECT_EQ(readBytes(file("DESCRIPT.ION")), "a.zip one\r\n");
  EXPECT_EQ(descript(), "b.zip two\r\n");
}

TEST_F(StoreTest, TheNewFileKeepsTheOldOnesModeAndGroup) {
  writeBytes(file("descript.ion"), "a.zip one\r\n");
  ASSERT_EQ(::chmod(file("descript.ion").c_str(), 0660), 0);
  struct stat before {};
  ASSERT_EQ(::stat(file("descript.ion").c_str(), &before), 0);
  DescriptionStore store;
  setLowered(store, "b.zip", "two");
  EXPECT_EQ(store.save().entries, 2);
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
  EXPECT_EQ(store.save().entries, 2);
  EXPECT_EQ(descript(), "a.zip one\r\nb.zip two\r\n");
  EXPECT_EQ(readBytes(file("other-name")), "a.zip one\r\nb.zip two\r\n");
  EXPECT_EQ(namesInDir(), (std::vector<std::string>{"descript.ion", "other-name"}));
}

TEST_F(StoreTest, SavedFileHasExactlyTheHiddenAttribute) {
  writeBytes(file("descript.ion"), "a.zip one\r\n");
  dos::setAttributes("descript.ion", dos::attrReadOnly | dos::attrSystem | dos::attrArchive);
  DescriptionStore store;
  setLowered(store, "b.zip", "two");
  EXPECT_EQ(store.save().entries, 2);
  EXPECT_EQ(namesInDir(), std::vector<std::string>{"descript.ion"});
  const unsigned attributes = dos::getAttributes("descript.ion");
  if (attributes == 0)
    GTEST_SKIP() << "this file system keeps no DOS attributes";
  EXPECT_EQ(attributes, dos::attrHidden);
}

}  // namespace
