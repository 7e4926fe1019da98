#include "driver/record_update.h"

#include <optional>

#include "records/reader.h"
#include "util/names.h"

namespace {

// A size's digits change its record's length, and so the archive's size
// with the record as its comment, again: past a few rounds the sizes would
// not settle.
constexpr int kMostRounds = 4;

}  // namespace

bool takeFileSizeAndDateForUpdate(Run& run, Area& area, const std::string& name,
                                  const dos::FileStamp& stamp) {
  if (run.found.sizeAndDateFromFile)
    return true;
  const Result<std::uint64_t> size = dos::fileSize(dos::Exact(name));
  if (!size)
    return false;
  const std::optional<RecordUpdate> update = area.list.updateFor(name, *size, stamp.date);
  if (!update)
    return false;
  run.found.size = update->size;
  run.found.date = update->date;
  return true;
}

std::optional<ArchiverStep> commentWithFinalSize(Run& run, Area& area, StepRunner& runner,
                                                 const std::string& name, std::uint64_t size,
                                                 const FormattedRecord& record,
                                                 const RecordForSize& recordFor) {
  const FormattedRecord* laidOut = &record;
  for (int round = 0; round < kMostRounds; ++round) {
    const std::optional<std::uint64_t> known = area.commenter.sizeWithComment(name, laidOut->lines);
    if (!known || *known == size)
      break;
    const FormattedRecord* again = recordFor(*known);
    if (again == nullptr)
      break;
    laidOut = again;
    size = *known;
  }
  std::optional<ArchiverStep> step;
  for (int round = 1;; ++round) {
    step = runner.installCommentFirst(run, area, name, *laidOut);
    if (!step || step->failed() || !step->ran() || round == kMostRounds)
      break;
    const Result<std::uint64_t> now = dos::fileSize(dos::Exact(name));
    if (!now || *now == size)
      break;
    const FormattedRecord* again = recordFor(*now);
    if (again == nullptr)
      break;
    laidOut = again;
    size = *now;
  }
  // A comment that did not go in leaves the archive's size as it was: the
  // record shows that size, not the one it would have had.
  if (step && step->failed()) {
    const Result<std::uint64_t> now = dos::fileSize(dos::Exact(name));
    if (now && *now != size)
      recordFor(*now);
  }
  return step;
}

void updateRecordOf(Run& run, Area& area, StepRunner& runner, const std::string& name,
                    const dos::FileStamp& stamp) {
  const Result<std::uint64_t> size = dos::fileSize(dos::Exact(name));
  if (!size) {
    run.fail("cannot read the size of " + area.logName(name) + "; its record is not updated");
    return;
  }
  const std::optional<RecordUpdate> update = area.list.updateFor(name, *size, stamp.date);
  if (!update || update->edits.empty())
    return;
  runner.updateRecord(run, area, *update);
  ++area.summary.recordsUpdated;
}

Status rewriteUpdatedList(Run& run, StepRunner& runner, RecordList& list, dos::Journal* journal,
                          int& updated) {
  if (list.updatesHeld() == 0 && list.removalsHeld() == 0)
    return success();
  // The records taken out are in the --prune file already.
  const std::string pruned = list.removalsHeld() == 0
                                 ? ""
                                 : "; the records of files that are gone stay, and " +
                                       run.pruned.name() + " holds them too";
  const Status written = runner.rewriteList(run, list, journal);
  if (written)
    return success();
  updated = 0;
  return failure(list.name() + " was not updated: " + written.reason() + pruned);
}
