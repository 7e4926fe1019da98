#include "driver/files.h"

#include <optional>
#include <string>
#include <vector>

#include "driver/dispatch.h"
#include "driver/mark.h"
#include "util/console.h"
#include "util/files.h"
#include "util/names.h"
#include "util/process.h"
#include "util/session.h"

namespace {

// The mark of this run, or none when -m is off, LABELIST is not set (then
// silently) or holds no usable mark (then with one line).
std::optional<Mark> readRunMark(const Options& options) {
  if (!options.optMark)
    return std::nullopt;
  const std::optional<std::string> value = dos::getEnv("LABELIST");
  if (!value)
    return std::nullopt;
  std::optional<Mark> mark = parseMarkTime(*value);
  if (!mark)
    printError("LABELIST=" + *value +
               " is no mark H:M:S of a valid time of day; files are not marked");
  return mark;
}

bool stampChanged(const dos::FileStamp& stamp) {
  return stamp.time != stamp.readTime || stamp.date != stamp.readDate;
}

// The stamp is read once; it is written back only where the mark changed it
// or an archiver may have rewritten the file, so that a file nothing changed
// is not touched at all. A dry run writes no stamp.
void processOneFile(const Options& options, Run& run, const std::string& name,
                    const std::optional<Mark>& mark) {
  ++run.summary.taken;
  // The name is the directory's own: never a path, never another file
  // under other letter case.
  const dos::Exact found(name);
  dos::FileStamp stamp;
  if (!dos::getFileTime(found, stamp)) {
    printLine(name);
    printError("cannot read the time stamp of " + name + "; file skipped");
    run.failed = true;
    return;
  }
  const dos::FileStamp asRead = stamp;
  const bool marked = mark && checkAndStampMark(*mark, stamp) == 1;
  printLine(name);
  if (marked)
    ++run.summary.marked;
  std::string dispatched = name;  // the dispatch may lower its letters
  if (options.dryRun) {
    if (marked)
      printLine("    skipped: bears the mark");
    else
      planFile(options, run, dispatched, asRead);
    return;
  }
  FileSteps steps;
  if (!marked)
    steps = processFile(options, run, dispatched, asRead);
  // A file whose archiver step failed keeps its old stamp, unmarked, so that
  // the next pass takes it again.
  if (steps.archiverFailed)
    stamp = asRead;
  if ((stampChanged(stamp) || steps.archiverRewrote) && !dos::setFileTime(found, stamp)) {
    printError("cannot restore the time stamp of " + name);
    run.failed = true;
  }
}

}  // namespace

std::size_t processFiles(const Options& options, Run& run, const std::vector<std::string>& names) {
  const std::optional<Mark> mark = readRunMark(options);
  printLine("Working on...");
  std::size_t handled = 0;
  for (const std::string& name : names) {
    if (dos::pendingStopSignal() != 0)
      break;
    processOneFile(options, run, name, mark);
    ++handled;
  }
  return handled;
}
