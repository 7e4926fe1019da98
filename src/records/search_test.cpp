#include "records/search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "records/test_files.h"
#include "util/scratch_dir_test.h"
#include "util/text_stream.h"

namespace {

using scratch_test::readBytes;
using scratch_test::writeBytes;

// The list is a file of the current directory, as during a run.
using RecordSearch = scratch_test::ScratchDirTest;

const std::string sampleList =
    "foo.zip 1 01-01-91 lower case\r\n"
    "   FOO.ZIP 2 01-01-91 indented\r\n"
    "FOO.ZIP 3 01-01-91 first\r\n"
    " | more of first\r\n"
    "FOO.ZIP 4 01-01-91 second\r\n"
    "BAR.ARJ 5 01-01-91 last without line end";

TEST_F(RecordSearch, FirstLineThatBeginsWithTheNameWins) {
  writeBytes("list", sampleList);
  RecordList list("list");
  struct Case {
    const char* name;
    const char* size;
    const char* text;
  };
  const Case cases[] = {
      {"FOO.ZIP", "      3", "first more of first"},
      {"FOO", "      3", "first more of first"},
      {"BAR.ARJ", "      5", "last without line end"},
      {"foo.zip", "      1", "lower case FOO.ZIP 2 01-01-91 indented"},
      // No line holds the name exactly: the first in other letter case.
      {"Foo.zip", "      1", "lower case FOO.ZIP 2 01-01-91 indented"},
      {"bar.arj", "      5", "last without line end"},
      {"bar", "      5", "last without line end"},
  };
  for (const Case& c : cases) {
    const std::optional<Record> record = list.findInList(c.name);
    ASSERT_TRUE(record) << c.name;
    EXPECT_EQ(record->size, c.size) << c.name;
    EXPECT_EQ(records_test::layOut(*record).find(c.text) != std::string::npos, true) << c.name;
  }
  EXPECT_FALSE(list.findInList("FOO.ZIPX"));
  EXPECT_FALSE(list.findInList("foo.zipx"));
}

// A name with blanks is the name field whole, as the line holds it; a line
// in the FILES.BBS form leaves the size and date to the file.
TEST_F(RecordSearch, LinesAreTakenApartByTheNameFoundAndTheirForm) {
  writeBytes("list",
             "MY UPLOAD.ZIP 99 05-07-93 An upload with blanks\r\n"
             "ADVDOS.doc   Advanced MS-DOS programming\r\n"
             "386.doc   80386  processor manual\r\n"
             "FULL.ZIP 99 1/2/91 text\r\n"
             "TWO.ZIP 2\r\n"
             "my 5 01-01-91 the file my\r\n");
  RecordList list("list");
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

TEST_F(RecordSearch, LongLineIsSearchedInPieces) {
  writeBytes("list", std::string(199, 'x') + "TARGET.ZIP 9 1-2-93 found\r\n");
  RecordList list("list");
  const std::optional<Record> record = list.findInList("TARGET.ZIP");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->text, "found");
}

TEST_F(RecordSearch, MissingListFindsNothingUntilItExists) {
  RecordList list("list");
  EXPECT_FALSE(list.findInList("A.ZIP"));
  writeBytes("list", "A.ZIP 1 1-2-93 text\r\n");
  EXPECT_TRUE(list.findInList("A.ZIP"));
}

TEST_F(RecordSearch, ARecordAppendedThroughTheListIsFoundByTheNextSearch) {
  writeBytes("list", "A.ZIP 1 1-2-93 first\r\n");
  RecordList list("list");
  ASSERT_TRUE(list.findInList("A.ZIP"));
  FormattedRecord grown;
  grown.lines = {"B.ZIP 22 1-2-93 grown"};
  ASSERT_EQ(list.append(grown), RecordFile::Appended::Written);
  EXPECT_EQ(readBytes("list"), "A.ZIP 1 1-2-93 first\r\nB.ZIP 22 1-2-93 grown\r\n");
  const std::optional<Record> record = list.findInList("B.ZIP");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->size, "     22");
}

TEST(ListingSearch, FindsTheRecordInTheListingAsShown) {
  dos::TextFile listing = dos::memoryTextToRead(
      "Archive:  A.ZIP\r\n"
      "A.ZIP           48213  03-15-91  Handy set of small disk utilities: directory\r\n"
      "                               | sorter, free-space report\r\n"
      "\r\n Length  Method\r\n");
  for (const char* name : {"A.ZIP", "a.zip"}) {
    dos::setPos(*listing, 0);
    const std::optional<Record> record = findInListing(*listing, name);
    ASSERT_TRUE(record) << name;
    EXPECT_EQ(records_test::layOut(*record),
              records_test::crlf(
                  {"A.ZIP           48213  03-15-91  Handy set of small disk utilities: directory",
                   "                               | sorter, free-space report"}))
        << name;
  }
  dos::setPos(*listing, 0);
  EXPECT_FALSE(findInListing(*listing, "B.ZIP"));
}

TEST(ListingSearch, AnExactLineComesBeforeAnEarlierCaseVariantAndKeepsItsFields) {
  dos::TextFile listing = dos::memoryTextToRead(
      "Foo.Zip              1  01-01-91  variant\r\n"
      "FOO.ZIP              2  01-01-91  exact\r\n"
      "my file.zip  words in the size and date\r\n");
  std::optional<Record> record = findInListing(*listing, "FOO.ZIP");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->text, "exact");
  // Listings hold records in the layout: no line is taken in the FILES.BBS
  // form.
  dos::setPos(*listing, 0);
  record = findInListing(*listing, "MY FILE.ZIP");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "my file.zip");
  EXPECT_EQ(record->size, "  words");
  EXPECT_EQ(record->date, "in");
  EXPECT_FALSE(record->sizeAndDateFromFile);
}

}  // namespace
