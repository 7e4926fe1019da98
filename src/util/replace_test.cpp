// The one routine that puts new contents in a file's place, on any host.
#include "util/replace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "util/files.h"
#include "util/names.h"
#include "util/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;

using dos::Exact;
using dos::ReplaceableFile;
using scratch_test::readBytes;
using scratch_test::writeBytes;

using Replacing = scratch_test::ScratchDirTest;

TEST_F(Replacing, TheNewFileTakesOverTheOriginalsAttributes) {
  writeBytes("original", "old");
  // Not every file system keeps the hidden attribute, so it is read back first; where it did not
  // stick, only the contents and the directory listing are checked.
  const bool keepsAttributes = dos::setAttributes(Exact("original"), dos::attrHidden) &&
                               dos::getAttributes(Exact("original")) == dos::attrHidden;
  ASSERT_TRUE(dos::replaceContents("original", "new contents", "")) << "replaced";
  EXPECT_EQ(readBytes(file("original")), "new contents");
  if (keepsAttributes) {
    EXPECT_EQ(dos::getAttributes(Exact("original")), dos::attrHidden);
  }
  EXPECT_EQ(namesInDir(), std::vector<std::string>{"original"});
}

// The bytes are written under made.new and then moved to the free name, so one entry is left.
TEST_F(Replacing, AMissingFileIsMadeThroughTheNewName) {
  ASSERT_TRUE(dos::replaceContents("made", "bytes", "made.new"));
  EXPECT_EQ(readBytes(file("made")), "bytes");
  EXPECT_EQ(namesInDir(), std::vector<std::string>{"made"});
}

// The name was free when the new file was begun; a file a stranger made
// under it meanwhile is never replaced, and the new file goes again.
TEST_F(Replacing, AFileThatAppearsWhileAMissingOneIsWrittenIsLeftAlone) {
  // The note runs twice for a new file: with complete false once it is named, then with true once
  // it is written. Acting on the second call puts the stranger's file there after the path was
  // found missing, but before the move.
  const dos::NewFileNote stranger = [](const std::string&, const dos::FileIdentity&,
                                       bool complete) {
    if (complete)
      writeBytes("made", "a stranger's file");
  };
  // The empty name makes the routine choose its own; neither kind of new file may stay behind.
  for (const char* newName : {"made.new", ""}) {
    const Status made = dos::replaceContents("made", "bytes", newName, stranger);
    ASSERT_FALSE(made) << newName;
    EXPECT_EQ(made.reason(), "made appeared while it was written; left alone") << newName;
    EXPECT_EQ(readBytes(file("made")), "a stranger's file") << newName;
    EXPECT_EQ(namesInDir(), std::vector<std::string>{"made"}) << newName;
    // The next pass must start with the name missing again, or it would replace an existing file
    // instead.
    ASSERT_TRUE(fs::remove("made"));
  }
}

TEST_F(Replacing, WhatIsNoRegularFileIsRefusedAndKept) {
  fs::create_directory("dir");
  ReplaceableFile opened;
  EXPECT_NE(opened.open("dir", ReplaceableFile::Access::Read).reason().find("not a regular file"),
            std::string::npos);
  // The failed open left no file open, so there is nothing to replace.
  EXPECT_FALSE(opened.replace("x"));
  EXPECT_FALSE(dos::replaceContents("dir", "x", ""));
  EXPECT_TRUE(fs::is_directory("dir"));
  // Opening never creates: a missing file is an error for Change too.
  EXPECT_FALSE(opened.open("missing", ReplaceableFile::Access::Change));
  EXPECT_FALSE(fs::exists("missing"));
}

TEST_F(Replacing, ANewNameTakenByAnotherFileIsNeitherUsedNorRemoved) {
  writeBytes("original", "old");
  writeBytes("original.new", "a caller's file");
  // A name given by the caller is made exclusively; when it is taken, the call fails and tries no
  // other.
  EXPECT_FALSE(dos::replaceContents("original", "new", "original.new"));
  EXPECT_EQ(readBytes(file("original")), "old");
  EXPECT_EQ(readBytes(file("original.new")), "a caller's file");
  // Without a name of its own, the first free one beside it is taken.
  writeBytes("original.$0", "another caller's file");
  ReplaceableFile opened;
  ASSERT_TRUE(opened.open("original", ReplaceableFile::Access::Change));
  // With original.$0 taken, the next number, original.$1, is used; it is gone from the listing
  // below because it became original.
  ASSERT_TRUE(opened.replace("new"));
  EXPECT_EQ(readBytes(file("original")), "new");
  EXPECT_EQ(readBytes(file("original.$0")), "another caller's file");
  EXPECT_EQ(namesInDir(), (std::vector<std::string>{"original", "original.$0", "original.new"}));
}

TEST_F(Replacing, ReadGivesTheWholeFile) {
  // The length is given because the string would otherwise end at the zero byte, after one
  // character. Reading in text mode could change the \r\n or stop at \x1a.
  const std::string bytes("a\0b\r\n\x1a tail", 11);
  writeBytes("original", bytes);
  ReplaceableFile opened;
  ASSERT_TRUE(opened.open("original", ReplaceableFile::Access::Read));
  ASSERT_TRUE(opened.read());
  EXPECT_EQ(std::string(opened.contents().begin(), opened.contents().end()), bytes);
}

}  // namespace

namespace {

// Someone else wrote the file after its state was taken: whether it would be
// replaced by a new file or written over in place (it has a second name),
// the new bytes never take the place of what was written meanwhile.
TEST_F(Replacing, AFileChangedSinceItsStateWasTakenIsLeftAsItIs) {
  for (const bool linked : {false, true}) {
    writeBytes("A.ZIP", "read");
    if (linked)
      fs::create_hard_link("A.ZIP", "LINK.ZIP");
    dos::FileState read;
    {
      ReplaceableFile opened;
      ASSERT_TRUE(opened.open("A.ZIP", ReplaceableFile::Access::Read)) << linked;
      read = opened.state();
    }
    writeBytes("A.ZIP", "written meanwhile");
    const Status replaced = dos::replaceContents("A.ZIP", "new", "A.ZIP.new", {}, &read);
    ASSERT_FALSE(replaced) << linked;
    EXPECT_EQ(replaced.kind(), Failure::Kind::ChangedDuringRun) << replaced.reason();
    EXPECT_EQ(readBytes(file("A.ZIP")), "written meanwhile") << linked;
    fs::remove("LINK.ZIP");
    EXPECT_EQ(namesInDir(), std::vector<std::string>{"A.ZIP"}) << linked;
  }
}

// The new contents as parts: the file's own bytes copied to where they go
// now, shifted or not, between new ones; the same whether the file is
// replaced by a new one or written over in place (it has a second name).
TEST_F(Replacing, PartsPutTheFilesOwnBytesWhereTheyGoBetweenNewOnes) {
  using dos::FilePart;
  const struct {
    const char* what;
    std::vector<FilePart> parts;
    const char* result;
  } cases[] = {
      {"a record in the middle made longer",
       {FilePart::copied(0, 4), FilePart::written("RECORD"), FilePart::copied(7, 5)},
       "headRECORDtail."},
      {"two places changed, the bytes between them where they were",
       {FilePart::copied(0, 2), FilePart::written("AD"), FilePart::copied(4, 8),
        FilePart::written(" and more")},
       "heADrectail. and more"},
      {"the end cut", {FilePart::copied(0, 4)}, "head"},
      {"bytes added at the end",
       {FilePart::copied(0, 12), FilePart::written(" more")},
       "headrectail. more"},
  };
  for (const auto& c : cases) {
    for (const bool linked : {false, true}) {
      writeBytes("A.PAK", "headrectail.");
      if (linked)
        fs::create_hard_link("A.PAK", "LINK.PAK");
      ReplaceableFile opened;
      ASSERT_TRUE(opened.open("A.PAK", ReplaceableFile::Access::Change)) << c.what;
      // A rewrite in place is kept first: what it writes over and what it
      // writes, from the first byte it changes.
      std::string kept;
      dos::NewFileNote note;
      note.keeper.keep = [&kept](const std::string&, const dos::FileIdentity&, std::size_t from,
                                 std::string_view oldTail, std::string_view newTail) {
        // Views a keeper may hand to fwrite as they are, empty ones too.
        EXPECT_NE(oldTail.data(), nullptr);
        EXPECT_NE(newTail.data(), nullptr);
        kept = std::to_string(from) + ":" + std::string(oldTail) + ">" + std::string(newTail);
        return true;
      };
      const Status replaced = opened.replaceParts(c.parts, {}, note);
      ASSERT_TRUE(replaced) << c.what << ": " << replaced.reason();
      EXPECT_EQ(readBytes(file("A.PAK")), c.result) << c.what << (linked ? ", linked" : "");
      if (linked) {
        EXPECT_EQ(readBytes(file("LINK.PAK")), c.result) << c.what << ", linked";
        EXPECT_FALSE(kept.empty()) << c.what;
      }
      fs::remove("LINK.PAK");
    }
  }
}

TEST_F(Replacing, PartsThatReachPastTheFileAreRefused) {
  writeBytes("A.PAK", "short");
  ReplaceableFile opened;
  ASSERT_TRUE(opened.open("A.PAK", ReplaceableFile::Access::Change));
  EXPECT_FALSE(opened.replaceParts({dos::FilePart::copied(2, 4)}));
  EXPECT_EQ(readBytes(file("A.PAK")), "short");
}

}  // namespace
