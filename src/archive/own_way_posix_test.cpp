// The program's own way on a POSIX host, where the replace routine gives an
// archive's new copy the old one's time stamp, mode and attributes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/commenter.h"
#include "archive/own_way.h"
#include "archive/own_way_test_fixture.h"
#include "util/files.h"
#include "util/names.h"
#include "util/scratch_dir_test.h"

namespace {

using namespace own_way_test;

using OwnWayOnPosix = scratch_test::ScratchDirTest;

// The built-in archivers open the archive once and judge it on the open
// file: one that DOS would refuse as read-only (its attribute, or its mode)
// is refused before anything runs, and a new archive takes the old one's
// place with its time stamp, mode and attributes, so that the file loop
// has nothing to restore.
TEST_F(OwnWayOnPosix, TheNewArchiveKeepsTheStampModeAndAttributesAndAReadOnlyOneIsRefused) {
  const std::string archive = sampleZipText();
  const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  using fs::perms;
  struct Case {
    const char* name;
    unsigned attributes;
    perms mode;
    bool done;
  } const cases[] = {
      {"PLAIN.ZIP", dos::attrArchive, perms::owner_read | perms::owner_write | perms::group_read,
       true},
      {"DOSRO.ZIP", dos::attrReadOnly, perms::owner_read | perms::owner_write, false},
      {"MODERO.ZIP", 0, perms::owner_read | perms::group_read, false},
  };
  for (const Case& c : cases) {
    writeBytes(c.name, archive);
    ASSERT_TRUE(dos::setAttributes(dos::Exact(c.name), c.attributes)) << c.name;
    fs::permissions(c.name, c.mode);
    fs::last_write_time(c.name, stamp);
    const unsigned attributes = dos::getAttributes(dos::Exact(c.name));
    if (c.attributes != 0 && attributes != c.attributes)
      continue;  // a file system that keeps no DOS attributes
    ArchiveCommenter commenter;
    const ArchiverStep step = commenter.installComment(c.name, recordLines);
    EXPECT_EQ(fs::last_write_time(c.name), stamp) << c.name;
    EXPECT_EQ(fs::status(c.name).permissions(), c.mode) << c.name;
    EXPECT_EQ(dos::getAttributes(dos::Exact(c.name)), attributes) << c.name;
    if (c.done) {
      EXPECT_EQ(step.outcome, Step::Done) << c.name;
      EXPECT_TRUE(step.stampKept) << c.name;
      EXPECT_NE(readBytes(c.name), archive) << c.name;
    } else {
      EXPECT_EQ(step.outcome, Step::Failed) << c.name;
      EXPECT_FALSE(step.ran()) << c.name << ": refused before anything ran";
      EXPECT_EQ(step.reason, readOnlyRefusal(c.name));
      EXPECT_EQ(readBytes(c.name), archive) << c.name;
    }
    fs::permissions(c.name, perms::owner_read | perms::owner_write);
    fs::remove(c.name);
  }
}

}  // namespace
