/*
 * Checks the record layout in three ways: exact lines for chosen records, rules that must hold for
 * random input, and reading back what was written. Most tests lay a record out as text, split that
 * text with linesOf and compare the lines; a few call formatRecord or firstLineColumns directly to
 * see the lines and columns before anything is written. Much of the expected text rests on one
 * sum: with a short name and size the text starts at column 33, which leaves 45 characters up to
 * column 77, the last of the 78.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "records/layout.h"
#include "records/reader.h"
#include "records/test_files.h"

using records_test::crlf;
using records_test::layOut;
using records_test::readRecordAt;
using records_test::reformat;

namespace {

// Splits at CR LF only, so a lone CR or LF stays inside its line. A last piece without a line end
// is kept and marked, which makes a comparison fail instead of hiding the loss. Text that ends in
// CR LF gives no extra empty line, and empty text gives no lines at all.
std::vector<std::string> linesOf(const std::string& written) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < written.size()) {
    const std::string::size_type end = written.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(written.substr(start) + "<no line end>");
      break;
    }
    lines.push_back(written.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Splitting at any whitespace makes two texts equal when they differ only in runs of blanks, which
// is what wrapping and reading back may change.
std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

// Both cuts fall at column 77: the 44 characters up to "directory" fill columns 33 to 76, and so
// do the 44 from "sorter," to "finder", so the space behind each is the last one within the width.
// The expected lines hold neither the upload line nor anything of the second record.
TEST(RecordLayout, WorkedExample) {
  const std::string list =
      "TOOLBOX.ZIP 48213 03-15-91 Handy set of small disk utilities: directory\r\n"
      "     sorter, free-space report, and a file finder that\r\n"
      "     | searches inside archives.\r\n"
      "     Uploaded by the sysop\r\n"
      "NEXTFILE.ARJ 1200 03-16-91 Another file\r\n";
  EXPECT_EQ(reformat(list),
            crlf({"TOOLBOX.ZIP     48213  03-15-91  Handy set of small disk utilities: directory",
                  "                               | sorter, free-space report, and a file finder",
                  "                               | that searches inside archives."}));
}

// `what` is printed when a case fails, since the records alone are hard to tell apart; `lines` are
// the expected lines without their line ends.
struct LayoutCase {
  const char* what;
  Record record;
  std::vector<std::string> lines;
};

TEST(RecordLayout, Lines) {
  // Exactly fills columns 33 to 77. The different last character shows at once if the line is cut
  // one character short.
  const std::string text45 = std::string(44, 'a') + "!";
  // The longest word that fits behind the bar. The case that adds "!" makes it 46 characters, so
  // the word is broken and the "!" goes on alone on the next line.
  const std::string word45 = std::string(45, 'w');
  const std::vector<LayoutCase> cases = {
      {"empty text ends with the date",
       {"FOO.ZIP", "  12345", "03-15-91", ""},
       {"FOO.ZIP         12345  03-15-91"}},
      {"empty date ends with the size", {"FOO.ZIP", "  12345", "", ""}, {"FOO.ZIP         12345"}},
      {"name alone", {"FOO.ZIP", "       ", "", ""}, {"FOO.ZIP"}},
      {"short date pads to the text",
       {"FOO.ZIP", "      1", "1-1", "t"},
       {"FOO.ZIP             1  1-1       t"}},
      {"eight-character size",
       {"A", "12345678", "03-15-91", "t"},
       {"A             12345678 03-15-91  t"}},
      {"45 characters fill the first line",
       {"A", "      1", "d", text45},
       {"A                   1  d         " + text45}},
      {"a final z, brace or tilde stays",
       {"A", "      1", "d", "{jazz}~"},
       {"A                   1  d         {jazz}~"}},
      {"a final bar and DEL go",
       {"A", "      1", "d", "jazz |\x7f"},
       {"A                   1  d         jazz"}},
      {"final code page and UTF-8 letters stay",
       {"A", "      1", "d", "caf\x82 caf\xc3\xa9"},
       {"A                   1  d         caf\x82 caf\xc3\xa9"}},
      {"45-character word fits a continuation line",
       {"A", "      1", "d", "x " + word45 + "!"},
       {"A                   1  d         x", "                               | " + word45,
        "                               | !"}},
      {"runs of blanks at the cut vanish",
       {"A", "      1", "d", std::string(44, 'a') + "     b"},
       {"A                   1  d         " + std::string(44, 'a'),
        "                               | b"}},
      {"tab is one column and no cut point",
       {"A", "      1", "d", std::string(43, 'a') + "\tb c"},
       {"A                   1  d         " + std::string(43, 'a') + "\tb",
        "                               | c"}},
      {"13-character name keeps the columns",
       {"ABCDEFGH.ZIPX", "      1", "d", "t"},
       {"ABCDEFGH.ZIPX       1  d         t"}},
      {"long name moves the fields right",
       {"A-VERY-LONG-NAME.TAR.GZ", "      1", "03-15-91", "t"},
       {"A-VERY-LONG-NAME.TAR.GZ       1  03-15-91  t"}},
      {"long size moves date and text right",
       {"A", "1234567890", "03-15-91", "t"},
       {"A             1234567890 03-15-91  t"}},
      {"a name with a blank is quoted",
       {"my file.zip", "     99", "05-07-93", "t"},
       {"\"my file.zip\"      99  05-07-93  t"}},
      {"so is one with a tab",
       {"a\tb.zip", "      1", "d", "t"},
       {"\"a\tb.zip\"           1  d         t"}},
      {"the quotes count in the name's width",
       {"my upload.zip", "      1", "d", "t"},
       {"\"my upload.zip\"       1  d         t"}},
      {"a quoted name alone keeps its closing quote", {"a b", "       ", "", ""}, {"\"a b\""}},
  };
  for (const LayoutCase& c : cases) {
    std::string expected;
    // Each expected line gets its line end here, so a last line written without one fails too.
    for (const std::string& l : c.lines)
      expected += l + "\r\n";
    EXPECT_EQ(layOut(c.record), expected) << c.what;
  }
}

// Every line within 78 columns and none ending in a blank; a first line may
// pass 78 only when the name, size and date alone do not fit.
void expectWellFormed(const std::string& written, const Record& record) {
  const std::vector<std::string> lines = linesOf(written);
  // Leaves only this helper, not the calling test. Even a record with all fields empty must give
  // one line, the first.
  ASSERT_FALSE(lines.empty());
  const FirstLineColumns columns = firstLineColumns(record.name, record.size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    // A name of 90 characters puts the date at column 100, so its first line cannot keep to 78 and
    // is let off; continuation lines are held to the width in every case.
    if (i > 0 || columns.dateStart + static_cast<int>(record.date.size()) <= 78) {
      EXPECT_LE(l.size(), 78u) << l;
    }
    if (i > 0) {
      // With 0 as the position, rfind can match only at the start of the line, so this tests for
      // the prefix without searching further.
      EXPECT_EQ(l.rfind("                               | ", 0), 0u) << l;
    }
    // back() on an empty string is undefined, and a failed EXPECT above does not stop the loop, so
    // the check is needed for every line.
    if (!l.empty()) {
      EXPECT_NE(l.back(), ' ') << l;
    }
  }
}

// The 100 letters are broken into 45, 45 and 10. The first line keeps only "x", because the space
// behind it is the last one within the width, and the short last piece leaves room for "end" on
// the same line.
TEST(RecordLayout, OverlongWordIsBrokenAtColumn77) {
  const std::string word(100, 'q');
  const Record record{"A", "      1", "d", "x " + word + " end"};
  const std::string written = layOut(record);
  expectWellFormed(written, record);
  const std::vector<std::string> lines = linesOf(written);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "A                   1  d         x");
  EXPECT_EQ(lines[1], "                               | " + word.substr(0, 45));
  EXPECT_EQ(lines[2], "                               | " + word.substr(45, 45));
  EXPECT_EQ(lines[3], "                               | " + word.substr(90) + " end");
}

// The 44 q's fill columns 33 to 76, so the first z lands on column 77 and the break falls between
// two z's. Joining both pieces from column 33 on must give the word again, with nothing dropped or
// added at the break.
TEST(RecordLayout, BrokenWordLosesNothingToTheTrim) {
  const std::string word = std::string(44, 'q') + "zzzz" + std::string(20, 'q');
  const std::string written = layOut({"A", "      1", "d", "x " + word});
  const std::vector<std::string> lines = linesOf(written);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].substr(33) + lines[2].substr(33), word);
}

// The 40 a's end at column 72 and the first run of bars would pass the width, so each run becomes
// a continuation line of its own. Trailing bars are trimmed, the prefix's bar with them, which
// leaves nothing to write. An empty line would show up in linesOf as an empty string.
TEST(RecordLayout, FullyTrimmedPieceWritesNoEmptyLine) {
  const std::string bars(30, '|');
  const Record record{"A", "      1", "d", std::string(40, 'a') + " " + bars + " " + bars};
  for (const std::string& l : linesOf(layOut(record)))
    EXPECT_FALSE(l.empty());
}

// A continuation line whose text begins with a byte from 0x80 up would end
// the record when read back: the cut moves to an earlier space where one
// avoids it.
TEST(RecordLayout, NoContinuationLineBeginsWithAHighByteWhereACutAvoidsIt) {
  // In the first case the last space within the width is at column 76, but the byte behind it is
  // 0x84. The cut therefore goes back to the space at column 73, and "bb" moves down with the word
  // that follows it.
  struct Case {
    const char* what;
    // Some literals below are split in two because a hex escape takes in every hex digit after it:
    // "\x8e" followed directly by "b" would be read as one longer escape.
    std::string text;
    std::vector<std::string> lines;
  } const cases[] = {
      {"one word back",
       std::string(40, 'a') + " bb \x84lter",
       {"A                   1  d         " + std::string(40, 'a'),
        "                               | bb \x84lter"}},
      {"past a run of blanks",
       std::string(40, 'a') + " b  \x84lter",
       {"A                   1  d         " + std::string(40, 'a'),
        "                               | b  \x84lter"}},
      {"on a continuation line too",
       std::string(10, 'x') + " " + std::string(40, 'c') + " dd \x99l",
       {"A                   1  d         " + std::string(10, 'x'),
        "                               | " + std::string(40, 'c'),
        "                               | dd \x99l"}},
      {"no cut avoids it",
       "\x8e" + std::string(44, 'a') +
           " \x8e"
           "b",
       {"A                   1  d         \x8e" + std::string(44, 'a'),
        "                               | \x8e"
        "b"}},
      {"a broken word goes on at a byte below 0x80, never inside a UTF-8 letter",
       "x " + std::string(44, 'w') + "\xc3\xa9" + std::string(10, 'w'),
       {"A                   1  d         x",
        "                               | " + std::string(43, 'w'),
        "                               | w\xc3\xa9" + std::string(10, 'w')}},
      {"a broken word of high bytes is broken at the width",
       "x " + std::string(50, '\xdb'),
       {"A                   1  d         x",
        "                               | " + std::string(45, '\xdb'),
        "                               | " + std::string(5, '\xdb')}},
  };
  // In the UTF-8 case the two bytes of the letter would stand at columns 77 and 78. Ending the
  // line at 78 or 77 would start the next one with a high byte, so it ends at 76, after 43 w's,
  // and the 44th goes down before the letter.
  for (const Case& c : cases) {
    const Record record{"A", "      1", "d", c.text};
    EXPECT_EQ(linesOf(layOut(record)), c.lines) << c.what;
  }
}

// No space lies within the first 78 columns, so the cut is looked for behind the date instead,
// which ends at column 107. The text then starts on the next line, although it is short.
TEST(RecordLayout, VeryLongNameStaysOnTheFirstLine) {
  const Record record{std::string(90, 'N'), "      1", "03-15-91", "some text"};
  const std::vector<std::string> lines = linesOf(layOut(record));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(90, 'N') + "       1  03-15-91");
  EXPECT_EQ(lines[1], "                               | some text");
}

// Each limit is passed by one step: a name of 14 characters and a size of 9 each move the text
// from 33 to 34. The quotes make the 13 characters of "my upload.zip" count as 15, which gives 35.
TEST(RecordLayout, FormattedRecordNamesWhereTheDescriptionBegins) {
  struct Case {
    Record record;
    int textStart;
  };
  const Case cases[] = {
      {{"FOO.ZIP", "  12345", "01-02-91", "text"}, 33},
      {{"ABCDEFGHIJKLMN", "      1", "d", "text"}, 34},
      {{"A", "123456789", "d", ""}, 34},
      {{"my upload.zip", "      1", "d", "text"}, 35},
  };
  for (const Case& c : cases) {
    const FormattedRecord formatted = formatRecord(c.record);
    EXPECT_EQ(formatted.textStart, c.textStart) << c.record.name;
    ASSERT_FALSE(formatted.lines.empty());
    const std::string& first = formatted.lines[0];
    const auto start = static_cast<std::size_t>(c.textStart);
    // A record without text ends before its text column, where substr would throw, so the empty
    // string is compared instead.
    EXPECT_EQ(first.size() > start ? first.substr(start) : "", c.record.text) << c.record.name;
  }
}

// A record laid out into the strings of an earlier one comes out as when
// laid out fresh; the first line alone is the whole record's first line.
TEST(RecordLayout, LaidOutAgainIntoEarlierStringsOrFirstLineAlone) {
  // The order matters: the first record takes nine lines and the second only one, so lines left
  // over from the earlier layout would show in the comparison.
  const Record records[] = {
      {"LONG.ZIP", "      1", "d", std::string(300, 'w') + " and more words to wrap"},
      {"A.ZIP", "      2", "d", "short"},
      {"B.ZIP", "      3", "d", "two lines " + std::string(60, 'x')},
      {"my file.zip", "      4", "d", ""},
  };
  FormattedRecord reused;
  for (const Record& record : records) {
    const FormattedRecord fresh = formatRecord(record);
    formatRecord(record, reused);
    EXPECT_EQ(reused.lines, fresh.lines) << record.name;
    EXPECT_EQ(reused.textStart, fresh.textStart) << record.name;
    FormattedRecord first;
    formatRecord(record, first, LayoutExtent::FirstLine);
    // Comparing with a list of one element also checks that no second line was laid out.
    EXPECT_EQ(first.lines, std::vector<std::string>{fresh.lines.front()}) << record.name;
    EXPECT_EQ(first.textStart, fresh.textStart) << record.name;
  }
}

TEST(RecordLayout, ReadsBackTheSameRecord) {
  // The accented records reach the rule about high bytes. In CAFE.ZIP the last space within the
  // width is at column 77, right before a word that begins with 0x84, so the cut moves back to
  // column 72. Without that the record would end early when read back and lose words.
  const std::vector<Record> records = {
      {"TOOLBOX.ZIP", "  48213", "03-15-91",
       "Handy set of small disk utilities: directory sorter, free-space report, and a file "
       "finder that searches inside archives. "},
      {"A.ZIP", "12345678", "01-01-00", "short"},
      {"B.ZIP", "      7", "1-1", "x"},
      {"C", "      1", "d", ""},
      {"LONG-FILE-NAME-OF-TODAY.tar.xz", "123456789012", "2024-01-", "widened fields read back"},
      {"my upload.zip", "     99", "05-07-93", "a quoted name reads back whole"},
      {"tab\tand blank.zip", "      1", "d", "so does one with a tab"},
      {"D.ARJ", "    100", "12-31-99",
       std::string(40, 'w') + " " + std::string(110, 'w') + " " + std::string(150, 'w')},
      {"CAFE.ZIP", "   1200", "03-15-91",
       "Caf\x82 M\x81ller: K\x84se, Kn\x94"
       "del und Stra\xe1"
       "e im Men\x81 \x84lter als der Jazz "},
      {"UTF8.ZIP", "   5000", "03-17-91",
       "Caf\xc3\xa9 M\xc3\xbcller \xe2\x80\x93 na\xc3\xafve fa\xc3\xa7"
       "ade, cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
       "e "
       "from Z\xc3\xbcrich \xc3\x9c"
       "ber \xc3\x89t\xc3\xa9 \xc3\xa0 la \xc3\xa9"
       "cole "},
  };
  for (const Record& original : records) {
    std::string written = layOut(original);
    // Another record follows directly, so reading must stop by itself after the last continuation
    // line and take in nothing of NEXT.
    const Record back = readRecordAt(written + "NEXT 1 d\r\n");
    EXPECT_EQ(back.name, original.name);
    EXPECT_EQ(back.size, original.size);
    EXPECT_EQ(back.date, original.date);
    // A word of 46 characters or more does not fit behind the bar and is broken, so it need not
    // come back as one word. For such a record only the name, size and date are compared.
    if (original.text.find(std::string(46, 'w')) == std::string::npos) {
      EXPECT_EQ(wordsOf(back.text), wordsOf(original.text)) << original.name;
    }
  }
}

TEST(RecordLayout, ColumnsOfTheFirstLine) {
  struct Case {
    std::string name, size;
    int sizeStart, dateStart, textStart;
  };
  // A name of 13 and a size of 8 characters are the longest that keep 14, 23 and 33. One more in
  // the name moves all three columns, one more in the size only the date and the text.
  const std::vector<Case> cases = {
      {"FOO.ZIP", "  12345", 14, 23, 33},
      {"ABCDEFGHIJKLM", "12345678", 14, 23, 33},
      {"ABCDEFGHIJKLMN", "      1", 15, 24, 34},
      {"A", "123456789", 14, 24, 34},
  };
  for (const Case& c : cases) {
    const FirstLineColumns columns = firstLineColumns(c.name, c.size);
    EXPECT_EQ(columns.sizeStart, c.sizeStart) << c.name;
    EXPECT_EQ(columns.dateStart, c.dateStart) << c.name;
    EXPECT_EQ(columns.textStart, c.textStart) << c.name;
  }
}

TEST(RecordLayout, HostileListsNeverBreakTheLayout) {
  // A fixed seed with plain remainders, not a library distribution, gives the same lists on each
  // run and platform, so a failing round can be repeated.
  std::mt19937 random(1991);
  for (int round = 0; round < 300; ++round) {
    std::string list;
    // May be 0, and an empty list must still give a record that lays out as at least one line.
    const int length = static_cast<int>(random() % 4000);
    for (int i = 0; i < length; ++i) {
      const unsigned pick = random() % 10;
      // About a third of the bytes are blanks and a tenth line feeds, so that words, continuation
      // lines and record ends come up often; the rest can be any byte, NUL and high bytes
      // included.
      list += pick < 3 ? ' ' : pick == 3 ? '\n' : static_cast<char>(random() % 256);
    }
    const Record record = readRecordAt(list);
    ASSERT_LE(record.text.size(), 1699u);
    expectWellFormed(layOut(record), record);
  }
}

}  // namespace
