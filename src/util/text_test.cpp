#include "util/text.h"

#include <gtest/gtest.h>

#include <functional>

TEST(IndexOfChar, FindsFirstPositionAndNeverTheTerminator) {
  EXPECT_EQ(indexOfChar("a.b.c", '.'), 1);
  EXPECT_EQ(indexOfChar("abc", 'x'), -1);
  EXPECT_EQ(indexOfChar("abc", '\0'), -1);
  for (const char c : {'a', ' ', '.', '\0'})
    EXPECT_EQ(indexOfChar("", c), -1);
}

struct InPlaceCase {
  const char* what;
  std::function<void(std::string&)> apply;
  std::string input;
  std::string expected;
};

TEST(TextInPlace, EdgeCases) {
  const InPlaceCase cases[] = {
      {"trimTrailing newline and blank", trimTrailing, "abc \n", "abc"},
      {"trimTrailing z is trimmable", trimTrailing, "xyz", "xy"},
      {"trimTrailing tilde", trimTrailing, "a~", "a"},
      {"trimTrailing keeps !", trimTrailing, "a!", "a!"},
      {"trimTrailing DEL and braces", trimTrailing, "a{|}\x7f", "a"},
      {"trimTrailing blanks", trimTrailing, "   ", ""},
      {"trimTrailing empty", trimTrailing, "", ""},
      {"trimTrailing code page byte", trimTrailing, "caf\x82", "caf"},
      {"trimTrailing inner blanks stay", trimTrailing, "a b\t", "a b"},
      {"trimAndSpace newline", trimAndSpace, "abc\n", "abc "},
      {"trimAndSpace grows", trimAndSpace, "abc", "abc "},
      {"trimAndSpace z", trimAndSpace, "fizz", "fi "},
      {"trimAndSpace empty", trimAndSpace, "", " "},
      {"trimAndSpace blanks", trimAndSpace, "    ", " "},
      {"trimAndSpace code page byte", trimAndSpace, "caf\x82", "caf "},
      {"stripLeadingSpaces", stripLeadingSpaces, "  a b  ", "a b  "},
      {"stripLeadingSpaces tab stops", stripLeadingSpaces, "\t a", "\t a"},
      {"stripLeadingSpaces blanks", stripLeadingSpaces, "   ", ""},
      {"padLeft 3", [](std::string& s) { padLeft(s, 3, '*'); }, "abc", "***abc"},
      {"padLeft 0", [](std::string& s) { padLeft(s, 0, '*'); }, "abc", "abc"},
      {"padLeft -2", [](std::string& s) { padLeft(s, -2, '*'); }, "abc", "abc"},
      {"padLeft empty", [](std::string& s) { padLeft(s, 2, ' '); }, "", "  "},
  };
  for (const InPlaceCase& c : cases) {
    std::string s = c.input;
    c.apply(s);
    EXPECT_EQ(s, c.expected) << c.what;
  }
}

TEST(DeleteChars, RemovesFromOneBasedStart) {
  struct Case {
    std::string input;
    int start, count;
    int result;
    std::string expected;
  } const cases[] = {
      {"abcdef", 2, 3, 0, "aef"},
      {"abcdef", 5, 10, 0, "abcd"},
      {"abcdef", 6, 1, 0, "abcde"},
      {"abc", 1, 0, 0, "abc"},
      {"abc", 1, 3, 0, ""},
      {"abc", 4, 1, -1, "abc"},
      {"abc", 0, 1, -1, "abc"},
      {"abc", -5, 1, -1, "abc"},
      {"abc", 2, -1, 0, "abc"},
      {"", 0, 1, -1, ""},
      {"", 1, 1, -1, ""},
      {"", 2, 0, -1, ""},
  };
  for (const Case& c : cases) {
    std::string s = c.input;
    EXPECT_EQ(deleteChars(s, c.start, c.count), c.result) << c.input << " " << c.start;
    EXPECT_EQ(s, c.expected) << c.input << " " << c.start << " " << c.count;
  }
}

TEST(SplitBaseExt, SplitsAtFirstDotWithinFirstWord) {
  struct Case {
    std::string name, base, ext;
  } const cases[] = {
      {"FOO.ZIP", "FOO", "ZIP"},
      {"README", "README", ""},
      {".ZIP", "", "ZIP"},
      {"FOO.", "FOO.", ""},
      {"A.B C", "A", "B"},
      {"AB CD.ZIP", "AB CD.ZIP", ""},
      {"A. B", "A. B", ""},
      {"A.B.C", "A", "B.C"},
      {"", "", ""},
      {"A-VERY-LONG-NAME-THAT-NO-DOS-DIRECTORY-WOULD-EVER-HOLD-ANYWHERE.ARCHIVE",
       "A-VERY-LONG-NAME-THAT-NO-DOS-DIRECTORY-WOULD-EVER-HOLD-ANYWHERE", "ARCHIVE"},
  };
  for (const Case& c : cases) {
    std::string base = "junk", ext = "junk";
    splitBaseExt(c.name, base, ext);
    EXPECT_EQ(base, c.base) << c.name;
    EXPECT_EQ(ext, c.ext) << c.name;
  }
}
