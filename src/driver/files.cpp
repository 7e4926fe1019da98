#include "driver/files.h"

#include <optional>
#include <string>
#include <vector>

#include "driver/dispatch.h"
#include "driver/mark.h"
#include "util/files.h"
#include "util/names.h"
#include "util/process.h"

std::optional<Mark> readRunMark(const Options& options, Run& run) {
  if (!options.optMark)
    return std::nullopt;
  const std::optional<std::string>& value = run.markSetting;
  if (!value) {
    // Said under -q too: every file would be taken again night after night.
    run.out.error("-m: LABELIST is not set, so no file is marked");
    return std::nullopt;
  }
  Result<Mark> mark = parseMarkTime(*value);
  if (!mark) {
    run.out.error("LABELIST=" + *value + " is no mark: " + mark.reason() +
                  "; files are not marked");
    return std::nullopt;
  }
  return *mark;
}

namespace {

// The names of the files taken are progress, left out under -q; a dry run
// prints them all the same, its plan standing under them.
void printName(const Options& options, Run& run, const std::string& name) {
  if (!options.quiet || options.dryRun)
    run.out.line(name);
}

// Whether the file's time on disk is no longer the one read before its
// steps (an archiver rewrote it).
bool timeChanged(const dos::Exact& file, const dos::FileStamp& asRead) {
  const Result<dos::FileStamp> now = dos::getHostFileTime(file);
  return !now || now->hostSeconds != asRead.hostSeconds || now->hostNanos != asRead.hostNanos;
}

// The stamp is read once. A file an archiver rewrote gets back the time it
// had; the mark waits for the end of the area, when all the file's work has
// landed (descript.ion and the -t file included); a file whose step failed,
// or that had no record (or only --no-description's placeholder) and so had
// no work done, keeps its old stamp, so
// that the next pass takes it again. A file nothing changed is not touched
// at all. The stamp's DOS words are worked out only for the steps that use
// them: the mark's test, the records -d and --no-description make, -u's
// date (and a FILES.BBS-form record's date, when it is found).
void processOneFile(const Options& options, Run& run, Area& area, StepRunner& runner,
                    const std::string& name, const std::optional<Mark>& mark) {
  ++area.summary.taken;
  // The name is the directory's own: never a path, never another file
  // under other letter case.
  const dos::Exact found(name);
  const bool wordsUsed =
      mark || options.optDescribe || options.optNoDescription || options.optUpdate;
  Result<dos::FileStamp> read = dos::getHostFileTime(found);
  if (read && wordsUsed) {
    if (const Status converted = dos::withDosWords(*read); !converted)
      read = failure(converted.reason());
  }
  if (!read) {
    printName(options, run, name);
    run.fail("cannot read the time stamp of " + name + "; file skipped");
    return;
  }
  const dos::FileStamp asRead = *read;
  dos::FileStamp stamp = asRead;
  const bool bearsMark = mark && checkAndStampMark(*mark, stamp);
  printName(options, run, name);
  if (bearsMark) {
    ++area.summary.marked;
    runner.skippedAsMarked(run, area);
    if (options.catalogue)
      catalogueMarkedFile(run, area, runner, name, asRead);
    return;
  }
  const int updatedBefore = area.summary.recordsUpdated;
  const FileSteps steps = processFile(options, run, area, runner, name, asRead);
  if (steps.archiverRewrote && timeChanged(found, asRead) && !runner.restoreStamp(found, asRead))
    run.fail("cannot restore the time stamp of " + name);
  if (mark && steps.hadRecord && !steps.failed && !steps.placeholder)
    area.marksToStamp.push_back(
        {name, stamp, !area.rewritesList && area.summary.recordsUpdated > updatedBefore});
}

}  // namespace

std::size_t processFiles(const Options& options, Run& run, Area& area, StepRunner& runner,
                         const std::vector<std::string_view>& names,
                         const std::optional<Mark>& mark, const std::string& label) {
  if (!options.quiet)
    run.out.line("Working on...");
  if (options.recursive) {
    if (!options.quiet || options.dryRun)
      run.out.line(label);
    runner.areaList(run, area);
  }
  std::size_t handled = 0;
  std::string name;
  for (const std::string_view found : names) {
    if (run.stopSignal() != 0)
      break;
    name.assign(found);
    processOneFile(options, run, area, runner, name, mark);
    ++handled;
    run.progress.update(run.filesHandled + handled, run.filesFound, options.recursive ? label : "");
  }
  return handled;
}
