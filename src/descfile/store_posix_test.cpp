// The description store on a POSIX host: a disk that is full, and the
// attribute word as the host keeps it.
#include <gtest/gtest.h>

#include <string>

#include "descfile/store_test_fixture.h"
#include "util/dos.h"

namespace {

using namespace store_test;

TEST_F(StoreTest, AFullDiskKeepsTheOldFileAndLeavesNoScratchFile) {
  const std::string old = "a.zip one\r\n";
  writeBytes(file("descript.ion"), old);
  fs::create_symlink("/dev/full", file("descript.ion.new"));
  expectSaveFailsAndKeeps(old);
  EXPECT_FALSE(fs::exists(fs::symlink_status(file("descript.ion.new"))));
}

// Here names that differ only in letter case are two files: an entry in
// other case is taken over only when no file of exactly its name exists.
TEST_F(StoreTest, AnEntryInOtherCaseThatNamesAnotherFileStaysItsOwn) {
  writeBytes(file("descript.ion"), "PAIR.ZIP capitals\x04" "tail\r\nLONE.ZIP old\r\n");
  writeBytes(file("PAIR.ZIP"), "x");
  DescriptionStore store;
  store.load();
  EXPECT_EQ(store.setEntry("Pair.zip", "mixed"), SetResult::Stored);
  EXPECT_EQ(store.setEntry("lone.zip", "lower"), SetResult::Stored);
  store.save();
  EXPECT_EQ(descript(), "PAIR.ZIP capitals\x04" "tail\r\nlone.zip lower\r\nPair.zip mixed\r\n");
}

TEST_F(StoreTest, SavedFileHasExactlyTheHiddenAttribute) {
  writeBytes(file("DESCRIPT.ION"), "a.zip one\r\n");
  dos::setAttributes("DESCRIPT.ION", dos::attrReadOnly | dos::attrSystem | dos::attrArchive);
  DescriptionStore store;
  setLowered(store, "b.zip", "two");
  EXPECT_EQ(store.save().entries, 2);
  EXPECT_EQ(namesInDir(), std::vector<std::string>{"DESCRIPT.ION"});
  const unsigned attributes = dos::getAttributes("DESCRIPT.ION");
  if (attributes == 0)
    GTEST_SKIP() << "this file system keeps no DOS attributes";
  EXPECT_EQ(attributes, dos::attrHidden);
}

}  // namespace
