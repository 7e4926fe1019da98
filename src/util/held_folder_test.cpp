/*
 * Checks that a file placed in a held folder stays tied to that folder and not to the current
 * directory. The tests build small trees under relative paths in the fixture's scratch directory,
 * hold folders or place typed names there, then open, classify or compare what they got. Since the
 * current directory decides what a typed path means, a test that changes it goes back before it
 * uses the next one.
 */
#include "util/held_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "util/append_target.h"
#include "util/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;
using scratch_test::readBytes;
using HeldFolders = scratch_test::ScratchDirTest;

// A file placed is reached in its folder whichever directory is current
// later, and by a name as typed with the DOS separator.
TEST_F(HeldFolders, AFilePlacedIsOpenedInItsFolderWhateverIsCurrent) {
  fs::create_directories("area/lists");
  fs::create_directories("other");
  for (const char* typed : {"area/lists/FILES.BBS", "area\\lists\\NEW.BBS"}) {
    const Result<dos::FileInFolder> file = dos::placeTyped(typed);
    ASSERT_TRUE(file) << typed << ": " << file.reason();
    // Placing came first, so an open that still used the typed relative path would look under
    // "other".
    ASSERT_TRUE(dos::changeDir("other"));
    dos::TextFile stream = dos::openText(*file, dos::OpenMode::Append, true);
    ASSERT_TRUE(stream) << typed;
    ASSERT_TRUE(dos::writeLine(*stream, "A.ZIP its record"));
    ASSERT_TRUE(dos::closeText(stream));
    EXPECT_EQ(dos::entryKind(*file, true), dos::EntryKind::Regular) << typed;
    const Result<dos::Text> text = dos::readText(*file, true);
    ASSERT_TRUE(text) << typed;
    EXPECT_EQ(text->bytes, "A.ZIP its record\n") << typed;
    ASSERT_TRUE(dos::changeDir(".."));
    // On the disk the line ends in CR LF, though readText above gave it back with LF alone.
    EXPECT_EQ(readBytes(fs::path("area") / "lists" / file->name), "A.ZIP its record\r\n") << typed;
  }
  EXPECT_TRUE(fs::is_empty("other"));
  // The folder must be there: nothing is made on the way.
  EXPECT_FALSE(dos::placeTyped("area/missing/FILES.BBS"));
  EXPECT_FALSE(dos::placeInArea("area/missing/FILES.BBS"));
}

// Only names of the folder are opened in it, never a path, nor "." or "..".
TEST_F(HeldFolders, OnlyANameOfTheFolderIsOpenedInIt) {
  fs::create_directories("area/sub");
  scratch_test::writeBytes("area/sub/list", "x");
  const Result<dos::HeldFolder> area = dos::HeldFolder::typed("area");
  ASSERT_TRUE(area);
  // "sub/list" does exist, so its refusal comes from the form of the name and not from a missing
  // file.
  for (const char* name : {"sub/list", "..", ".", ""}) {
    const dos::FileInFolder file{*area, name};
    EXPECT_FALSE(dos::openText(file, dos::OpenMode::Read, false)) << name;
    EXPECT_FALSE(dos::openText(file, dos::OpenMode::Append, false)) << name;
    EXPECT_EQ(dos::entryKind(file, false), dos::EntryKind::Missing) << name;
  }
  EXPECT_TRUE(
      dos::openText(dos::FileInFolder{*area->below("sub"), "list"}, dos::OpenMode::Read, true));
}

TEST_F(HeldFolders, AFolderLiesWithinItselfAndTheFoldersAboveIt) {
  fs::create_directories("top/a/b");
  fs::create_directories("beside");
  const auto held = [](const char* path) { return dos::HeldFolder::typed(path).take(); };
  EXPECT_TRUE(dos::liesWithin(held("top/a/b"), held("top")));
  EXPECT_TRUE(dos::liesWithin(held("top"), held("top")));
  // The ".." is resolved before comparing: this is top/a itself, and a folder lies within itself.
  EXPECT_TRUE(dos::liesWithin(held("top/a/b/.."), held("top/a")));
  EXPECT_FALSE(dos::liesWithin(held("top"), held("top/a")));
  EXPECT_FALSE(dos::liesWithin(held("beside"), held("top")));
  EXPECT_TRUE(held("top").isCurrent() == false);
  EXPECT_TRUE(held(".").isCurrent());
}

}  // namespace
