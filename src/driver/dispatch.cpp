#include "driver/dispatch.h"

#include <optional>
#include <string>

#include "driver/import.h"
#include "driver/paths.h"
#include "records/layout.h"
#include "records/reader.h"
#include "util/console.h"
#include "util/files.h"
#include "util/names.h"
#include "util/process.h"
#include "util/session.h"
#include "util/text.h"
#include "util/text_stream.h"

namespace {

const char kTableLimitMessage[] = "You have exceded 500 file limit";
const char kUnfitName[] = "its name holds a character that an entry cannot carry";

void closeDestination(Run& run) {
  if (!closeAndReport(run.destination))
    run.failed = true;
}

// True when the record reached the destination.
bool appendToDestination(Run& run, const FormattedRecord& record) {
  const bool written = reportAppend(run.destination, run.destination.append(record));
  if (!written)
    run.failed = true;
  // The list is read again once it grew; it must hold the whole record then.
  if (run.destinationIsList) {
    closeDestination(run);
    run.list.mayHaveChanged();
  }
  return written;
}

// Puts the file's entry into the store (loaded on first use) and counts it.
// The table's limit is announced only where `announceLimit` says so.
SetResult addShortDescription(Run& run, const std::string& name, const FormattedRecord& record,
                              bool announceLimit) {
  if (!run.store.isLoaded() && run.store.load().filledTable && announceLimit)
    printLine(kTableLimitMessage);
  const std::string text = shortDescription(record.lines.front(), record.textStart);
  const SetResult result = run.store.setEntry(name, text);
  switch (result) {
    case SetResult::Stored:
      ++run.summary.entriesSet;
      break;
    case SetResult::TableFull:
      ++run.summary.entriesRefused;
      if (announceLimit)
        printLine(kTableLimitMessage);
      break;
    case SetResult::NameUnfit:
      ++run.summary.entriesRefused;
      break;
  }
  return result;
}

// An outside program runs next: what was appended must be in the file, and
// whatever it changes is looked at again afterwards.
void beforeArchiverRuns(Run& run) {
  closeDestination(run);
  run.list.mayHaveChanged();
}

// Under -g the listing of this very file is the only one searched: a file
// for which no listing was made (no archive, or the archiver could not be
// run or failed) gets no record appended.
ArchiverStep retrieveFromArchive(Run& run, const std::string& name) {
  beforeArchiverRuns(run);
  const ArchiverStep step = run.commenter.listArchive(name);
  if (step.failed())
    ++run.summary.listingsFailed;
  // The listing is the run's own file, taken by its exact name, and only as
  // a regular file.
  const dos::Exact listingName(ArchiveCommenter::listingName);
  std::optional<Record> record;
  if (!step.failed() && !step.line.empty()) {
    if (dos::TextFile listing = dos::openText(listingName, dos::OpenMode::Read))
      record = findInListing(*listing, name);
  }
  if (!record) {
    ++run.summary.withoutRecord;
    return step;
  }
  ++run.summary.withRecord;
  if (appendToDestination(run, formatRecord(*record)))
    ++run.summary.recordsReadBack;
  return step;
}

void countComment(Run& run, const ArchiverStep& step) {
  if (step.failed())
    ++run.summary.commentsFailed;
  else if (!step.line.empty())
    ++run.summary.commentsInstalled;
}

std::string quoted(const std::string& line) {
  return "\"" + line + "\"";
}

// The line on standard error for a file whose archiver step failed.
std::string failureText(const std::string& name, const ArchiverStep& step) {
  using Outcome = dos::CommandResult::Outcome;
  const std::string head = name + ": ";
  if (step.line.empty())
    return head + "not run: " + step.reason;
  const std::string line = quoted(step.line);
  if (!step.reason.empty())
    return head + line + " ran, but " + step.reason;
  switch (step.command.outcome) {
    case Outcome::NotStarted:
      break;
    case Outcome::Exited:
      return head + line + " ended with exit status " + std::to_string(step.command.status);
    case Outcome::Killed:
      return head + line + " was ended by signal " + std::to_string(step.command.status);
    case Outcome::Lost:
      return head + line + " ran, but how it ended could not be learnt";
  }
  return head + line + " was not run: the command processor (COMSPEC) could not be started";
}

// What a dry run prints under a file's name: one step a line, indented.
void printPlan(const std::string& text) {
  printLine("    " + text);
}

// Prints the command line of an archiver step the dry run leaves out; false
// when the step would fail before running anything.
bool printCommandPlan(Run& run, const CommandPlan& plan) {
  switch (plan.kind) {
    case CommandPlan::Kind::NoArchive:
      break;
    case CommandPlan::Kind::Run:
      printPlan("run: " + plan.line);
      break;
    case CommandPlan::Kind::Refused:
      printPlan("not run: " + plan.reason);
      run.failed = true;
      return false;
  }
  return true;
}

// The file's record in the list; one in the FILES.BBS form takes the file's
// own size and date.
std::optional<Record> findRecord(Run& run, const std::string& name, const dos::FileStamp& stamp) {
  std::optional<Record> record = run.list.findInList(name);
  if (record && record->sizeAndDateFromFile)
    takeFileSizeAndDate(*record, dos::fileSize(dos::Exact(name)).value_or(0), stamp.date);
  return record;
}

// The record -d would append, printed; the file's record for the rest of
// the plan.
std::optional<Record> planImport(Run& run, const std::string& name, const dos::FileStamp& stamp) {
  std::optional<ImportedRecord> imported = makeImportedRecord(run, name, stamp);
  if (!imported)
    return std::nullopt;
  for (const std::string& line : imported->lines)
    printPlan("import: " + line);
  printPlan("append to: " + run.imports.name());
  ++run.summary.recordsImported;
  return std::move(imported->record);
}

using Importer = std::optional<Record> (*)(Run&, const std::string&, const dos::FileStamp&);

// The file's record laid out, counted as found or not: from the list, else
// under -d from what `import` makes of the archive's description.
std::optional<FormattedRecord> recordFor(const Options& options, Run& run, const std::string& name,
                                         const dos::FileStamp& stamp, Importer import) {
  std::optional<Record> record = findRecord(run, name, stamp);
  if (!record && options.optDescribe)
    record = import(run, name, stamp);
  if (!record) {
    ++run.summary.withoutRecord;
    return std::nullopt;
  }
  ++run.summary.withRecord;
  return formatRecord(*record);
}

// Where names ignore case, descript.ion holds them in lower case; where they
// do not, readers compare them byte for byte and must find them as stored.
void nameForDescriptions(std::string& name) {
  if (dos::namesIgnoreCase())
    lowercaseStr(name);
}

}  // namespace

FileSteps processFile(const Options& options, Run& run, std::string& name,
                      const dos::FileStamp& stamp) {
  FileSteps steps;
  std::optional<FormattedRecord> formatted;
  if (!options.optGet) {
    formatted = recordFor(options, run, name, stamp, importDescription);
    if (!formatted)
      return steps;
    if (options.optText && appendToDestination(run, *formatted))
      ++run.summary.recordsAppended;
  }
  // -c and -4 never come together with -g, so the record is there for them.
  if (options.optShort) {
    nameForDescriptions(name);
    if (addShortDescription(run, name, *formatted, true) == SetResult::NameUnfit) {
      printError(std::string("cannot enter this file in descript.ion: ") + kUnfitName);
      run.failed = true;
    }
    run.storeChanged = true;
  }
  // Once a stop signal came, no archiver is started any more.
  if (dos::pendingStopSignal() != 0)
    return steps;
  bool archiverRan = false;
  ArchiverStep step;
  if (options.optComment) {
    beforeArchiverRuns(run);
    step = run.commenter.installComment(name, formatted->lines);
    countComment(run, step);
    archiverRan = true;
    steps.archiverRewrote = isArchiveName(name);
  }
  if (options.optGet) {
    step = retrieveFromArchive(run, name);
    archiverRan = true;
  }
  if (archiverRan && step.failed()) {
    printError(failureText(name, step));
    logArchiveError(run, name);
    steps.archiverFailed = true;
  }
  return steps;
}

void planFile(const Options& options, Run& run, std::string& name, const dos::FileStamp& stamp) {
  std::optional<FormattedRecord> formatted;
  if (!options.optGet) {
    formatted = recordFor(options, run, name, stamp, planImport);
    if (!formatted) {
      printPlan("no record");
      return;
    }
    printPlan(formatted->lines.front());
    if (options.optText) {
      printPlan("append to: " + run.destination.name());
      ++run.summary.recordsAppended;
    }
  }
  // The entry goes into the store in memory only: the table fills up as in
  // the run, and the store is never written back.
  if (options.optShort) {
    nameForDescriptions(name);
    const SetResult result = addShortDescription(run, name, *formatted, false);
    if (result == SetResult::TableFull)
      printPlan("descript.ion: table full, no entry for " + name);
    else if (result == SetResult::NameUnfit)
      printPlan(std::string("descript.ion: no entry, ") + kUnfitName);
    else
      printPlan("descript.ion: " + run.store.entryOf(name));
  }
  if (options.optComment) {
    const CommandPlan plan = ArchiveCommenter::planComment(name);
    if (!printCommandPlan(run, plan))
      ++run.summary.commentsFailed;
    else if (plan.kind == CommandPlan::Kind::Run)
      ++run.summary.commentsInstalled;
  }
  if (options.optGet) {
    const CommandPlan plan = ArchiveCommenter::planListing(name);
    if (!printCommandPlan(run, plan))
      ++run.summary.listingsFailed;
    else if (plan.kind == CommandPlan::Kind::Run)
      printPlan("append to: " + run.destination.name());
  }
}

void logArchiveError(Run& run, const std::string& name) {
  // The log is addressed by its full name in the start directory, so the
  // work directory stays current throughout.
  const std::string logName = joinPath(run.startDir, "LABELIST.err");
  dos::TextFile log = openAppendTarget(logName, dos::OpenMode::Append);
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
