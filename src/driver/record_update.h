// Records kept true to their files: -u's size and date, and the size that
// a record installed as an archive's comment shows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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

// The record laid out again for the archive's size, into a record the
// caller holds; none where no record can be made for that size.
using RecordForSize = std::function<const FormattedRecord*(std::uint64_t size)>;

// The comment step for a record that shows the archive's size (-d's
// imported record, -u's refreshed one), the size the archive has with its
// comment: `record` shows `size`, the archive's size now. Where the own
// way's format knows the size with the comment beforehand, the record is
// made for that size first (`recordFor`), so that the comment is stored
// once; then, installed through the runner's installCommentFirst, where
// the comment changed a digit of the size the record is made again with
// the size the archive has then and the step run again, until the size it
// shows is the archive's (a few times at most). The record last made is
// the one installed; where the step failed, it is made for the size the
// archive kept. None where the runner leaves the step to the -c step (the
// dry run); else the last step run.
std::optional<ArchiverStep> commentWithFinalSize(Run& run, Area& area, StepRunner& runner,
                                                 const std::string& name, std::uint64_t size,
                                                 const FormattedRecord& record,
                                                 const RecordForSize& recordFor);

// -u: after the file's steps, its record's size and date made the file's
// where they differ, held for the list's rewrite, and counted.
void updateRecordOf(Run& run, Area& area, StepRunner& runner, const std::string& name,
                    const dos::FileStamp& stamp);

// -u: the list rewritten with the updates it holds; fails, with the line to
// say, when it could not be (its updates are not counted then: `updated` is
// set to 0).
Status rewriteUpdatedList(Run& run, StepRunner& runner, RecordList& list, dos::Journal* journal,
                          int& updated);
