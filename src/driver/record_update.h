// Records kept true to their files: -u's size and date, and the size that
// a record installed as an archive's comment shows.
#pragma once

#include <string>

#include "archive/archiver_step.h"
#include "driver/run_state.h"
#include "driver/step_runner.h"
#include "records/layout.h"
#include "util/files.h"
#include "util/journal.h"

// -u: gives the file's record in hand (`run.found`) the file's size and
// date as the list's record will hold them once updated. True when the
// record's size is the file's from here on: a record of the full form, or
// one of the FILES.BBS form, which takes the file's anyway.
bool takeFileSizeAndDateForUpdate(Run& run, Area& area, const std::string& name,
                                  const dos::FileStamp& stamp);

// The comment step for a record whose size is the file's: installing the
// comment changes the archive's size, so where a digit of the size changed
// the record is laid out again (into `run.laidOut`, from `run.found`) with
// the new size and the step is run again, until the size it shows is the
// archive's (a few times at most). `first` is the step as first run; gives
// the last step run.
ArchiverStep commentShowingItsSize(Run& run, Area& area, StepRunner& runner,
                                   const std::string& name, LayoutExtent extent,
                                   ArchiverStep first);

// -u: after the file's steps, its record's size and date made the file's
// where they differ, held for the list's rewrite, and counted.
void updateRecordOf(Run& run, Area& area, StepRunner& runner, const std::string& name,
                    const dos::FileStamp& stamp);

// -u: the list rewritten with the updates it holds; fails, with the line to
// say, when it could not be (its updates are not counted then: `updated` is
// set to 0).
Status rewriteUpdatedList(Run& run, StepRunner& runner, RecordList& list, dos::Journal* journal,
                          int& updated);
