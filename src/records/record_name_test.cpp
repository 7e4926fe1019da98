#include "records/record_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Where the bytes end, a name ends only when they are the whole line: the
// search passes whether they are, the reader takes them as the line.
TEST(RecordName, ANameEndsWhereTheBytesEndOnlyWhenTheyAreTheLine) {
  struct Case {
    std::string bytes, form;
    bool ignoreCase;
    std::size_t whole, cut;  // the length found when the bytes are the line, and when cut
  } const cases[] = {
      {"FOO.ZIP", "FOO.ZIP", false, 7, 0},   {"FOO.ZIP 1", "FOO.ZIP", false, 7, 7},
      {"FOO.ZIP\t1", "foo.zip", true, 7, 7}, {"FOO.ZIP\n", "FOO.ZIP", false, 7, 7},
      {"FOO.ZIP", "foo.zip", false, 0, 0},   {"FOO.ZIPX", "FOO.ZIP", false, 0, 0},
      {"FOO", "FOO.ZIP", false, 0, 0},       {"FOO.ZIP", "", false, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formAtStart(c.bytes, c.form, c.ignoreCase, true), c.whole) << c.bytes;
    EXPECT_EQ(formAtStart(c.bytes, c.form, c.ignoreCase, false), c.cut) << c.bytes;
  }
}

TEST(RecordName, AQuotedNameEndsAtTheFirstQuoteBehindWhichANameMayEnd) {
  struct Case {
    std::string bytes;
    std::size_t whole, cut;
  } const cases[] = {
      {"\"a b\" 1", 5, 5}, {"\"a b\"", 5, 0},         {"\"a\"b c\" 1", 7, 7}, {"\"a\"b c\"", 7, 0},
      {"\"a b\"\n", 5, 5}, {"\"unclosed name", 0, 0}, {"plain", 0, 0},        {"", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quotedNameAtStart(c.bytes, true), c.whole) << c.bytes;
    EXPECT_EQ(quotedNameAtStart(c.bytes, false), c.cut) << c.bytes;
  }
}

}  // namespace
