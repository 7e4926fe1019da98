// Files on a POSIX host in particular: DOS attributes in user.DOSATTRIB.
#include "util/files.h"
#include "util/names.h"

#include <gtest/gtest.h>

#include <string>

#include "util/scratch_posix_test.h"

namespace {

using scratch_test::PosixScratch;
using scratch_test::readBytes;
using scratch_test::writeBytes;

using DosAttributes = PosixScratch;

// The attribute is kept where Samba and Wine look for it: the text "0x2".
TEST_F(DosAttributes, AreKeptInTheExtendedAttributeAsText) {
  writeBytes("descript.ion", "x");
  if (!shell("command -v getfattr >/dev/null && command -v setfattr >/dev/null"))
    GTEST_SKIP() << "getfattr and setfattr (package attr) are needed";
  if (!shell("setfattr -n user.probe -v 1 descript.ion 2>/dev/null"))
    GTEST_SKIP() << "this file system refuses user extended attributes";

  EXPECT_EQ(dos::getAttributes(dos::Exact("descript.ion")), 0u);
  ASSERT_TRUE(dos::setAttributes(dos::Exact("descript.ion"), dos::attrHidden));
  ASSERT_TRUE(shell("getfattr --only-values -n user.DOSATTRIB descript.ion >raw"));
  EXPECT_EQ(readBytes("raw"), "0x2");
  EXPECT_EQ(dos::getAttributes(dos::Exact("descript.ion")), dos::attrHidden);

  struct Case {
    const char* value;  // as setfattr takes it
    unsigned attributes;
  } const cases[] = {
      {"'\"0x22\"'", 0x22},
      {"0x3078323100", 0x21},  // "0x21" and a NUL, as Samba writes it
      {"0x0000050005000000110000000200000092e728806e93dd01", 0x02},  // Samba's binary record
      {"'\"0XA\"'", 0x0A},
      {"'\"22\"'", 0},
      {"'\"0x\"'", 0},
      {"'\"0x2g\"'", 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(shell(std::string("setfattr -n user.DOSATTRIB -v ") + c.value + " descript.ion"));
    EXPECT_EQ(dos::getAttributes(dos::Exact("descript.ion")), c.attributes) << c.value;
  }
}

TEST_F(DosAttributes, AMissingFileHasNone) {
  EXPECT_EQ(dos::getAttributes(dos::Exact("missing")), 0u);
  EXPECT_FALSE(dos::setAttributes(dos::Exact("missing"), dos::attrHidden));
}

}  // namespace
