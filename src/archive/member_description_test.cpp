/*
 * Checks, on byte strings in memory, how a description becomes lines and how those lines become
 * the record of a file list. No archive, file or program takes part, so a failure here points at
 * the text rules themselves. The first two tests feed raw bytes to descriptionLines; the others
 * hand finished lines to importedRecord and compare whole records, with the widths worked out
 * against the limit of 198 bytes.
 */
#include "archive/member_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// An ESC opens a sequence only if "[" follows and a final byte comes before the line ends.
// Otherwise the ESC alone becomes a blank and the rest stays as text: "a ESC[12;" gives "a [12;".
// Such a blank at the end of a line is then cut like others.
TEST(DescriptionLines, LineEndsBlankLinesControlBytesAndAnsiSequences) {
  struct Case {
    const char* what;
    // A string and not a char pointer, so that a case can hold a zero byte; the case of the
    // control bytes gives its length, 9, for that reason.
    std::string bytes;
    Lines lines;
  } const cases[] = {
      {"CR LF", "One\r\nTwo\r\n", {"One", "Two"}},
      {"LF and no final end", "One\nTwo", {"One", "Two"}},
      {"CR alone", "One\rTwo\r", {"One", "Two"}},
      {"LF CR is two ends", "One\n\rTwo", {"One", "Two"}},
      {"empty and blank lines left out", "\r\n  \r\nOne\r\n\r\n\t \r\nTwo\r\n\r\n", {"One", "Two"}},
      {"nothing", "", {}},
      {"only blank lines", "\r\n \r\n\t\r\n", {}},
      {"trailing blanks and tabs cut, leading kept", "  One \t \r\n", {"  One"}},
      {"inner tab kept", "a\tb", {"a\tb"}},
      {"control bytes become blanks",
       std::string("a\x01"
                   "b\x1b"
                   "c\x7f"
                   "d\0e",
                   9),
       {"a b c\x7f"
        "d e"}},
      {"a Ctrl-Z ends the text", "One\r\nTwo\x1a\r\nThree", {"One", "Two"}},
      {"form feed alone is a blank line", "\x0c\r\nOne", {"One"}},
      {"code page 437 kept, the box characters that end the line taken off",
       "Gr\x81\xe1"
       "e \xc9\xcd\xbb",
       {"Gr\x81\xe1"
        "e"}},
      {"colour codes dropped whole", "\x1b[1;33;44mYellow\x1b[0m text\x1b[m", {"Yellow text"}},
      {"other sequences dropped too", "\x1b[2J\x1b[5CRight\x1b[K", {"Right"}},
      {"a line of colour codes only is blank", "\x1b[0m\x1b[1m\r\nOne", {"One"}},
      {"ESC without a sequence is a blank",
       "a\x1b"
       "b\x1b",
       {"a b"}},
      {"a sequence never spans a line end", "a\x1b[1\r\nm", {"a [1", "m"}},
      {"an unfinished sequence keeps its text", "a\x1b[12;", {"a [12;"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(descriptionLines(c.bytes), c.lines) << c.what;
}

TEST(DescriptionLines, BoxArtPipeCodesAndSauceRecordsGo) {
  // 7 and 121 bytes make 128, the fixed length of a SAUCE record, so that it is recognised at the
  // end of a text even without a Ctrl-Z before it.
  const std::string sauce = "SAUCE00" + std::string(121, 'x');
  // For pipe codes the two digits and the range both count: "|24" is out of range and "|7 " has
  // one digit, so both stay. In "||01d" the first pipe is text and "|01" is the code, which leaves
  // "|d".
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
  } const cases[] = {
      {"a frame around the text, and the border lines",
       "\xc9\xcd\xcd\xcd\xbb\r\n\xba  Debug Pascal  \xba\r\n\xc8\xcd\xcd\xcd\xbc\r\n",
       {"Debug Pascal"}},
      {"a border with text behind it", "\xc9\xcd\xcd\xbb DebugPascal", {"DebugPascal"}},
      {"shades and blocks, blanks among them", "\xb0\xb1 \xb2\xdb\r\n\xdc Tool \xdf", {"Tool"}},
      {"box characters inside the text kept", "a \xc4\xc4 b", {"a \xc4\xc4 b"}},
      {"UTF-8 box art",
       "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\n\xe2\x95\x91 Caf\xc3\xa9 \xe2\x95\x91\n",
       {"Caf\xc3\xa9"}},
      // In UTF-8, 0xC3 is no box character: the letter stays whole.
      {"a UTF-8 letter in the box range of code page 437",
       "\xc3\x89t\xc3\xa9",
       {"\xc3\x89t\xc3\xa9"}},
      {"UTF-8 that is no box character", "\xe2\x96\xa0 item", {"\xe2\x96\xa0 item"}},
      {"pipe codes |00 to |23 dropped", "|07Grey |15white|23|00 text", {"Grey white text"}},
      {"other pipes kept", "a|24 b|7 c||01d|", {"a|24 b|7 c|d|"}},
      {"a SAUCE record behind a Ctrl-Z", "Text\r\n\x1a" + sauce, {"Text"}},
      {"a SAUCE record without a Ctrl-Z", "Text\r\n" + sauce, {"Text"}},
      {"pipe codes and a frame together", "|09\xb3 |14Title |09\xb3", {"Title"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(descriptionLines(c.bytes), c.lines) << c.what;
}

// 1991-03-15 as a DOS date word.
constexpr std::uint16_t march15of1991 = ((1991 - 1980) << 9) | (3 << 5) | 15;

TEST(ImportedRecord, FirstLineThenContinuationLinesIndentedByFive) {
  struct Case {
    const char* what;
    std::string name;
    // Wide enough for sizes past 32 bits, such as the 12345678901 of a case below.
    std::uint64_t size;
    // A DOS date word holds the years since 1980 from bit 9 up, the month in bits 5 to 8 and the
    // day in bits 0 to 4. So 20 stands for 2000 and is written "00", and 44 for 2024, written
    // "24".
    std::uint16_t date;
    // The first line loses its leading blanks, as it follows the date after a single one. Later
    // lines keep theirs behind the indent: 5 and 3 blanks make the 8 before "third".
    Lines lines;
    Lines record;
  } const cases[] = {
      {"one line",
       "TOOLBOX.ZIP",
       48213,
       march15of1991,
       {"Disk tools"},
       {"TOOLBOX.ZIP 48213 03-15-91 Disk tools"}},
      {"continuation lines keep their own indent",
       "new.arj",
       0,
       (20 << 9) | (12 << 5) | 1,
       {"  First", "second", "   third"},
       {"new.arj 0 12-01-00 First", "     second", "        third"}},
      {"years after 1999",
       "A.ZOO",
       12345678901,
       (44 << 9) | (2 << 5) | 29,
       {"x"},
       {"A.ZOO 12345678901 02-29-24 x"}},
      {"no lines, no record", "A.ZIP", 1, march15of1991, {}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(importedRecord(c.name, c.size, c.date, c.lines), c.record) << c.what;
}

TEST(ImportedRecord, FilesBbsShapeHasNoSizeOrDateAndTheListsIndent) {
  RecordShape shape;
  shape.sizeAndDate = false;
  shape.continuationIndent = "\t | ";
  EXPECT_EQ(importedRecord("TOOL.ZIP", 48213, march15of1991, {"Disk tools", "  more"}, shape),
            (Lines{"TOOL.ZIP Disk tools", "\t |   more"}));
  // "A.ZIP " and both words would take 6 + 150 + 1 + 60 = 217 bytes, so the text is cut at its
  // blank.
  const std::string a(150, 'a'), b(60, 'b');
  EXPECT_EQ(importedRecord("A.ZIP", 1, march15of1991, {a + " " + b}, shape),
            (Lines{"A.ZIP " + a, "\t | " + b}));
}

TEST(ImportedRecord, LongLinesGoOnInContinuationLinesThatTheListCanHold) {
  const std::string head = "A.ZIP 1 03-15-91 ";
  // The second line would take 5 + 100 + 3 + 100 = 208 bytes; the blank, tab and blank at its cut
  // all go.
  const std::string a(60, 'a'), b(60, 'b'), c(60, 'c'), d(100, 'd'), e(100, 'e');
  // 17 + 182 bytes would be one too many: the line is cut at the last blank
  // that fits, and the blanks at the cut go.
  Lines record =
      importedRecord("A.ZIP", 1, march15of1991, {a + " " + b + "  " + c, d + " \t " + e});
  EXPECT_EQ(record, (Lines{head + a + " " + b, "     " + c, "     " + d, "     " + e}));
  // With no blank to cut at, the text is cut at the limit: 5 of indent, 3 blanks of its own and
  // 190 bytes make 198, then 5 and 193 do, and 17 bytes remain. The leading blanks do not count as
  // a place to cut.
  const std::string unbroken(400, 'u');
  record = importedRecord("A.ZIP", 1, march15of1991, {"x", "   " + unbroken});
  ASSERT_EQ(record.size(), 4u);
  EXPECT_EQ(record[1], "        " + unbroken.substr(0, 190));
  EXPECT_EQ(record[2], "     " + unbroken.substr(190, 193));
  EXPECT_EQ(record[3], "     " + unbroken.substr(383));
  for (const std::string& line : record)
    EXPECT_LE(line.size(), 198u);
  // A name so long that no text fits behind it.
  const std::string longName(190, 'N');
  // Name, size and date alone take 190 + 11 = 201 bytes, already over the limit, so the first line
  // carries no text and the whole text moves to a continuation line.
  record = importedRecord(longName, 1, march15of1991, {"text"});
  EXPECT_EQ(record, (Lines{longName + " 1 03-15-91", "     text"}));
}

}  // namespace
