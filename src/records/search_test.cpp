#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/globals.h"
#include "records/formatter.h"
#include "records/search.h"
#include "records/test_files.h"

using records_test::crlf;

namespace {

// Runs each case in a scratch directory made current, as the work directory
// is during a run, with the options and names of the run reset.
class RecordSearch : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path(""));
    optComment = optShort = optText = optGet = 0;
    runFailed = false;
    listName = "list";
    outName = "dir";
    recordFormatter.setEcho(0);
  }
  void TearDown() override {
    releaseListIndex();
    std::filesystem::current_path(saved_);
    inFile = outFile = nullptr;
    runFailed = false;
  }

  records_test::ScratchDir dir_;
  std::filesystem::path saved_;
};

const std::string sampleList =
    "foo.zip 1 01-01-91 lower case\r\n"
    "   FOO.ZIP 2 01-01-91 indented\r\n"
    "FOO.ZIP 3 01-01-91 first\r\n"
    " | more of first\r\n"
    "FOO.ZIP 4 01-01-91 second\r\n"
    "BAR.ARJ 5 01-01-91 last without line end";

TEST_F(RecordSearch, FirstLineThatBeginsWithTheNameWins) {
  dir_.put("list", sampleList);
  optText = 1;
  struct Case {
    const char* name;
    const char* firstLine;
  };
  const Case cases[] = {
      {"FOO.ZIP", "FOO.ZIP             3  01-01-91  first more of first"},
      {"FOO", "FOO.ZIP             3  01-01-91  first more of first"},
      {"BAR.ARJ", "BAR.ARJ             5  01-01-91  last without line end"},
      {"foo.zip", "foo.zip             1  01-01-91  lower case FOO.ZIP 2 01-01-91 indented"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir_.path("dir"));
    EXPECT_EQ(findInList(c.name), 1) << c.name;
    EXPECT_EQ(dir_.get("dir"), crlf({c.firstLine})) << c.name;
  }
  EXPECT_EQ(findInList("Foo.zip"), 0);
  EXPECT_EQ(findInList("FOO.ZIPX"), 0);
  EXPECT_FALSE(runFailed);
}

TEST_F(RecordSearch, LongLineIsSearchedInPieces) {
  dir_.put("list", std::string(199, 'x') + "TARGET.ZIP 9 d found\r\n");
  optText = 1;
  EXPECT_EQ(findInList("TARGET.ZIP"), 1);
  EXPECT_EQ(dir_.get("dir"), crlf({"TARGET.ZIP          9  d         found"}));
}

TEST_F(RecordSearch, DestinationsFollowTheOptions) {
  dir_.put("list", "A.ZIP 1 d text\r\n");

  optShort = 1;
  EXPECT_EQ(findInList("A.ZIP"), 1);
  EXPECT_EQ(dir_.get("comment"), crlf({"", "A.ZIP               1  d         text"}));
  EXPECT_FALSE(dir_.exists("dir"));

  std::filesystem::remove(dir_.path("comment"));
  optShort = 0;
  optText = 1;
  dir_.put("dir", "old\r\n");
  EXPECT_EQ(findInList("A.ZIP"), 1);
  EXPECT_EQ(dir_.get("dir"), crlf({"old", "A.ZIP               1  d         text"}));
  EXPECT_FALSE(dir_.exists("comment"));

  optComment = 1;
  EXPECT_EQ(findInList("A.ZIP"), 1);
  EXPECT_EQ(dir_.get("comment"), crlf({"", "A.ZIP               1  d         text"}));
  EXPECT_EQ(dir_.get("dir"), crlf({"old", "A.ZIP               1  d         text",
                                    "A.ZIP               1  d         text"}));
}

TEST_F(RecordSearch, NothingWrittenWithoutARecord) {
  optComment = optText = 1;
  EXPECT_EQ(findInList("A.ZIP"), 0);  // no list
  dir_.put("list", "B.ZIP 1 d text\r\n");
  dir_.put("comment", "previous\r\n");
  EXPECT_EQ(findInList("A.ZIP"), 0);
  EXPECT_EQ(dir_.get("comment"), "previous\r\n");
  EXPECT_FALSE(dir_.exists("dir"));
  EXPECT_FALSE(runFailed);
  EXPECT_EQ(inFile, nullptr);
}

TEST_F(RecordSearch, CommentThatCannotBeCreatedStopsTheFile) {
  dir_.put("list", "A.ZIP 1 d text\r\n");
  std::filesystem::create_directory(dir_.path("comment"));
  optComment = optText = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(findInList("A.ZIP"), 0);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("comment"), std::string::npos) << errors;
  EXPECT_TRUE(runFailed);
  EXPECT_EQ(dir_.get("dir"), crlf({"A.ZIP               1  d         text"}));
}

TEST_F(RecordSearch, TextDestinationThatCannotBeOpenedLosesOnlyItsCopy) {
  dir_.put("list", "A.ZIP 1 d text\r\n");
  std::filesystem::create_directory(dir_.path("dir"));
  optShort = optText = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(findInList("A.ZIP"), 1);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("dir"), std::string::npos) << errors;
  EXPECT_TRUE(runFailed);
  EXPECT_EQ(dir_.get("comment"), crlf({"", "A.ZIP               1  d         text"}));
}

TEST_F(RecordSearch, TextIntoTheListItself) {
  dir_.put("list", "A.ZIP 1 d first\r\nB.ZIP 2 d second\r\n");
  optText = 1;
  outName = "list";
  EXPECT_EQ(findInList("A.ZIP"), 1);
  EXPECT_EQ(findInList("B.ZIP"), 1);
  EXPECT_EQ(dir_.get("list"), crlf({"A.ZIP 1 d first", "B.ZIP 2 d second",
                                     "A.ZIP               1  d         first",
                                     "B.ZIP               2  d         second"}));
}

TEST_F(RecordSearch, ListIsOpenedFromTheCurrentDirectory) {
  records_test::ScratchDir other;
  dir_.put("list", "A.ZIP 1 d here\r\n");
  other.put("list", "A.ZIP 2 d there\r\n");
  optText = 1;
  outName = dir_.path("dir");
  EXPECT_EQ(findInList("A.ZIP"), 1);
  std::filesystem::current_path(other.path(""));
  EXPECT_EQ(findInList("A.ZIP"), 1);
  std::filesystem::current_path(dir_.path(""));
  EXPECT_EQ(dir_.get("dir"), crlf({"A.ZIP               1  d         here",
                                    "A.ZIP               2  d         there"}));
}

TEST_F(RecordSearch, ListingRecordGoesBackToTheList) {
  optGet = 1;
  outName = "new";
  EXPECT_EQ(findInListing("A.ZIP"), 0);  // no listing
  dir_.put("labelist",
           "Archive:  A.ZIP\r\n"
           "A.ZIP           48213  03-15-91  Handy set of small disk utilities: directory\r\n"
           "                               | sorter, free-space report\r\n"
           "\r\n Length  Method\r\n");
  EXPECT_EQ(findInListing("a.zip"), 0);
  EXPECT_FALSE(dir_.exists("new"));
  EXPECT_EQ(findInListing("A.ZIP"), 1);
  EXPECT_EQ(dir_.get("new"),
            crlf({"A.ZIP           48213  03-15-91  Handy set of small disk utilities: directory",
                  "                               | sorter, free-space report"}));
}

}  // namespace
