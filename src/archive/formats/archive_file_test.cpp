// An archive as a file: the check reads only, the comment set changes the
// file only where it changes the bytes.
#include "archive/formats/archive_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/formats/test_archives.h"
#include "util/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;
using namespace sample_archives;
using scratch_test::readBytes;
using scratch_test::writeBytes;

using ArchiveFile = scratch_test::ScratchDirTest;

// A read-only archive is still checked (and left as it was); a refused one
// is named with the format's reason.
TEST_F(ArchiveFile, TheCheckReadsOnlyAndNamesTheArchive) {
  const struct {
    const char* name;
    const ArchiveFormat& format;
    Bytes archive;
    const char* reason;  // empty: taken
  } cases[] = {
      {"A.ZIP", zipFormat(), makeZip(kMembers), ""},
      {"B.ZIP", zipFormat(), toBytes("plain text"), "B.ZIP: not a ZIP archive"},
      {"C.PAK", pakFormat(), makeArc(kMembers), ""},
      {"D.ZOO", zooFormat(), makeZoo({kMembers[0]}, true), "D.ZOO: the archive holds no member"},
  };
  for (const auto& c : cases) {
    const std::string bytes = toString(c.archive);
    writeBytes(c.name, bytes);
    // Without write permission the check can pass only if it opens the archive for reading, not
    // for change.
    fs::permissions(c.name,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const Status checked = checkAt(c.format, c.name);
    EXPECT_EQ(checked.ok(), std::string(c.reason).empty()) << c.name << ": " << checked.reason();
    // Compares the beginning only, so a reason may go on after the text in the table. An empty
    // reason matches any text, which is why the line above tests success separately.
    EXPECT_EQ(checked.reason().rfind(c.reason, 0), 0u) << c.name << ": " << checked.reason();
    EXPECT_EQ(readBytes(c.name), bytes) << c.name;
  }
  // One file was written for each case, so a temporary file left behind would raise the count.
  EXPECT_EQ(namesInDir().size(), std::size(cases)) << "nothing made beside them";
}

// The comment's check, for the dry run, refuses what setting the comment
// refuses, for the same reason, the comment's own faults too; it writes
// nothing.
TEST_F(ArchiveFile, TheCommentCheckRefusesWhatSettingTheCommentRefuses) {
  // One byte more than a 16-bit length can hold (65535). The ZIP and ZOO rows refuse it, while the
  // PAK row takes it.
  const Bytes tooLong(65536, 'x');
  const struct {
    const char* name;
    const ArchiveFormat& format;
    Bytes archive;
    Bytes comment;
    const char* reason;  // empty: taken
  } cases[] = {
      {"A.ZIP", zipFormat(), makeZip(kMembers), toBytes("new"), ""},
      {"B.ZIP", zipFormat(), makeZip(kMembers), toBytes("ends in PK\5\6"),
       "B.ZIP: comment refused: it holds the end record signature"},
      {"C.ZIP", zipFormat(), makeZip(kMembers), tooLong, "C.ZIP: comment too long"},
      {"D.ZOO", zooFormat(), makeZoo(kMembers), tooLong, "D.ZOO: comment too long"},
      {"E.ZOO", zooFormat(), makeZoo({kMembers[0]}, true), toBytes("new"),
       "E.ZOO: the archive holds no member"},
      {"F.PAK", pakFormat(), makeArc(kMembers), tooLong, ""},
      {"G.PAK", pakFormat(), toBytes("plain text"), toBytes("new"), "G.PAK: not an ARC/PAK"},
  };
  for (const auto& c : cases) {
    const std::string bytes = toString(c.archive);
    writeBytes(c.name, bytes);
    // The check has to run first: in the rows that are taken, setting the comment changes the
    // file, and the check would then see another archive.
    const Status checked = checkCommentAt(c.format, c.name, c.comment);
    EXPECT_EQ(checked.ok(), std::string(c.reason).empty()) << c.name << ": " << checked.reason();
    EXPECT_EQ(checked.reason().rfind(c.reason, 0), 0u) << c.name << ": " << checked.reason();
    // Must stand before setCommentAt, since it shows that the check alone left the bytes as they
    // were.
    EXPECT_EQ(readBytes(c.name), bytes) << c.name;
    const Status set = setCommentAt(c.format, c.name, c.comment);
    EXPECT_EQ(set.ok(), checked.ok()) << c.name;
    // Compares the reasons in full, including whatever follows the beginning tested above.
    EXPECT_EQ(set.reason(), checked.reason()) << c.name;
  }
  // By now some archives have been rewritten too, so this also shows that a replacement leaves no
  // second file behind.
  EXPECT_EQ(namesInDir().size(), std::size(cases)) << "nothing made beside them";
}

TEST_F(ArchiveFile, TheSameCommentOnceMoreLeavesTheFileAsItWas) {
  // Starts from another comment, so the first call has something to change and the second has not.
  writeBytes("A.ZIP", toString(makeZip(kMembers, "old")));
  ASSERT_TRUE(setCommentAt(zipFormat(), "A.ZIP", toBytes("new")));
  EXPECT_EQ(readBytes("A.ZIP"), toString(makeZip(kMembers, "new")));
  const auto before = fs::last_write_time("A.ZIP");
  // Moves the time back an hour, so that a rewrite by the second call would show. Two writes close
  // together could otherwise bear the same time on a file system with coarse time stamps.
  fs::last_write_time("A.ZIP", before - std::chrono::hours(1));
  ASSERT_TRUE(setCommentAt(zipFormat(), "A.ZIP", toBytes("new")));
  EXPECT_EQ(fs::last_write_time("A.ZIP"), before - std::chrono::hours(1)) << "not written";
  EXPECT_EQ(namesInDir(), std::vector<std::string>{"A.ZIP"});
}

}  // namespace
