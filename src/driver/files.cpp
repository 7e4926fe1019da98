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
  const std::optional<std::string> value = dos::getEnv("LABELIST");
  if (!value)
    return std::nullopt;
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

bool stampChanged(const dos::FileStamp& stamp) {
  return stamp.time != stamp.readTime || stamp.date != stamp.readDate;
}

// The stamp is read once; it is written back only where the mark changed it
// or an archiver may have rewritten the file, so that a file nothing changed
// is not touched at all.
void processOneFile(const Options& options, Run& run, Area& area, StepRunner& runner,
                    const std::string& name, const std::optional<Mark>& mark) {
  ++area.summary.taken;
  // The name is the directory's own: never a path, never another file
  // under other letter case.
  const dos::Exact found(name);
  dos::FileStamp stamp;
  if (!dos::getFileTime(found, stamp)) {
    printName(options, run, name);
    run.fail("cannot read the time stamp of " + name + "; file skipped");
    return;
  }
  const dos::FileStamp asRead = stamp;
  const bool marked = mark && checkAndStampMark(*mark, stamp);
  printName(options, run, name);
  FileSteps steps;
  if (marked) {
    ++area.summary.marked;
    runner.skippedAsMarked(run, area);
  } else {
    std::string dispatched = name;  // the steps may lower its letters
    steps = processFile(options, run, area, runner, dispatched, asRead);
  }
  // A file whose archiver step failed keeps its old stamp, unmarked, so that
  // the next pass takes it again.
  if (steps.archiverFailed)
    stamp = asRead;
  if ((stampChanged(stamp) || steps.archiverRewrote) && !runner.restoreStamp(found, stamp))
    run.fail("cannot restore the time stamp of " + name);
}

}  // namespace

std::size_t processFiles(const Options& options, Run& run, Area& area, StepRunner& runner,
                         const std::vector<std::string>& names, const std::optional<Mark>& mark,
                         const std::string& label) {
  if (!options.quiet)
    run.out.line("Working on...");
  if (options.recursive) {
    if (!options.quiet || options.dryRun)
      run.out.line(label);
    runner.areaList(run, area);
  }
  std::size_t handled = 0;
  for (const std::string& name : names) {
    if (run.stopSignal() != 0)
      break;
    processOneFile(options, run, area, runner, name, mark);
    ++handled;
  }
  return handled;
}
