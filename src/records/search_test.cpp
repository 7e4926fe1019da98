#include "records/search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "records/test_files.h"
#include "util/scratch_dir_test.h"
#include "util/text_stream.h"

namespace {

using records_test::asRead;
using scratch_test::readBytes;
using scratch_test::writeBytes;

// The list is a file of the current directory, as during a run.
using RecordSearch = scratch_test::ScratchDirTest;

RecordList readList(const std::string& bytes) {
  writeBytes("list", bytes);
  Result<RecordList> list = RecordList::read("list");
  EXPECT_TRUE(list) << list.reason();
  return list.take();
}

const std::string sampleList =
    "foo.zip 1 01-01-91 lower case\r\n"
    "   FOO.ZIP 2 01-01-91 indented\r\n"
    "FOO.ZIP 3 01-01-91 first\r\n"
    " | more of first\r\n"
    "FOO.ZIP 4 01-01-91 second\r\n"
    "BAR.ARJ 5 01-01-91 last without line end";

TEST_F(RecordSearch, FirstLineThatHoldsTheWholeNameWins) {
  const RecordList list = readList(sampleList);
  struct Case {
    const char* name;
    const char* size;
    const char* text;
  };
  const Case cases[] = {
      {"FOO.ZIP", "      3", "first more of first"},
      {"BAR.ARJ", "      5", "last without line end"},
      {"foo.zip", "      1", "lower case FOO.ZIP 2 01-01-91 indented"},
      // No line holds the name exactly: the first in other letter case.
      {"Foo.zip", "      1", "lower case FOO.ZIP 2 01-01-91 indented"},
      {"bar.arj", "      5", "last without line end"},
  };
  for (const Case& c : cases) {
    const std::optional<Record> record = list.findInList(c.name);
    ASSERT_TRUE(record) << c.name;
    EXPECT_EQ(record->size, c.size) << c.name;
    EXPECT_EQ(records_test::layOut(*record).find(c.text) != std::string::npos, true) << c.name;
  }
  // Only a whole name is a file's name: FOO is not FOO.ZIP.
  for (const char* other : {"FOO", "FOO.ZIPX", "foo.zipx", "bar", "FOO.ZI", "01-01-91"})
    EXPECT_FALSE(list.findInList(other)) << other;
}

// What may follow a name, and which forms of a name a line holds.
TEST_F(RecordSearch, ALineHoldsANameFollowedByABlankATabOrItsEnd) {
  const RecordList list = readList(
      "UTILS.ZIP 1 01-01-91 the utilities\r\n"
      "TAB.ZIP\tA FILES.BBS line after a tab\r\n"
      "LAST.ZIP\r\n"
      "\"victim.zip TROJAN.zip\" 2 01-01-91 an upload with blanks\r\n"
      "\"QUOTED.ZIP\" 3 01-01-91 quoted, without blanks\r\n"
      "hand made.zip 4 01-01-91 written by hand\r\n"
      "\"Hand Made.zip\" 5 01-01-91 quoted in other case\r\n"
      "SYSOP.ZIP   6 01-01-91 the sysop-approved utility\r\n"
      "\"QUOTED.ZIP \" 7 01-01-91 a trailing blank in quotes\r\n"
      "TABBED.ZIP\t 8 01-01-91 after a tab\r\n"
      "EOF.ZIP");
  struct Case {
    const char* name;
    const char* found;  // the record's name, or nullptr for none
    const char* text;
  } const cases[] = {
      {"UTILS.ZIP", "UTILS.ZIP", "the utilities"},
      {"UTIL", nullptr, ""},
      {"TAB.ZIP", "TAB.ZIP", "A FILES.BBS line after a tab"},
      {"LAST.ZIP", "LAST.ZIP", ""},
      {"EOF.ZIP", "EOF.ZIP", ""},
      {"victim.zip TROJAN.zip", "victim.zip TROJAN.zip", "an upload with blanks"},
      // A line that begins with a quote is never the record of a name
      // without blanks.
      {"victim.zip", nullptr, ""},
      {"\"victim.zip", nullptr, ""},
      {"QUOTED.ZIP", nullptr, ""},
      // The quoted form first, though in other letter case, then the bare.
      {"hand made.zip", "Hand Made.zip", "quoted in other case"},
      // A name with blanks written by hand without quotes is the record of
      // its first word as well.
      {"hand", "hand", "made.zip 4 01-01-91 written by hand"},
      // A name's own last blank or tab never stands for the blank behind a
      // shorter name: such a name is found in quotes only.
      {"SYSOP.ZIP ", nullptr, ""},
      {"SYSOP.ZIP\t", nullptr, ""},
      {"sysop.zip  ", nullptr, ""},
      {"SYSOP.ZIP", "SYSOP.ZIP", "the sysop-approved utility"},
      {"QUOTED.ZIP ", "QUOTED.ZIP ", "a trailing blank in quotes"},
      {"TABBED.ZIP\t", nullptr, ""},
      {"TABBED.ZIP", "TABBED.ZIP", "after a tab"},
  };
  for (const Case& c : cases) {
    const std::optional<Record> record = list.findInList(c.name);
    ASSERT_EQ(record.has_value(), c.found != nullptr) << c.name;
    if (!record)
      continue;
    EXPECT_EQ(record->name, c.found) << c.name;
    EXPECT_EQ(record->text, c.text) << c.name;
  }
}

// A name with blanks is the name field whole, quoted or as the line holds
// it; a line in the FILES.BBS form leaves the size and date to the file.
TEST_F(RecordSearch, LinesAreTakenApartByTheNameFoundAndTheirForm) {
  const RecordList list = readList(
      "MY UPLOAD.ZIP 99 05-07-93 An upload with blanks\r\n"
      "\"two words.zip\" 7 01-01-91 quoted\r\n"
      "\"bbs file.zip\" A FILES.BBS description\r\n"
      "ADVDOS.doc   Advanced MS-DOS programming\r\n"
      "386.doc   80386  processor manual\r\n"
      "FULL.ZIP 99 1/2/91 text\r\n"
      "TWO.ZIP 2\r\n"
      "my 5 01-01-91 the file my\r\n");
  struct Case {
    const char* file;
    const char* name;
    const char* size;
    const char* date;
    const char* text;
    bool fromFile;
  };
  const Case cases[] = {
      {"my upload.zip", "MY UPLOAD.ZIP", "     99", "05-07-93", "An upload with blanks", false},
      {"two words.zip", "two words.zip", "      7", "01-01-91", "quoted", false},
      {"bbs file.zip", "bbs file.zip", "", "", "A FILES.BBS description", true},
      {"ADVDOS.DOC", "ADVDOS.doc", "", "", "Advanced MS-DOS programming", true},
      {"386.doc", "386.doc", "", "", "80386  processor manual", true},
      {"FULL.ZIP", "FULL.ZIP", "     99", "1/2/91", "text", false},
      {"TWO.ZIP", "TWO.ZIP", "      2", "", "", false},
      {"my", "my", "      5", "01-01-91", "the file my", false},
  };
  for (const Case& c : cases) {
    const std::optional<Record> record = list.findInList(c.file);
    ASSERT_TRUE(record) << c.file;
    EXPECT_EQ(record->name, c.name) << c.file;
    EXPECT_EQ(record->size, c.size) << c.file;
    EXPECT_EQ(record->date, c.date) << c.file;
    EXPECT_EQ(record->text, c.text) << c.file;
    EXPECT_EQ(record->sizeAndDateFromFile, c.fromFile) << c.file;
  }
}

// The first 199 bytes of a line are read, and its tail is never a line of
// its own: a name standing there finds nothing.
TEST_F(RecordSearch, ALongLineIsOneLine) {
  const RecordList list =
      readList(std::string(199, 'x') + "TARGET.ZIP 9 1-2-93 forged\r\n" + std::string(190, 'A') +
               " victim.zip FORGED\r\n" + "NEXT.ZIP 1 1-2-93 after them\r\n");
  EXPECT_FALSE(list.findInList("TARGET.ZIP"));
  EXPECT_FALSE(list.findInList("victim.zip"));
  const std::optional<Record> next = list.findInList("NEXT.ZIP");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->text, "after them");
  EXPECT_TRUE(list.hasCutLines());
  EXPECT_FALSE(readList("A.ZIP 1 1-2-93 " + std::string(184, 'x') + "\r\n").hasCutLines());
}

// A byte order mark at the very start belongs to no name; anywhere else it
// is a byte like any other.
TEST_F(RecordSearch, AByteOrderMarkAtTheStartIsNoPartOfTheFirstName) {
  const RecordList list = readList(
      "\xEF\xBB\xBF"
      "FIRST.ZIP 1 1-2-93 first\r\n"
      "\xEF\xBB\xBF"
      "SECOND.ZIP 2 1-2-93 second\r\n");
  const std::optional<Record> first = list.findInList("FIRST.ZIP");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "FIRST.ZIP");
  EXPECT_EQ(first->text, "first");
  EXPECT_FALSE(list.findInList("SECOND.ZIP"));
  EXPECT_TRUE(
      list.findInList("\xEF\xBB\xBF"
                      "SECOND.ZIP"));
}

TEST_F(RecordSearch, AListThatCannotBeReadGivesTheReason) {
  const Result<RecordList> missing = RecordList::read("list");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.reason(), "No such file or directory");
  std::filesystem::create_directory("folder");
  const Result<RecordList> folder = RecordList::read("folder");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.reason(), "no regular file (a FIFO, a device or a directory is never read)");
}

// The list is read once: what the file holds later is not looked at.
TEST_F(RecordSearch, TheListIsSearchedAsItWasRead) {
  const RecordList list = readList("A.ZIP 1 1-2-93 as read\r\n");
  writeBytes("list", "B.ZIP 2 1-2-93 written since\r\n");
  EXPECT_TRUE(list.findInList("A.ZIP"));
  EXPECT_FALSE(list.findInList("B.ZIP"));
}

TEST_F(RecordSearch, ARecordAppendedThroughTheListIsFoundByTheNextSearch) {
  struct Case {
    const char* what;
    std::string before, after;
  } const cases[] = {
      {"after a line end", "A.ZIP 1 1-2-93 first\r\n",
       "A.ZIP 1 1-2-93 first\r\nB.ZIP 22 1-2-93 grown\r\n\"C D.ZIP\" 3 1-2-93 quoted\r\n"},
      {"a last line without its line end", "A.ZIP 1 1-2-93 first",
       "A.ZIP 1 1-2-93 first\r\nB.ZIP 22 1-2-93 grown\r\n\"C D.ZIP\" 3 1-2-93 quoted\r\n"},
      {"an empty list", "", "B.ZIP 22 1-2-93 grown\r\n\"C D.ZIP\" 3 1-2-93 quoted\r\n"},
  };
  for (const Case& c : cases) {
    RecordList list = readList(c.before);
    ASSERT_EQ(list.append(std::vector<std::string>{"B.ZIP 22 1-2-93 grown"}),
              RecordFile::Appended::Written);
    EXPECT_TRUE(list.findInList("B.ZIP")) << c.what;
    ASSERT_EQ(list.append(std::vector<std::string>{"\"C D.ZIP\" 3 1-2-93 quoted"}),
              RecordFile::Appended::Written);
    EXPECT_EQ(readBytes("list"), c.after) << c.what;
    const std::optional<Record> record = list.findInList("B.ZIP");
    ASSERT_TRUE(record) << c.what;
    EXPECT_EQ(record->size, "     22") << c.what;
    EXPECT_TRUE(list.findInList("C D.ZIP")) << c.what;
  }
}

// A record that did not reach the file leaves its end unknown: the next one
// still starts a line of its own.
TEST_F(RecordSearch, AFailedAppendLeavesTheLineEndToBeWrittenByTheNext) {
  RecordList list = readList("A.ZIP 1 1-2-93 first");
  std::filesystem::rename("list", "away");
  std::filesystem::create_directory("list");
  EXPECT_EQ(list.append(std::vector<std::string>{"B.ZIP 2 1-2-93 lost"}),
            RecordFile::Appended::CannotOpen);
  std::filesystem::remove("list");
  std::filesystem::rename("away", "list");
  ASSERT_EQ(list.append(std::vector<std::string>{"C.ZIP 3 1-2-93 third"}),
            RecordFile::Appended::Written);
  EXPECT_EQ(readBytes("list"),
            "A.ZIP 1 1-2-93 first\r\n"
            "C.ZIP 3 1-2-93 third\r\n");
}

// As a new reading of the file would: what stands after a Ctrl-Z is never
// read.
TEST_F(RecordSearch, ARecordAppendedBehindACtrlZIsNotFound) {
  RecordList list = readList("A.ZIP 1 1-2-93 first\r\n\x1a");
  ASSERT_EQ(list.append(std::vector<std::string>{"B.ZIP 22 1-2-93 grown"}),
            RecordFile::Appended::Written);
  EXPECT_EQ(readBytes("list"),
            "A.ZIP 1 1-2-93 first\r\n\x1a"
            "B.ZIP 22 1-2-93 grown\r\n");
  EXPECT_TRUE(list.findInList("A.ZIP"));
  EXPECT_FALSE(list.findInList("B.ZIP"));
}

TEST(ListingSearch, FindsTheRecordInTheListingAsShown) {
  const std::string listing = asRead(
      "Archive:  A.ZIP\r\n"
      "A.ZIP           48213  03-15-91  Handy set of small disk utilities: directory\r\n"
      "                               | sorter, free-space report\r\n"
      "\r\n Length  Method\r\n");
  for (const char* name : {"A.ZIP", "a.zip"}) {
    const std::optional<Record> record = findInListing(listing, name);
    ASSERT_TRUE(record) << name;
    EXPECT_EQ(records_test::layOut(*record),
              records_test::crlf(
                  {"A.ZIP           48213  03-15-91  Handy set of small disk utilities: directory",
                   "                               | sorter, free-space report"}))
        << name;
  }
  EXPECT_FALSE(findInListing(listing, "B.ZIP"));
  EXPECT_FALSE(findInListing(listing, "A"));
}

TEST(ListingSearch, AnExactLineComesBeforeAnEarlierCaseVariantAndKeepsItsFields) {
  const std::string listing = asRead(
      "Foo.Zip              1  01-01-91  variant\r\n"
      "FOO.ZIP              2  01-01-91  exact\r\n"
      "my file.zip  words in the size and date\r\n"
      "\"my file.zip\"       3  01-01-91  quoted\r\n");
  std::optional<Record> record = findInListing(listing, "FOO.ZIP");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->text, "exact");
  // The quoted form comes first; listings hold records in the layout, so no
  // line is taken in the FILES.BBS form.
  record = findInListing(listing, "MY FILE.ZIP");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "my file.zip");
  EXPECT_EQ(record->size, "      3");
  record = findInListing(listing.substr(0, listing.find('"')), "MY FILE.ZIP");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "my file.zip");
  EXPECT_EQ(record->size, "  words");
  EXPECT_EQ(record->date, "in");
  EXPECT_FALSE(record->sizeAndDateFromFile);
}

}  // namespace

namespace {

// Records appended to a list take the form most of its records have, the
// indent of its continuation lines and its line ends.
TEST_F(RecordSearch, AppendedRecordsTakeTheListsFormAndLineEnds) {
  struct Case {
    const char* what;
    std::string list;
    bool filesBbs;
    const char* indent;
    bool bareLineEnds;
  } const cases[] = {
      {"an empty list", "", false, "     ", false},
      {"the full form, CR LF", "A.ZIP 1 01-01-91 a\r\n   | more\r\nB A\r\nC.ZIP 2 01-01-91 c\r\n",
       false, "   | ", false},
      {"the FILES.BBS form, LF",
       "A.ZIP First\n\t\tsecond\n\t\tthird\nB.ZIP 1 01-01-91 b\nC.ZIP c\n", true, "\t\t", true},
      {"a description that begins with a number is still FILES.BBS", "A.ZIP 3D maze\nB.ZIP x\n",
       true, "     ", true},
      {"a tie keeps the full form and CR LF", "A.ZIP a\nB.ZIP 1 01-01-91 b\r\n", false, "     ",
       false},
      {"the indent most lines have", "A x\n  | a\n  | b\n    c\n", true, "  | ", true},
  };
  for (const Case& c : cases) {
    RecordList list = readList(c.list);
    const ListForm& form = list.form();
    EXPECT_EQ(form.filesBbs, c.filesBbs) << c.what;
    EXPECT_EQ(form.continuationIndent, c.indent) << c.what;
    EXPECT_EQ(form.bareLineEnds, c.bareLineEnds) << c.what;
    ASSERT_EQ(list.append(std::vector<std::string>{"NEW.ZIP new", "  more"}),
              RecordFile::Appended::Written);
    EXPECT_EQ(readBytes("list"),
              c.list + (c.bareLineEnds ? "NEW.ZIP new\n  more\n" : "NEW.ZIP new\r\n  more\r\n"))
        << c.what;
  }
  // A list only appended to is read for its form when first asked.
  writeBytes("only", "A.ZIP a\nB.ZIP b\n");
  const Result<dos::FileInFolder> file = dos::placeTyped("only");
  ASSERT_TRUE(file) << file.reason();
  RecordList appended = RecordList::forAppending("only", *file, false);
  EXPECT_TRUE(appended.form().filesBbs);
  ASSERT_EQ(appended.append(std::vector<std::string>{"C.ZIP c"}), RecordFile::Appended::Written);
  EXPECT_EQ(readBytes("only"), "A.ZIP a\nB.ZIP b\nC.ZIP c\n");
}

}  // namespace
