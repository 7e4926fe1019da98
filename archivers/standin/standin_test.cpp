/*
 * Tests finding, rewriting and refusing archives in a fresh directory for each test, and the
 * choice of personality from a program path. The file tests create entries by exact name, act
 * through findArchive or OpenArchive, and then check what the directory holds.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "archive/formats/archive_file.h"
#include "standin.h"
#include "standin_files.h"
#include "standin_test_dir.h"

namespace {

// ---------------------------------------------------------------- files

TEST_F(InTempDir, FindArchiveIgnoresCaseOfNameAndExtension) {
  // The two names differ by more than case, so each lookup has at most one match and no tie to
  // break.
  write("ToolBox.Zip", {});
  write("OTHER.ZIP", {});
  const struct {
    std::string base, found, error;
  } cases[] = {
      {"TOOLBOX", "ToolBox.Zip", ""},     {"toolbox.ZIP", "ToolBox.Zip", ""},
      {"OTHER", "OTHER.ZIP", ""},         {"other.zip", "OTHER.ZIP", ""},
      {"missing", "", "no such archive"},
  };
  for (const auto& c : cases)
    expectFound(c.base, c.found, c.error);
}

TEST_F(InTempDir, RewriteReplacesTheArchiveAndLeavesNoTemporaryBehind) {
  write("A.ZIP", toBytes("old"));
  {
    // The inner block ends the archive's life before the result is read and the entries are
    // counted.
    OpenArchive archive;
    ASSERT_TRUE(archive.open(at("A.ZIP"), true));
    EXPECT_EQ(toString(*archive.content()), "old");
    ASSERT_TRUE(archive.rewrite(toBytes("new content")));
  }
  Bytes content;
  ASSERT_EQ(readFile(at("A.ZIP"), content), "");
  EXPECT_EQ(toString(content), "new content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(InTempDir, ADirectoryOfTheArchivesNameIsRefused) {
  std::filesystem::create_directory(dir / "DIR.ZIP");
  std::string path;
  // The search accepts a directory as a match; the refusal comes from opening it.
  ASSERT_EQ(findArchive(at("DIR"), "zip", path), "");
  OpenArchive archive;
  EXPECT_NE(archive.open(path, false).reason().find("not a regular file"), std::string::npos);
  // After a failed open there is nothing to replace, so rewriting must fail too.
  EXPECT_FALSE(archive.rewrite(toBytes("x")));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "DIR.ZIP"));
}

TEST(Personality, ComesFromTheProgramName) {
  const struct {
    const char* path;
    const char* personality;
  } cases[] = {{"/usr/libexec/labelist/archivers/pkzip", "pkzip"},
               {"C:\\BIN\\PAK.EXE", "pak"},
               {"zoo", "zoo"},
               {"labelist_standin", ""},
               {"zoology", ""}};
  // The whole name must match, so "zoology" gives an empty personality although it begins with
  // "zoo".
  for (const auto& c : cases) {
    EXPECT_EQ(personalityOf(c.path), c.personality) << c.path;
  }
}

}  // namespace
