#include "driver/dispatch.h"

#include <optional>
#include <string>

#include "driver/paths.h"
#include "records/layout.h"
#include "util/console.h"
#include "util/text.h"

namespace {

const char kTableLimitMessage[] = "You have exceded 500 file limit";

void closeDestination(Run& run) {
  if (!run.destination.close()) {
    printError("cannot write " + run.destination.name() + " completely");
    run.failed = true;
  }
}

void appendToDestination(Run& run, const FormattedRecord& record) {
  const std::string& name = run.destination.name();
  switch (run.destination.append(record)) {
    case Destination::Result::Written:
      break;
    case Destination::Result::CannotOpen:
      printError("cannot open " + name + " to append to it");
      run.failed = true;
      break;
    case Destination::Result::CannotWrite:
      printError("cannot write " + name + " completely");
      run.failed = true;
      break;
  }
  // The list is read again once it grew; it must hold the whole record then.
  if (run.destinationIsList) {
    closeDestination(run);
    run.list.mayHaveChanged();
  }
}

void addShortDescription(Run& run, const std::string& name, const FormattedRecord& record) {
  if (!run.store.isLoaded() && run.store.load().filledTable)
    printLine(kTableLimitMessage);
  const std::string text = shortDescription(record.lines.front(), record.textStart);
  if (run.store.setEntry(name, text) == SetResult::TableFull)
    printLine(kTableLimitMessage);
  run.storeChanged = true;
}

// An outside program runs next: what was appended must be in the file, and
// whatever it changes is looked at again afterwards.
void beforeArchiverRuns(Run& run) {
  closeDestination(run);
  run.list.mayHaveChanged();
}

// Under -g the listing of this very file is the only one searched; a file
// for which no listing was made (no archive, or the archiver could not be
// run) gets no record appended.
int retrieveFromArchive(Run& run, const std::string& name) {
  beforeArchiverRuns(run);
  const int result = run.commenter.listArchive(name);
  if (result != 0 || !dos::fileExists(ArchiveCommenter::listingName))
    return result;
  dos::TextFile listing = dos::openText(ArchiveCommenter::listingName, dos::OpenMode::Read);
  if (!listing)
    return result;
  if (const std::optional<Record> record = findInListing(*listing, name))
    appendToDestination(run, formatRecord(*record));
  return result;
}

}  // namespace

FileSteps processFile(const Options& options, Run& run, std::string& name) {
  FileSteps steps;
  std::optional<FormattedRecord> formatted;
  if (!options.optGet) {
    const std::optional<Record> record = run.list.findInList(name);
    if (!record)
      return steps;
    formatted = formatRecord(*record);
    if (options.optText)
      appendToDestination(run, *formatted);
  }
  // -c and -4 never come together with -g, so the record is there for them.
  if (options.optShort) {
    lowercaseStr(name);
    addShortDescription(run, name, *formatted);
  }
  bool archiverRan = false;
  int stepResult = 0;
  if (options.optComment) {
    beforeArchiverRuns(run);
    stepResult = run.commenter.installComment(name, formatted->lines);
    archiverRan = true;
    steps.archiverRewrote = isArchiveName(name);
  }
  if (options.optGet) {
    stepResult = retrieveFromArchive(run, name);
    archiverRan = true;
  }
  if (archiverRan && stepResult == -1)
    logArchiveError(run, name);
  return steps;
}

void logArchiveError(Run& run, const std::string& name) {
  // The log is addressed by its full name in the start directory, so the
  // work directory stays current throughout.
  const std::string logName = joinPath(run.startDir, "LABELIST.err");
  dos::TextFile log = dos::openText(logName, dos::OpenMode::Append);
  if (!log) {
    if (!run.errorLogReported)
      printError("cannot open the error log " + logName);
    run.errorLogReported = true;
    run.failed = true;
  } else {
    bool written = true;
    if (!run.archiverErrors)
      written = dos::writeLine(*log, "Compression program reports errors in following files");
    written = dos::writeLine(*log, name) && written;
    if (!dos::closeText(log) || !written) {
      printError("cannot write the error log " + logName);
      run.failed = true;
    }
  }
  run.archiverErrors = true;
}
