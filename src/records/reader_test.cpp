#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/reader.h"
#include "records/test_files.h"

using records_test::readRecordAt;

namespace {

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
  const std::vector<FirstLineCase> cases = {
      {"name only", "FOO.ZIP\n", "FOO.ZIP", "       ", "", ""},
      {"five-digit size", "FOO.ZIP 12345 03-15-91 Text\n", "FOO.ZIP", "  12345", "03-15-91", "Text"},
      {"eight-digit size", "FOO.ZIP 12345678 03-15-91 T\n", "FOO.ZIP", "12345678", "03-15-91", "T"},
      {"long date cut", "FOO.ZIP 1 03-15-1991 x\n", "FOO.ZIP", "      1", "03-15-19", "x"},
      {"runs of spaces", "FOO.ZIP   12   01-01-91    spaced  text\n", "FOO.ZIP", "     12", "01-01-91",
       "spaced  text"},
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
      {"high bytes without bar add nothing", "A 1 d one\n \x82\x83\n two\n", "one two "},
      {"trim range ends at y", "A 1 d fizz\n more\n", "fi more "},
      {"text only on continuation lines", "A 1 d\n  first\n", " first "},
      {"first line normalized once folded", "A 1 d a\t\x82  b\n c\n", "a b c "},
      {"NUL-led line adds nothing", std::string("A 1 d one\n\0junk\n two\n", 21), "one two "},
      {"Ctrl-Z ends the input", "A 1 d one\n two\x1a three\n", "one two "},
      {"CR LF line ends", "A 1 d one\r\n two\r\n", "one two "},
  };
  for (const FoldCase& c : cases)
    EXPECT_EQ(readRecordAt(c.list).text, c.text) << c.what;
}

TEST(RecordReader, LongFirstLineIsReadInPieces) {
  const std::string head = "A 1 d " + std::string(193, 'x');  // 199 characters
  EXPECT_EQ(readRecordAt(head + " tail\n").text, std::string(193, 'x') + " tail ");
  EXPECT_EQ(readRecordAt(head + "ytail\n").text, std::string(193, 'x'));
}

TEST(RecordReader, TextStopsGrowingAndStreamStandsAfterRecord) {
  std::string list = "A 1 d start\n";
  for (int i = 0; i < 5000; ++i)
    list += "   | word" + std::to_string(i) + " and more words\n";
  list += "NEXT 2 d next\n";

  dos::TextFile stream = dos::memoryTextToRead(list);
  const Record record = readRecord(*stream, 0);
  std::string following;
  ASSERT_TRUE(dos::readLine(*stream, following, 200));

  EXPECT_GE(record.text.size(), 1500u);
  EXPECT_LE(record.text.size(), 1699u);
  EXPECT_EQ(following, "NEXT 2 d next\n");
}

TEST(RecordReader, LongestContinuationLinesStayWithinLimit) {
  std::string list = "A 1 d " + std::string(193, 'x') + "\n";
  for (int i = 0; i < 50; ++i)
    list += " " + std::string(198, static_cast<char>('a' + i % 20));
  EXPECT_LE(readRecordAt(list).text.size(), 1699u);
}

TEST(ReaderStrings, TakeFirstWord) {
  std::string line = "  lead";
  std::string word;
  takeFirstWord(line, word);
  EXPECT_EQ(word, "");
  EXPECT_EQ(line, "lead");

  line = "last\n";
  takeFirstWord(line, word);
  EXPECT_EQ(word, "last");
  EXPECT_EQ(line, "");
}

TEST(ReaderStrings, NormalizeBlanks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", " "},
      {"a", "a "},
      {"  a\t\tb \x82\n", " a b "},
      {"\x7f~", "\x7f~ "},
  };
  for (const auto& [in, out] : cases) {
    std::string s = in;
    normalizeBlanks(s);
    EXPECT_EQ(s, out) << in;
  }
}

TEST(ReaderStrings, CutAtMarker) {
  std::string text = "abUpl:";
  cutAtMarker(text, "Upl:");
  EXPECT_EQ(text, "ab");
  text = "Up";
  cutAtMarker(text, "Upl:");
  EXPECT_EQ(text, "Up");
}

}  // namespace
