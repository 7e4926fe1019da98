#include "driver/dispatch.h"

#include <optional>
#include <string>

#include "records/layout.h"
#include "records/reader.h"
#include "util/text.h"

namespace {

// Says why a record did not reach `file`; true when it did.
bool landed(Run& run, const std::string& file, RecordFile::Appended appended) {
  switch (appended) {
    case RecordFile::Appended::Written:
      return true;
    case RecordFile::Appended::CannotOpen:
      run.fail("cannot open " + file + " to append to it");
      return false;
    case RecordFile::Appended::CannotWrite:
      break;
  }
  run.fail("cannot write " + file + " completely");
  return false;
}

// The file's record in the list; one in the FILES.BBS form takes the file's
// own size and date.
bool findRecord(Run& run, const std::string& name, const dos::FileStamp& stamp, Record& into) {
  if (!run.list.findInList(name, into))
    return false;
  if (into.sizeAndDateFromFile)
    takeFileSizeAndDate(into, dos::fileSize(dos::Exact(name)).value_or(0), stamp.date);
  return true;
}

// -d: the record made of the archive's description, appended to the list;
// the file's record for the rest of the run.
bool importRecord(Run& run, StepRunner& runner, const std::string& name,
                  const dos::FileStamp& stamp, Record& into) {
  if (run.archiveReadersMissing)
    return false;
  Import import = importFor(name, stamp);
  switch (import.outcome) {
    case Import::Outcome::Made:
      break;
    case Import::Outcome::NoDescription:
      return false;
    case Import::Outcome::Unreadable:
      ++run.summary.archivesUnreadable;
      run.fail(import.reason);
      return false;
    case Import::Outcome::ReadersMissing:
      reportArchiveReadersMissing(run);
      return false;
    case Import::Outcome::Unfit:
      run.fail(import.reason);
      return false;
  }
  const bool appended = landed(run, run.list.name(), runner.importRecord(run, import.made));
  reportCutLines(run);
  if (!appended)
    return false;
  ++run.summary.recordsImported;
  into = std::move(import.made.record);
  return true;
}

// The file's record laid out into `laidOut`, counted as found or not: from
// the list, else under -d from the archive's description.
bool recordFor(const Options& options, Run& run, StepRunner& runner, const std::string& name,
               const dos::FileStamp& stamp, FormattedRecord& laidOut) {
  bool found = findRecord(run, name, stamp, run.found);
  if (!found && options.optDescribe)
    found = importRecord(run, runner, name, stamp, run.found);
  if (!found) {
    ++run.summary.withoutRecord;
    return false;
  }
  ++run.summary.withRecord;
  // Only -t and -c take more than the first line.
  formatRecord(
      run.found, laidOut,
      options.optText || options.optComment ? LayoutExtent::WholeRecord : LayoutExtent::FirstLine);
  return true;
}

void appendRecord(Run& run, StepRunner& runner, const FormattedRecord& record) {
  if (landed(run, run.text.name(), runner.appendRecord(run, record)))
    ++run.summary.recordsAppended;
  if (run.textIsList)
    reportCutLines(run);
}

// Where names ignore case, descript.ion holds them in lower case; where they
// do not, readers compare them byte for byte and must find them as stored.
void nameForDescriptions(std::string& name) {
  if (dos::namesIgnoreCase())
    lowercaseStr(name);
}

void setShortDescription(Run& run, StepRunner& runner, const std::string& name,
                         const FormattedRecord& record) {
  const std::string text = shortDescription(record.lines.front(), record.textStart);
  if (runner.setEntry(run, name, text) == SetResult::Stored)
    ++run.summary.entriesSet;
  else
    ++run.summary.entriesRefused;
}

ArchiverStep installComment(Run& run, StepRunner& runner, const std::string& name,
                            const FormattedRecord& record) {
  const ArchiverStep step = runner.installComment(run, name, record);
  if (step.failed())
    ++run.summary.commentsFailed;
  else if (step.ran())
    ++run.summary.commentsInstalled;
  return step;
}

// Under -g the listing of this very file is the only one searched: a file
// for which no listing was made (no archive, or the archiver could not be
// run or failed) gets no record appended.
ArchiverStep retrieve(Run& run, StepRunner& runner, const std::string& name) {
  const Retrieval retrieval = runner.retrieve(run, name);
  if (retrieval.listing.failed())
    ++run.summary.listingsFailed;
  if (retrieval.unknown)
    return retrieval.listing;
  if (!retrieval.record) {
    ++run.summary.withoutRecord;
    return retrieval.listing;
  }
  ++run.summary.withRecord;
  formatRecord(*retrieval.record, run.laidOut);
  if (landed(run, run.list.name(), runner.appendToList(run, run.laidOut)))
    ++run.summary.recordsReadBack;
  reportCutLines(run);
  return retrieval.listing;
}

}  // namespace

void reportArchiveReadersMissing(Run& run) {
  if (!run.archiveReadersMissing)
    run.fail("lsar and unar (package unar) are not on PATH; -d is ignored");
  run.archiveReadersMissing = true;
  run.failed = true;
}

void reportCutLines(Run& run) {
  if (run.cutLinesReported || !run.list.hasCutLines())
    return;
  run.out.error(run.list.name() +
                ": holds lines longer than 199 bytes; only the first 199 bytes of each are read");
  run.cutLinesReported = true;
}

FileSteps processFile(const Options& options, Run& run, StepRunner& runner, std::string& name,
                      const dos::FileStamp& stamp) {
  FileSteps steps;
  const FormattedRecord* formatted = nullptr;
  if (!options.optGet) {
    if (recordFor(options, run, runner, name, stamp, run.laidOut))
      formatted = &run.laidOut;
    runner.recordFound(run, formatted);
    if (formatted == nullptr)
      return steps;
    if (options.optText)
      appendRecord(run, runner, *formatted);
  }
  // -c and -4 never come together with -g, so the record is there for them.
  if (options.optShort) {
    nameForDescriptions(name);
    setShortDescription(run, runner, name, *formatted);
  }
  // Once a stop signal came, no archiver is started any more.
  if (run.stopSignal() != 0)
    return steps;
  std::optional<ArchiverStep> step;
  if (options.optComment) {
    step = installComment(run, runner, name, *formatted);
    steps.archiverRewrote = step->ran();
  }
  if (options.optGet)
    step = retrieve(run, runner, name);
  if (step && step->failed()) {
    runner.archiverFailed(run, name, *step);
    steps.archiverFailed = true;
  }
  return steps;
}
