/*
 * Checks which lines of a file list count as records of files that are no longer present, and what
 * text is left once those records are cut out. The tests on whole lists pass a NamesPresent and a
 * name filter to goneRecords, then give its result to withoutRecords with the same list, so both
 * the records taken and the bytes kept are compared. The tables of single lines test the two
 * decisions beneath that: whether a present name claims a line, and whether a line is a record at
 * all.
 */
#include "records/gone_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

NamesPresent namesOf(const std::vector<std::string>& names) {
  NamesPresent present;
  present.add(names);
  return present;
}

TEST(GoneRecords, ALineFindsAFileAsTheRecordSearchWould) {
  const NamesPresent present = namesOf({"tool.zip", "MY FILE.ZIP", "A.ZIP", "tab\tname"});
  struct Case {
    const char* line;
    bool found;
  };
  // A name must match whole: "MY other" shares only the first word of "MY FILE.ZIP", and
  // "tool.zipx" runs on past "tool.zip". Quotes are tried only for names that hold a blank or a
  // tab, so "A.ZIP" in quotes is not found.
  const Case cases[] = {
      {"TOOL.ZIP 10 01-01-91 other letter case", true},
      {"tool.zip", true},
      {"tool.zipx a longer name", false},
      {"tool a shorter one", false},
      {"\"MY FILE.ZIP\" quoted", true},
      {"MY FILE.ZIP bare, as written by hand", true},
      {"MY other", false},
      {"\"A.ZIP\" a quoted name without blanks", false},
      {"A.ZIP\tafter a tab", true},
      {"\"tab\tname\" quoted", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(present.findsNameFor(c.line), c.found) << c.line;
}

TEST(GoneRecords, TakenOutWholeWithTheirContinuationLinesEveryOtherByteKept) {
  // The empty line ends GONE.ZIP's record and is not part of it. The last line begins with a
  // control character, yet is expected to stay in the list rather than go with LAST.ZIP as its
  // continuation.
  const std::string list =
      "\xEF\xBB\xBFGONE.ZIP first\r\n  more of it\r\n\x01 and a control line\r\n"
      "\r\nKEEP.ZIP kept\r\n  its own line\r\nLOST.TXT not wanted\r\nLAST.ZIP gone\r\r\n"
      "\x1aTAIL.ZIP";
  const NamesPresent present = namesOf({"keep.zip"});
  // LOST.TXT is not present either, but the filter refuses its name, so its record stays.
  const std::vector<GoneRecord> gone =
      goneRecords(list, present, [](std::string_view name) { return name.ends_with(".ZIP"); });
  ASSERT_EQ(gone.size(), 2u);
  EXPECT_EQ(gone[0].name, "GONE.ZIP");
  EXPECT_EQ(gone[0].lines, (std::vector<std::string>{"GONE.ZIP first", "  more of it",
                                                     "\x01 and a control line"}));
  EXPECT_EQ(gone[1].lines, std::vector<std::string>{"LAST.ZIP gone"});
  // The byte order mark stays although the record directly behind it goes.
  EXPECT_EQ(withoutRecords(list, gone),
            "\xEF\xBB\xBF\r\nKEEP.ZIP kept\r\n  its own line\r\nLOST.TXT not wanted\r\n"
            "\x1aTAIL.ZIP");
}

// Headings and banners of a list are no records of files, whatever the
// FILEMASK takes; a record is a line whose name looks like a file's, or
// that holds a size and a date.
TEST(GoneRecords, OnlyARecordOfAFileCountsAsOne) {
  struct Case {
    const char* line;
    bool record;
  };
  // Without an extension, both size and date must stand in their places: "Updated" has its date
  // where the size belongs, and "Files 1 to 10" has a number but no date.
  const Case cases[] = {
      {"OLD.ZIP 4321 01-01-91 the full form", true},
      {"OLD.ZIP the FILES.BBS form", true},
      {"OLD.ZIP", true},
      {"ARC.001 an extension of digits", true},
      {"\"OLD FILE.ZIP\" a quoted name", true},
      {"README 120 01-01-91 no extension, but a size and a date", true},
      {"README 120 1991-01-01 a date -u does not read", false},
      {"README a FILES.BBS line without an extension", false},
      {"Welcome to the file area", false},
      {"=== Utilities ===", false},
      {"*** New uploads ***", false},
      {"---.--- a rule with a dot", false},
      {"Updated 01-02-93 12:00 by the sysop", false},
      {"Files 1 to 10 of 20", false},
      {"e.g. a dot at the end", false},
      {"...and more to come", false},
      {"1. Games", false},
      {"http://bbs.example.org/files.html a link", false},
      {"a/b.zip 10 01-01-91 a separator in the name", false},
      {"\"unclosed.zip quote", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(recordsAFile(c.line), c.record) << c.line;
}

TEST(GoneRecords, BannersStayInPlaceWhileRecordsOfGoneFilesGo) {
  const std::string list =
      "Welcome to the file area\r\n"
      "=== Utilities ===\r\n"
      "   the tools of the month\r\n"
      "GONE.ZIP 4321 01-01-91 Deleted upload\r\n"
      "                               | its second line\r\n"
      "KEEP.ZIP kept\r\n"
      "Updated 01-02-93 12:00 by the sysop\r\n"
      "OLD.ARJ an old upload\r\n"
      "README 120 01-01-91 no extension\r\n"
      "*** the end ***";
  const NamesPresent present = namesOf({"KEEP.ZIP"});
  // The filter takes every name, so only the record test keeps the banners, and the indented line
  // below one, in place.
  const std::vector<GoneRecord> gone = goneRecords(list, present, [](const auto&) { return true; });
  std::vector<std::string> names;
  for (const GoneRecord& record : gone)
    names.push_back(record.name);
  EXPECT_EQ(names, (std::vector<std::string>{"GONE.ZIP", "OLD.ARJ", "README"}));
  EXPECT_EQ(withoutRecords(list, gone),
            "Welcome to the file area\r\n"
            "=== Utilities ===\r\n"
            "   the tools of the month\r\n"
            "KEEP.ZIP kept\r\n"
            "Updated 01-02-93 12:00 by the sysop\r\n"
            "*** the end ***");
}

// Lists joined end to end may hold a byte order mark at a line's start; a
// prune never moves such a line to the start of a list that has no mark
// of its own, where the mark would be taken as the list's and the line as
// a record.
TEST(GoneRecords, ALineBegunWithAByteOrderMarkNeverBecomesTheListsStart) {
  // In mid-list the mark is part of the line's first word; at the very start it would be skipped
  // and the quoted name read as a record.
  const std::string marked = "\xEF\xBB\xBF\"MY FILE.ZIP\" joined on\r\n";
  struct Case {
    std::string list;
    std::vector<std::string> gone;
    std::string kept;
  };
  // In the first case B.ZIP stays, since removing it along with A.ZIP would bring the marked line
  // to the top. It can go where KEEP.ZIP or the list's own mark stays in front. The last list's
  // literal is split after the mark because the B of B.ZIP would be read as another hex digit of
  // the escape.
  const Case cases[] = {
      {"A.ZIP gone\r\nB.ZIP gone\r\n" + marked + "C.ZIP gone\r\n",
       {"A.ZIP", "C.ZIP"},
       "B.ZIP gone\r\n" + marked},
      {"KEEP.ZIP kept\r\nB.ZIP gone\r\n" + marked, {"B.ZIP"}, "KEEP.ZIP kept\r\n" + marked},
      {"A.ZIP gone\r\nB.ZIP gone\r\n\xEF\xBB\xBFGONE.ZIP gone\r\n" + marked,
       {"A.ZIP", "\xEF\xBB\xBFGONE.ZIP"},
       "B.ZIP gone\r\n" + marked},
      {"A.ZIP gone\r\n\xEF\xBB\xBFGONE.ZIP gone too\r\nKEEP.ZIP kept\r\n",
       {"A.ZIP", "\xEF\xBB\xBFGONE.ZIP"},
       "KEEP.ZIP kept\r\n"},
      {"\xEF\xBB\xBF"
       "B.ZIP gone\r\n" +
           marked,
       {"B.ZIP"},
       "\xEF\xBB\xBF" + marked},
  };
  const NamesPresent present = namesOf({"KEEP.ZIP", "MY FILE.ZIP"});
  for (const Case& c : cases) {
    const std::vector<GoneRecord> gone =
        goneRecords(c.list, present, [](const auto&) { return true; });
    std::vector<std::string> names;
    for (const GoneRecord& record : gone)
      names.push_back(record.name);
    EXPECT_EQ(names, c.gone) << c.list;
    EXPECT_EQ(withoutRecords(c.list, gone), c.kept) << c.list;
    // A second prune finds nothing more, so a record held back to shield a marked line is not
    // reported again.
    EXPECT_TRUE(goneRecords(c.kept, present, [](const auto&) { return true; }).empty()) << c.kept;
  }
}

TEST(GoneRecords, FirstNamesThenHowManyMore) {
  EXPECT_EQ(firstNames({"A", "B"}), "A, B");
  // Five names are written out, and the other 7 - 5 = 2 are only counted.
  EXPECT_EQ(firstNames({"A", "B", "C", "D", "E", "F", "G"}), "A, B, C, D, E, ... (2 more)");
}

}  // namespace
