#include "records/search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "records/test_files.h"
#include "util/dos.h"
#include "util/scratch_dir_test.h"

namespace {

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
  };
  for (const Case& c : cases) {
    const std::optional<Record> record = list.findInList(c.name);
    ASSERT_TRUE(record) << c.name;
    EXPECT_EQ(record->size, c.size) << c.name;
    EXPECT_EQ(records_test::layOut(*record).find(c.text) != std::string::npos, true) << c.name;
  }
  EXPECT_FALSE(list.findInList("Foo.zip"));
  EXPECT_FALSE(list.findInList("FOO.ZIPX"));
}

TEST_F(RecordSearch, LongLineIsSearchedInPieces) {
  writeBytes("list", std::string(199, 'x') + "TARGET.ZIP 9 d found\r\n");
  RecordList list("list");
  const std::optional<Record> record = list.findInList("TARGET.ZIP");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->text, "found");
}

TEST_F(RecordSearch, MissingListFindsNothingUntilItExists) {
  RecordList list("list");
  EXPECT_FALSE(list.findInList("A.ZIP"));
  writeBytes("list", "A.ZIP 1 d text\r\n");
  EXPECT_TRUE(list.findInList("A.ZIP"));
}

TEST_F(RecordSearch, ListThatChangedOnDiskIsReadAgainWhenToldItMayHave) {
  writeBytes("list", "A.ZIP 1 d first\r\n");
  RecordList list("list");
  ASSERT_TRUE(list.findInList("A.ZIP"));
  writeBytes("list", "A.ZIP 1 d first\r\nB.ZIP 22 d grown\r\n");
  list.mayHaveChanged();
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
  EXPECT_FALSE(findInListing(*listing, "a.zip"));
  dos::setPos(*listing, 0);
  const std::optional<Record> record = findInListing(*listing, "A.ZIP");
  ASSERT_TRUE(record);
  EXPECT_EQ(records_test::layOut(*record),
            records_test::crlf(
                {"A.ZIP           48213  03-15-91  Handy set of small disk utilities: directory",
                 "                               | sorter, free-space report"}));
}

}  // namespace
