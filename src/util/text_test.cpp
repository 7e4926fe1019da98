/*
 * Checks the text helpers on literal inputs, mostly as tables whose rows run through one loop.
 * Helpers that edit in place get a fresh copy of each input, so no row depends on an earlier one.
 * The expectations are non-fatal, so a failing row doesn't hide the rows after it. Bytes above
 * 0x7F appear in several tests because plain char may be signed, and a careless comparison would
 * take them for control characters.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

TEST(IndexOfChar, FindsFirstPositionAndNeverTheTerminator) {
  EXPECT_EQ(indexOfChar("a.b.c", '.'), 1);
  // The literal's terminator lies just past the text, so a search for '\0' must stop at the length
  // and give -1, not 3.
  EXPECT_EQ(indexOfChar("abc", 'x'), -1);
  EXPECT_EQ(indexOfChar("abc", '\0'), -1);
  for (const char c : {'a', ' ', '.', '\0'})
    EXPECT_EQ(indexOfChar("", c), -1);
}

// std::function lets plain functions and lambdas with bound arguments share one table; std::string
// fields can hold a NUL inside the text.
struct InPlaceCase {
  const char* what;
  std::function<void(std::string&)> apply;
  std::string input;
  std::string expected;
};

TEST(TextInPlace, EdgeCases) {
  // stripLeadingSpaces only moves the start of a view, so this adapter copies the rest back. The
  // temporary string is needed because the view points into s itself.
  const auto stripped = [](std::string& s) {
    std::string_view view = s;
    stripLeadingSpaces(view);
    s = std::string(view);
  };
  // The control character row passes its length, 11, since a plain literal would end at the first
  // NUL; that length takes in the closing NUL too. trimAndSpace trims first and then adds one
  // blank, so four blanks become one. The number given to padLeft is how many characters to add,
  // not a final width: 3 turns "abc" into six characters, and zero or less adds none.
  const InPlaceCase cases[] = {
      {"trimTrailing newline and blank", trimTrailing, "abc \n", "abc"},
      {"trimTrailing keeps a final z", trimTrailing, "xyz", "xyz"},
      {"trimTrailing keeps a final tilde", trimTrailing, "a~", "a~"},
      {"trimTrailing keeps braces", trimTrailing, "a{}", "a{}"},
      {"trimTrailing keeps !", trimTrailing, "a!", "a!"},
      {"trimTrailing cuts DEL and the bar", trimTrailing, "a{}|\x7f |", "a{}"},
      {"trimTrailing only bars and blanks", trimTrailing, " | ", ""},
      {"trimTrailing every control character", trimTrailing,
       std::string("a\x00\x01\t\x0c\x1a\x1f \r\n", 11), "a"},
      {"trimTrailing blanks", trimTrailing, "   ", ""},
      {"trimTrailing empty", trimTrailing, "", ""},
      {"trimTrailing keeps a code page letter", trimTrailing, "caf\x82", "caf\x82"},
      {"trimTrailing keeps line drawing", trimTrailing, "box \xc4\xd9 ", "box \xc4\xd9"},
      {"trimTrailing keeps UTF-8", trimTrailing, "caf\xc3\xa9\n", "caf\xc3\xa9"},
      {"trimTrailing keeps 0xFF", trimTrailing, "a\xff", "a\xff"},
      {"trimTrailing inner blanks stay", trimTrailing, "a b\t", "a b"},
      {"trimTrailing inner bar stays", trimTrailing, "a|b", "a|b"},
      {"trimAndSpace newline", trimAndSpace, "abc\n", "abc "},
      {"trimAndSpace grows", trimAndSpace, "abc", "abc "},
      {"trimAndSpace keeps a final z", trimAndSpace, "fizz", "fizz "},
      {"trimAndSpace keeps a final tilde", trimAndSpace, "home~", "home~ "},
      {"trimAndSpace cuts the bar", trimAndSpace, "text |", "text "},
      {"trimAndSpace cuts DEL", trimAndSpace, "text\x7f", "text "},
      {"trimAndSpace empty", trimAndSpace, "", " "},
      {"trimAndSpace blanks", trimAndSpace, "    ", " "},
      {"trimAndSpace keeps a code page letter", trimAndSpace, "caf\x82", "caf\x82 "},
      {"trimAndSpace keeps UTF-8", trimAndSpace, "M\xc3\xbcller \n", "M\xc3\xbcller "},
      {"stripLeadingSpaces", stripped, "  a b  ", "a b  "},
      {"stripLeadingSpaces tab stops", stripped, "\t a", "\t a"},
      {"stripLeadingSpaces blanks", stripped, "   ", ""},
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

// A start outside 1 to the length gives -1 and leaves the text alone, even when the count is 0.
// With a valid start, a count past the end is cut short: start 5, count 10 on "abcdef" leaves
// "abcd". A negative count removes nothing and still returns 0.
TEST(DeleteChars, RemovesFromOneBasedStart) {
  struct Case {
    std::string input;
    int start, count;
    int result;
    std::string expected;
  } const cases[] = {
      {"abcdef", 2, 3, 0, "aef"}, {"abcdef", 5, 10, 0, "abcd"}, {"abcdef", 6, 1, 0, "abcde"},
      {"abc", 1, 0, 0, "abc"},    {"abc", 1, 3, 0, ""},         {"abc", 4, 1, -1, "abc"},
      {"abc", 0, 1, -1, "abc"},   {"abc", -5, 1, -1, "abc"},    {"abc", 2, -1, 0, "abc"},
      {"", 0, 1, -1, ""},         {"", 1, 1, -1, ""},           {"", 2, 0, -1, ""},
  };
  for (const Case& c : cases) {
    std::string s = c.input;
    EXPECT_EQ(deleteChars(s, c.start, c.count), c.result) << c.input << " " << c.start;
    EXPECT_EQ(s, c.expected) << c.input << " " << c.start << " " << c.count;
  }
}

TEST(KeptByTrim, AllButBlanksControlsDelAndTheBar) {
  // The counter is an int so that it can reach 256 and end the loop.
  for (int byte = 0; byte < 256; ++byte) {
    const bool trimmed = byte <= 0x20 || byte == 0x7F || byte == '|';
    EXPECT_EQ(keptByTrim(static_cast<char>(byte)), !trimmed) << byte;
  }
}

// A dot in last place does not split: "FOO." stays whole as the base, dot included. A leading dot
// does, giving an empty base.
TEST(SplitBaseExt, SplitsAtLastDot) {
  struct Case {
    std::string name, base, ext;
  } const cases[] = {
      {"FOO.ZIP", "FOO", "ZIP"},
      {"README", "README", ""},
      {".ZIP", "", "ZIP"},
      {"FOO.", "FOO.", ""},
      {"A.B.C", "A.B", "C"},
      {"tool-1.2.zip", "tool-1.2", "zip"},
      {"archive.tar.ZOO", "archive.tar", "ZOO"},
      {"my upload.zip", "my upload", "zip"},
      {"Big Old File.Arj", "Big Old File", "Arj"},
      {"A.B C", "A", "B C"},
      {"v1.0 notes", "v1", "0 notes"},
      {"tool-1.2.", "tool-1.2.", ""},
      {"", "", ""},
      {"A-VERY-LONG-NAME-THAT-NO-DOS-DIRECTORY-WOULD-EVER-HOLD-ANYWHERE.ARCHIVE",
       "A-VERY-LONG-NAME-THAT-NO-DOS-DIRECTORY-WOULD-EVER-HOLD-ANYWHERE", "ARCHIVE"},
  };
  for (const Case& c : cases) {
    // The junk shows that both outputs are overwritten, even when a part is empty.
    std::string base = "junk", ext = "junk";
    splitBaseExt(c.name, base, ext);
    EXPECT_EQ(base, c.base) << c.name;
    EXPECT_EQ(ext, c.ext) << c.name;
  }
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(equalsIgnoringAsciiCase("Foo.ZIP", "fOO.zip"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("foo.zip", "foo.zi"));
  // These pairs differ only by 0x20, as letter cases do ('[' is 0x5B, '{' is 0x7B), so folding by
  // that bit alone would wrongly match them.
  EXPECT_FALSE(equalsIgnoringAsciiCase("[", "{"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("@", "`"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("\xc4", "\xe4"));
  EXPECT_TRUE(equalsIgnoringAsciiCase("", ""));
  EXPECT_TRUE(startsWithIgnoringAsciiCase("README.txt 1", "readme.TXT"));
  EXPECT_TRUE(startsWithIgnoringAsciiCase("abc", ""));
  EXPECT_FALSE(startsWithIgnoringAsciiCase("read", "readme"));
  EXPECT_FALSE(startsWithIgnoringAsciiCase("\xc4x", "\xe4"));
}

// A blank or a tab ends a name for whoever reads it back: such a name is
// written quoted.
TEST(NameAsWritten, QuotedWhenItHoldsABlankOrATab) {
  const std::pair<std::string, std::string> cases[] = {
      {"FOO.ZIP", "FOO.ZIP"},
      {"my file.zip", "\"my file.zip\""},
      {"tab\tname", "\"tab\tname\""},
      {"", ""},
  };
  for (const auto& [name, written] : cases) {
    EXPECT_EQ(nameAsWritten(name), written) << name;
    // The text already there must survive the append.
    std::string appended = "x ";
    appendNameAsWritten(appended, name);
    EXPECT_EQ(appended, "x " + written) << name;
  }
}

TEST(AfterByteOrderMark, OnlyAWholeMarkAtTheStart) {
  // The literal is split because A is a hex digit and would otherwise be read as part of the \xBF
  // escape.
  EXPECT_EQ(afterByteOrderMark("\xEF\xBB\xBF"
                               "A.ZIP"),
            3u);
  EXPECT_EQ(afterByteOrderMark("\xEF\xBB"), 0u);
  EXPECT_EQ(afterByteOrderMark("A\xEF\xBB\xBF"), 0u);
  EXPECT_EQ(afterByteOrderMark(""), 0u);
}
