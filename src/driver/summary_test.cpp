/*
 * Checks the wording and order of summaryLines by comparing whole vectors, so a line too many or
 * too few fails as well. The options come from readOptions, given words as a user would type them,
 * which ties the tests to the parsing of the command line too.
 */
#include "driver/summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The files add up: 1 marked, 4 with a record and 2 without make the 7 taken. Counts that share a
// group differ, such as 1 set and 3 refused, so two swapped ones would show.
RunSummary mixedCounts() {
  RunSummary summary;
  summary.taken = 7;
  summary.marked = 1;
  summary.withRecord = 4;
  summary.withoutRecord = 2;
  summary.entriesSet = 1;
  summary.entriesRefused = 3;
  summary.commentsInstalled = 2;
  summary.commentsFailed = 1;
  summary.recordsAppended = 4;
  summary.recordsReadBack = 5;
  summary.listingsFailed = 6;
  summary.recordsImported = 8;
  summary.archivesUnreadable = 9;
  summary.recordsUpdated = 10;
  return summary;
}

const std::string filesLine = "files taken 7, skipped as marked 1, with a record 4, without 2";

// Each case runs twice, plain and then with -n added to the same words; only the prefix of both
// lines may change. The case -t -4 -c expects the entries first, which shows that the order typed
// does not matter.
TEST(SummaryLines, TheSecondLineHoldsTheStepsOfTheRunsOptions) {
  struct Case {
    std::vector<std::string> words;
    std::string steps;
  } const cases[] = {
      {{"-4"}, "descript.ion entries set 1, refused 3"},
      {{"-c"}, "archive comments installed 2, failed 1"},
      {{"-t"}, "records appended 4"},
      {{"-g"}, "records read back 5, archive listings failed 6"},
      // Under -g the list is not searched: -t appends nothing.
      {{"-g", "-t"}, "records read back 5, archive listings failed 6"},
      {{"-t", "-4", "-c"},
       "descript.ion entries set 1, refused 3; archive comments installed 2, failed 1; "
       "records appended 4"},
      {{"-d"}, "records imported 8, archives unreadable 9"},
      {{"-d", "-c", "-4"},
       "records imported 8, archives unreadable 9; descript.ion entries set 1, refused 3; "
       "archive comments installed 2, failed 1"},
      {{"-u"}, "records updated 10"},
      {{"-t", "--catalogue", "-u", "-c"},
       "archive comments installed 2, failed 1; records in the catalogue 4; records updated 10"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"LIST", "dl/"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(summaryLines(readOptions(words), mixedCounts()),
              (std::vector<std::string>{filesLine, c.steps}));
    words.push_back("-n");
    EXPECT_EQ(summaryLines(readOptions(words), mixedCounts()),
              (std::vector<std::string>{"dry run: " + filesLine, "dry run: " + c.steps}));
  }
}

// Default options select no group, so the vector must hold one line, its zeros written out.
TEST(SummaryLines, WithoutAStepOptionOnlyTheFilesAreCounted) {
  EXPECT_EQ(
      summaryLines(Options{}, RunSummary{}),
      std::vector<std::string>{"files taken 0, skipped as marked 0, with a record 0, without 0"});
}

}  // namespace
