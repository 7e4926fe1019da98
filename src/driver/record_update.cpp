#include "driver/record_update.h"

#include <optional>

#include "records/reader.h"
#include "util/names.h"

namespace {

// Each new comment changes the archive's size by what its size field
// changed; past a few rounds the sizes would not settle.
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

ArchiverStep commentShowingItsSize(Run& run, Area& area, StepRunner& runner,
                                   const std::string& name, LayoutExtent extent,
                                   ArchiverStep first) {
  ArchiverStep step = std::move(first);
  for (int round = 0; round < kMostRounds && step.ran() && !step.failed(); ++round) {
    const Result<std::uint64_t> size = dos::fileSize(dos::Exact(name));
    if (!size || sizeField(*size) == run.found.size)
      break;
    run.found.size = sizeField(*size);
    formatRecord(run.found, run.laidOut, extent);
    step = runner.installComment(run, area, name, run.laidOut);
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
