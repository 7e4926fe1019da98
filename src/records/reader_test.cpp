/*
 * Checks how a record is read from list text, from whole records down to the string routines
 * underneath. The first line is split into name, size, date and text; the lines behind it are then
 * folded into that text until one begins a new record, and upload markers cut the result. Many
 * expected strings depend on whether a fold took place, because the text is normalized, and gets
 * its closing blank, only once a continuation line follows. Further tests cover the limits on line
 * and text length, the position where a record ends, and the FILES.BBS form.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/layout.h"
#include "records/reader.h"
#include "records/test_files.h"
#include "util/text_stream.h"

using records_test::readRecordAt;

namespace {

// The four lines of the first record exercise the fold in turn: a plain indented line, a line
// whose leading bar is dropped, and a line whose "Upload" cuts itself away. NEXTFILE.ARJ begins
// with a printable character in the first column, which ends the record.
const std::string toolboxList =
    "TOOLBOX.ZIP 48213 03-15-91 Handy set of small disk utilities: directory\r\n"
    "     sorter, free-space report, and a file finder that\r\n"
    "     | searches inside archives.\r\n"
    "     Uploaded by the sysop\r\n"
    "NEXTFILE.ARJ 1200 03-16-91 Another file\r\n";

TEST(RecordReader, WorkedExample) {
  const Record record = readRecordAt(toolboxList);
  EXPECT_EQ(record.name, "TOOLBOX.ZIP");
  EXPECT_EQ(record.size, "  48213");
  EXPECT_EQ(record.date, "03-15-91");
  // The closing blank is the one that stood in front of "Uploaded": the cut starts at the marker
  // and leaves what precedes it.
  EXPECT_EQ(record.text,
            "Handy set of small disk utilities: directory sorter, free-space report, and a file "
            "finder that searches inside archives. ");
}

struct FirstLineCase {
  const char* what;
  std::string line;
  std::string name, size, date, text;
};

TEST(RecordReader, FirstLineFields) {
  // None of these lines has a continuation, so the text is not normalized: tabs, double blanks and
  // even "Upload" stay. The size is padded to seven characters but not shortened, so a missing one
  // gives seven blanks, while the date is cut to eight. The NUL case passes its length, 17,
  // because a string built from the bare literal would stop at the NUL.
  const std::vector<FirstLineCase> cases = {
      {"name only", "FOO.ZIP\n", "FOO.ZIP", "       ", "", ""},
      {"five-digit size", "FOO.ZIP 12345 03-15-91 Text\n", "FOO.ZIP", "  12345", "03-15-91",
       "Text"},
      {"eight-digit size", "FOO.ZIP 12345678 03-15-91 T\n", "FOO.ZIP", "12345678", "03-15-91", "T"},
      {"long date cut", "FOO.ZIP 1 03-15-1991 x\n", "FOO.ZIP", "      1", "03-15-19", "x"},
      {"runs of spaces", "FOO.ZIP   12   01-01-91    spaced  text\n", "FOO.ZIP", "     12",
       "01-01-91", "spaced  text"},
      {"tab is no separator", "FOO.ZIP\t1 2 3\n", "FOO.ZIP\t1", "      2", "3", ""},
      {"text kept byte for byte", "A 1 d x\t\x82 Upload  here  \n", "A", "      1", "d",
       "x\t\x82 Upload  here  "},
      {"no final line break", "A 1 d text", "A", "      1", "d", "text"},
      {"long name and size stay whole", "A-RATHER-LONG-NAME.TAR.GZ 1234567890 03-15-91 x\n",
       "A-RATHER-LONG-NAME.TAR.GZ", "1234567890", "03-15-91", "x"},
      {"NUL ends the line", std::string("A 1 d one\0hidden\n", 17), "A", "      1", "d", "one"},
  };
  for (const FirstLineCase& c : cases) {
    const Record record = readRecordAt(c.line);
    EXPECT_EQ(record.name, c.name) << c.what;
    EXPECT_EQ(record.size, c.size) << c.what;
    EXPECT_EQ(record.date, c.date) << c.what;
    EXPECT_EQ(record.text, c.text) << c.what;
  }
}

struct FoldCase {
  const char* what;
  std::string list;
  std::string text;
};

// Markers are looked for after a line has been folded in, so "Text Upload me" first becomes "Text
// Upload me more " and is then cut to "Text ". A line that adds nothing, such as a lone control
// byte, still sets off that search. A line that ends the record at once leaves "one" as it was,
// whereas a bar followed by a high byte is noticed only after normalizing, hence "one " with a
// blank.
TEST(RecordReader, ContinuationLines) {
  const std::vector<FoldCase> cases = {
      {"marker on first line cuts what follows", "A 1 d Text Upload me\n more\n", "Text "},
      {"second marker", "A 1 d see Upl:\n\x01\n", "see "},
      {"markers honour letter case", "A 1 d see upl: UPLOAD\n x\n", "see upl: UPLOAD x "},
      {"empty line ends", "A 1 d one\n\n two\n", "one"},
      {"form feed ends", "A 1 d one\n\f two\n", "one"},
      {"printable ends", "A 1 d one\nB two\n", "one"},
      {"high byte ends", "A 1 d one\n\x82 two\n", "one"},
      {"tab indent continues", "A 1 d one\n\ttwo\n", "one  two "},
      {"later line collapses the tab's blanks", "A 1 d one\n\ttwo\n three\n", "one two three "},
      {"control byte indent continues", "A 1 d one\n\x05two\n", "one  two "},
      {"blank-only line adds nothing", "A 1 d one\n    \n two\n", "one two "},
      {"bar-only line adds nothing", "A 1 d one\n  |  \n two\n", "one two "},
      {"bar then high byte ends", "A 1 d one\n | \x82x\n two\n", "one "},
      {"high bytes without bar are text", "A 1 d one\n \x82\x83\n two\n", "one \x82\x83 two "},
      {"a final z stays", "A 1 d fizz\n more\n", "fizz more "},
      {"final braces and tilde stay", "A 1 d {the Blitz}~\n more\n", "{the Blitz}~ more "},
      {"a final bar and DEL go", "A 1 d bar |\x7f\n more\n", "bar more "},
      {"code page letters stay", "A 1 d Caf\x82 M\x81ller\n \x8e\x99\xe1\n",
       "Caf\x82 M\x81ller \x8e\x99\xe1 "},
      {"UTF-8 stays", "A 1 d caf\xc3\xa9\n | na\xc3\xafve\n", "caf\xc3\xa9 na\xc3\xafve "},
      {"line drawing stays", "A 1 d \xc4\xc4\xd9\n \xb3 x \xb3\n", "\xc4\xc4\xd9 \xb3 x \xb3 "},
      {"text only on continuation lines", "A 1 d\n  first\n", " first "},
      {"first line normalized once folded", "A 1 d a\t\x82  b\n c\n", "a \x82 b c "},
      {"NUL-led line adds nothing", std::string("A 1 d one\n\0junk\n two\n", 21), "one two "},
      {"Ctrl-Z ends the input", "A 1 d one\n two\x1a three\n", "one two "},
      {"CR LF line ends", "A 1 d one\r\n two\r\n", "one two "},
  };
  // A tab indent is not stripped as spaces are but turns into a blank of its own, so "one" and a
  // tabbed "two" give two blanks between them. Only when a further line follows is the text mended
  // to a single blank.
  for (const FoldCase& c : cases)
    EXPECT_EQ(readRecordAt(c.list).text, c.text) << c.what;
}

// A line is read as its first 199 bytes; what follows on the same line is
// dropped, never read as a line of its own, and the next line goes on.
TEST(RecordReader, LongLinesAreReadUpTo199Bytes) {
  // "A 1 d " takes 6 of the 199 bytes, so 193 are left for the text and whatever is appended to
  // `head` lies past the limit.
  const std::string head = "A 1 d " + std::string(193, 'x');  // 199 characters
  // The first two tails begin with a blank and with a letter, the two ways a line can continue or
  // end a record. Both must vanish alike, and the text has no closing blank because no line was
  // folded in.
  struct Case {
    const char* what;
    std::string list, text;
  } const cases[] = {
      {"a tail that would continue", head + " tail\n", std::string(193, 'x')},
      {"a tail that would end the record", head + "ytail\n", std::string(193, 'x')},
      {"the next line continues", head + " tail\n more\n", std::string(193, 'x') + " more "},
      {"a long continuation line", "A 1 d one\n " + std::string(198, 'y') + " cut off\n two\n",
       "one " + std::string(198, 'y') + " two "},
      {"exactly 199 bytes, then its line end", head + "\n more\n",
       std::string(193, 'x') + " more "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(readRecordAt(c.list).text, c.text) << c.what;
}

TEST(RecordReader, TextStopsGrowingAndTheRecordEndsBeforeTheNextOne) {
  std::string list = "A 1 d start\n";
  for (int i = 0; i < 5000; ++i)
    list += "   | word" + std::to_string(i) + " and more words\n";
  // The first column holds a letter, so this line ends the record however many lines before it
  // were skipped for length.
  list += "NEXT 2 d next\n";

  std::size_t end = 0;
  // Passing `end` makes the fold walk on over the lines that no longer add text; without it,
  // reading stops soon after the limit and no end is known.
  const Record record = readRecord(list, 0, {}, &end);

  EXPECT_GE(record.text.size(), 1500u);
  // A line is taken in only while the text is at most 1499 bytes long. It can then add 199 bytes
  // and a closing blank, which makes 1699.
  EXPECT_LE(record.text.size(), 1699u);
  EXPECT_EQ(list.substr(end), "NEXT 2 d next\n");
}

// A record read only as far as its first line uses lays out the same first
// line as the whole record: markers, bars, tabs and bytes from 0x80 up
// around the cut, and text that runs out before the limit.
TEST(RecordReader, ATextReadForTheFirstLineLaysItOutAsTheWholeOne) {
  const std::string more = "   | and the rest of the record that the first line never shows\n";
  const std::vector<std::string> lists = {
      "A.ZIP 1 03-15-91 short\n",
      "A.ZIP 1 03-15-91 short\n   | second line\n" + more,
      "A.ZIP 1 03-15-91 " + std::string(120, 'w') + "\n" + more,
      "A.ZIP 1 03-15-91 A first line Upload that a marker cuts short\n" + more,
      "A.ZIP 1 03-15-91 forty-five bytes of text, give or take a few\n"
      "   |\tUpload by the sysop, cut at once\n" +
          more,
      "A.ZIP 1 03-15-91 words\n   |\t\tafter   tabs   and   blanks    here\n" + more + more,
      "A.ZIP 1 03-15-91 text that ends just where the line is cut, and "
      "then\n   | \xc3\xa9t\xc3\xa9 begins the next word\n" +
          more,
      "A.ZIP 1 03-15-91 x\n   |\n   | \xe9 a bar and a high byte end the fold\n" + more,
      "\"A LONG NAME WITH BLANKS IN IT.ZIP\" 1 03-15-91 text\n   | more text here\n" + more,
  };
  for (const std::string& list : lists) {
    FirstLineRule whole;
    FirstLineRule firstLine;
    // With the lower limit the fold may stop early, so the two records can differ in their text;
    // only the laid-out first line has to agree.
    firstLine.textLimit = firstLineTextLimit;
    FormattedRecord expected;
    FormattedRecord got;
    formatRecord(readRecord(list, 0, whole), expected, LayoutExtent::FirstLine);
    formatRecord(readRecord(list, 0, firstLine), got, LayoutExtent::FirstLine);
    EXPECT_EQ(got.lines, expected.lines) << list;
    // The end, where it is asked for, is the whole record's all the same.
    std::size_t wholeEnd = 0;
    std::size_t end = 0;
    // The records are discarded here. Asking for the end turns off the early stop, so both limits
    // have to arrive at the same offset.
    readRecord(list, 0, whole, &wholeEnd);
    readRecord(list, 0, firstLine, &end);
    EXPECT_EQ(end, wholeEnd) << list;
  }
}

TEST(RecordReader, LongestContinuationLinesStayWithinLimit) {
  std::string list = "A 1 d " + std::string(193, 'x') + "\n";
  for (int i = 0; i < 50; ++i)
    list += " " + std::string(198, static_cast<char>('a' + i % 20));
  EXPECT_LE(readRecordAt(list).text.size(), 1699u);
}

// A leading blank ends the word at once, which gives an empty word, and the remaining blanks are
// skipped with it. Callers that want the next real word must therefore pass a line without leading
// spaces.
TEST(ReaderStrings, TakeFirstWord) {
  std::string_view line = "  lead";
  std::string_view word;
  takeFirstWord(line, word);
  EXPECT_EQ(word, "");
  EXPECT_EQ(line, "lead");

  line = "last\n";
  takeFirstWord(line, word);
  EXPECT_EQ(word, "last");
  EXPECT_EQ(line, "");
}

TEST(ReaderStrings, NormalizeBlanks) {
  // An empty string still gains the closing blank. Leading blanks collapse to one rather than
  // disappear, and a trailing LF turns into the closing blank, so no second one is added.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", " "},
      {"a", "a "},
      {"  a\t\tb \x82\n", " a b \x82 "},
      {"\x7f~", "\x7f~ "},
      {"\x01\x1f\x20\x21", " ! "},
      {"caf\xc3\xa9\x80\xff", "caf\xc3\xa9\x80\xff "},
      {"\xc4\xc4  \xd9", "\xc4\xc4 \xd9 "},
  };
  for (const auto& [in, out] : cases) {
    std::string s = in;
    normalizeBlanks(s);
    EXPECT_EQ(s, out) << in;
  }
}

TEST(ReaderStrings, TakeNameField) {
  // A match by `fileName` ignores letter case but gives the name as the line spells it. It counts
  // only where the name may end, so "FOO" does not match "FOO.ZIP" and the first word is taken
  // instead. A quote inside a quoted name does not close it when a letter follows, as in "a"b c",
  // and an unclosed quote stays part of the first word.
  struct Case {
    std::string line, fileName, word, rest;
  } const cases[] = {
      {"my upload.zip 99 d text\n", "my upload.zip", "my upload.zip", "99 d text"},
      {"MY UPLOAD.ZIP   99\n", "my upload.zip", "MY UPLOAD.ZIP", "99"},
      {"my upload.zip", "my upload.zip", "my upload.zip", ""},
      // The quoted form, as the layout writes a name with blanks.
      {"\"my upload.zip\" 99 d\n", "my upload.zip", "my upload.zip", "99 d"},
      {"\"MY UPLOAD.ZIP\"\t99\n", "my upload.zip", "MY UPLOAD.ZIP", "99"},
      {"\"a\" b\" 1\n", "a\" b", "a\" b", "1"},
      // A tab ends the name the line was found by, and goes with it.
      {"FOO.ZIP\tA FILES.BBS line\n", "FOO.ZIP", "FOO.ZIP", "A FILES.BBS line"},
      // Where the line does not begin with the whole name, the name field
      // is a quoted name, else the first word.
      {"my upload.zip.old 1\n", "my upload.zip", "my", "upload.zip.old 1"},
      {"my upload.zip 99\n", "my", "my", "upload.zip 99"},
      {"FOO.ZIP 1 d\n", "FOO", "FOO.ZIP", "1 d"},
      {"other file 1\n", "my file", "other", "file 1"},
      {"no name 1\n", "", "no", "name 1"},
      {"\"two words\" 1 d\n", "", "two words", "1 d"},
      {"\"a\"b c\" 1\n", "", "a\"b c", "1"},
      {"\"unclosed name 1\n", "", "\"unclosed", "name 1"},
      {"FOO.ZIP\t1 2\n", "", "FOO.ZIP\t1", "2"},
  };
  for (const Case& c : cases) {
    std::string_view line = c.line;
    std::string_view word;
    takeNameField(line, c.fileName, word);
    EXPECT_EQ(word, c.word) << c.line;
    EXPECT_EQ(line, c.rest) << c.line;
  }
}

// A list's line in the FILES.BBS form: a name, then a word that does not
// begin with a digit, or a third word that does not. Every line of the full
// form reads as it always did.
TEST(RecordReader, FilesBbsForm) {
  // Only the first character of the second and third words decides. "80386  processor" is a
  // description because of its third word, while "2 3 little pigs" passes as size 2 and date 3.
  // Missing words do not count as a description, so a bare name keeps the full form with a blank
  // size.
  struct Case {
    const char* what;
    std::string line;
    bool fromFile;
    std::string size, date, text;
  } const cases[] = {
      {"description in letters", "ADVDOS.doc   Advanced MS-DOS programming\n", true, "", "",
       "Advanced MS-DOS programming"},
      {"digits, then words", "386.doc  80386  processor manual\n", true, "", "",
       "80386  processor manual"},
      {"a code page letter first", "OEL.ZIP \x99lkanne\n", true, "", "", "\x99lkanne"},
      {"a tab first", "T.ZIP \tindented\n", true, "", "", "\tindented"},
      {"a third word of no digit", "P.ZIP 2 pigs\n", true, "", "", "2 pigs"},
      {"name only", "NAME.TXT\n", false, "       ", "", ""},
      {"name and size", "FOO.ZIP 123\n", false, "    123", "", ""},
      {"name and size, blanks behind", "FOO.ZIP 123   \n", false, "    123", "", ""},
      {"digit-led date", "FOO.ZIP 99 1/2/91 text\n", false, "     99", "1/2/91", "text"},
      {"tab in the size", "FOO.ZIP 12\t34 01-02-91 text\n", false, "  12\t34", "01-02-91", "text"},
      {"long date", "FOO.ZIP 5 01-02-1991x text\n", false, "      5", "01-02-19", "text"},
      {"size and date of digits", "FOO.ZIP 2 3 little pigs\n", false, "      2", "3",
       "little pigs"},
  };
  for (const Case& c : cases) {
    // The empty name leaves the name field to the quoted form or the first word; `true` is
    // `filesBbsForm`, and the text limit keeps its default.
    const Record record = readRecordAt(c.line, 0, FirstLineRule{"", true});
    EXPECT_EQ(record.sizeAndDateFromFile, c.fromFile) << c.what;
    EXPECT_EQ(record.size, c.size) << c.what;
    EXPECT_EQ(record.date, c.date) << c.what;
    EXPECT_EQ(record.text, c.text) << c.what;
    // Without the rule, as in a listing, every line is of the full form.
    EXPECT_FALSE(readRecordAt(c.line).sizeAndDateFromFile) << c.what;
  }
}

// Here the text starts right behind the name, since no size or date is taken off; the bar and the
// "Upload" marker then work as in the full form.
TEST(RecordReader, FilesBbsContinuationLinesFoldAsForEveryRecord) {
  const Record record = readRecordAt(
      "BBS.ZIP      A FILES.BBS line\r\n             | that goes on\r\n     Uploaded by "
      "me\r\nNEXT\r\n",
      0, FirstLineRule{"BBS.ZIP", true});
  EXPECT_TRUE(record.sizeAndDateFromFile);
  EXPECT_EQ(record.text, "A FILES.BBS line that goes on ");
}

TEST(RecordReader, FileSizeAndDateAsTheLayoutWritesThem) {
  // Packs a date word with the years since 1980 from bit 9 up, the month from bit 5 and the day
  // below. The year has seven bits, so 2107 is the last that fits, and it is written as 07.
  const auto dosDate = [](unsigned year, unsigned month, unsigned day) {
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  };
  struct Case {
    std::uint64_t size;
    std::uint16_t date;
    std::string sizeText, dateText;
  } const cases[] = {
      {12345, dosDate(1994, 2, 3), "  12345", "02-03-94"},
      {0, dosDate(1980, 1, 1), "      0", "01-01-80"},
      {12345678, dosDate(2024, 2, 29), "12345678", "02-29-24"},
      {123456789012, dosDate(2107, 12, 31), "123456789012", "12-31-07"},
  };
  // Sizes wider than seven characters must come out whole, the last one also being too large for
  // 32 bits.
  for (const Case& c : cases) {
    Record record;
    record.sizeAndDateFromFile = true;
    takeFileSizeAndDate(record, c.size, c.date);
    EXPECT_EQ(record.size, c.sizeText);
    EXPECT_EQ(record.date, c.dateText);
  }
}

// The whole marker has to be present: "Up" at the end of the text is only its beginning and stays.
TEST(ReaderStrings, CutAtMarker) {
  std::string text = "abUpl:";
  cutAtMarker(text, "Upl:");
  EXPECT_EQ(text, "ab");
  text = "Up";
  cutAtMarker(text, "Upl:");
  EXPECT_EQ(text, "Up");
}

}  // namespace
