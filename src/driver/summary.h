// The counts of a run, and the lines that report them at its end.
#pragma once

#include <string>
#include <vector>

#include "driver/options.h"

// In a dry run the steps are counted as the run would do them.
struct RunSummary {
  int taken = 0;           // files of the loop, each with its name printed
  int marked = 0;          // of them, skipped as bearing the mark
  int withRecord = 0;      // record found (in the list, or under -g in the listing),
                           // or made by -d
  int withoutRecord = 0;   // searched, and none found
  int entriesSet = 0;      // descript.ion entries
  int entriesRefused = 0;  // a name that no entry can carry
  int commentsInstalled = 0;
  int commentsFailed = 0;
  int recordsAppended = 0;     // -t
  int recordsReadBack = 0;     // -g
  int listingsFailed = 0;      // -g
  int recordsImported = 0;     // -d
  int archivesUnreadable = 0;  // -d
  int recordsUpdated = 0;      // -u: records whose size or date was made the file's

  RunSummary& operator+=(const RunSummary& other);
};

// At most two lines (without the program's name in front): the files, then
// the steps of the run's options.
std::vector<std::string> summaryLines(const Options& options, const RunSummary& summary);

// Under -r: what the walk found.
struct AreaCounts {
  int taken = 0;        // areas whose files were taken
  int withoutList = 0;  // skipped: no list of their own
  int unreadable = 0;   // directories that could not be read or entered
  int refused = 0;      // skipped: their files could not be taken (said why)
};

// The summary of one area, in one line, behind its name.
std::string areaSummaryLine(const Options& options, const std::string& area,
                            const RunSummary& summary);
// The line of the walk's counts.
std::string areaCountsLine(const Options& options, const AreaCounts& counts);
