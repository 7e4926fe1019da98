#include "driver/dispatch.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/record_update.h"
#include "records/layout.h"
#include "records/reader.h"
#include "util/names.h"
#include "util/text.h"
#include "util/text_encoding.h"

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

// How much of a record's text the run's steps use: all of it for -t and -c,
// which lay it out whole, and for a --long entry; else only what the first
// line holds.
std::size_t textLimitFor(const Options& options) {
  if (options.optText || options.optComment)
    return textGrowthLimit;
  if (options.optShort && options.longEntries)
    return DescriptionStore::kLongLength + 1;
  return firstLineTextLimit;
}

// The stamp's DOS date, worked out for the steps that use it; 0 (no date)
// where the host gives no local time for it.
std::uint16_t dosDateOf(const dos::FileStamp& stamp) {
  dos::FileStamp withWords = stamp;
  return dos::withDosWords(withWords) ? withWords.date : 0;
}

// The file's record in the list; one in the FILES.BBS form takes the file's
// own size and date.
bool findRecord(Area& area, const std::string& name, const dos::FileStamp& stamp,
                std::size_t textLimit, Record& into) {
  if (!area.list.findInList(name, into, textLimit))
    return false;
  if (into.sizeAndDateFromFile) {
    const Result<std::uint64_t> size = dos::fileSize(dos::Exact(name));
    takeFileSizeAndDate(into, size ? *size : 0, dosDateOf(stamp));
  }
  return true;
}

// -d -c: the comment goes in before the record is appended, with the size
// the archive has with it, so that the list, the comment and the -t file
// all give the size the archive has in the end.
std::optional<ArchiverStep> commentImportedFirst(Run& run, Area& area, StepRunner& runner,
                                                 const std::string& name,
                                                 const dos::FileStamp& stamp, Import& import) {
  const Result<std::uint64_t> size = dos::fileSize(dos::Exact(name));
  if (!size)
    return std::nullopt;
  formatRecord(import.made.record, run.laidOut);
  return commentWithFinalSize(run, area, runner, name, *size, run.laidOut,
                              [&](std::uint64_t withComment) -> const FormattedRecord* {
                                Import again =
                                    remadeFor(name, area.logName(name), withComment, stamp,
                                              import.made.description, area.list.form());
                                if (again.outcome != Import::Outcome::Made)
                                  return nullptr;
                                import = std::move(again);
                                formatRecord(import.made.record, run.laidOut);
                                return &run.laidOut;
                              });
}

// -d: the record made of the archive's description, appended to the list;
// the file's record for the rest of the run. Under -c its comment is
// installed first (`commentStep`).
bool importRecord(const Options& options, Run& run, Area& area, StepRunner& runner,
                  const std::string& name, const dos::FileStamp& stamp, Record& into, bool& failed,
                  std::optional<ArchiverStep>& commentStep) {
  Import import =
      importFor(name, area.logName(name), stamp, area.commenter.workspace(),
                !run.archiveReadersMissing, area.list.form(),
                area.list.holdsNothing() ? std::nullopt : std::optional(area.list.encoding()));
  switch (import.outcome) {
    case Import::Outcome::Made:
      break;
    case Import::Outcome::NoDescription:
      return false;
    case Import::Outcome::Unreadable:
      ++area.summary.archivesUnreadable;
      runner.archiveUnreadable(run, area, name, import.reason);
      failed = true;
      return false;
    case Import::Outcome::ReadersMissing:
      reportArchiveReadersMissing(run);
      failed = true;
      return false;
    case Import::Outcome::Unfit:
      run.fail(import.reason);
      failed = true;
      return false;
  }
  if (options.optComment && run.stopSignal() == 0)
    commentStep = commentImportedFirst(run, area, runner, name, stamp, import);
  const bool appended = landed(run, area.list.name(), runner.importRecord(run, area, import.made));
  reportCutLines(run, area);
  if (!appended) {
    failed = true;
    return false;
  }
  ++area.summary.recordsImported;
  into = std::move(import.made.record);
  return true;
}

// --no-description: the record holding the placeholder, appended to the
// list as -d's are; the file's record for the rest of the run.
bool placeholderRecord(Run& run, Area& area, StepRunner& runner, const std::string& name,
                       const dos::FileStamp& stamp, const std::string& text, Record& into,
                       bool& failed) {
  Import import = placeholderFor(name, area.logName(name), stamp, text, area.list.form());
  if (import.outcome != Import::Outcome::Made) {
    run.fail(import.reason);
    failed = true;
    return false;
  }
  const bool appended = landed(run, area.list.name(), runner.importRecord(run, area, import.made));
  reportCutLines(run, area);
  if (!appended) {
    failed = true;
    return false;
  }
  into = std::move(import.made.record);
  return true;
}

// Whether the record's description is exactly the placeholder, blanks
// around it aside.
bool isPlaceholder(const Record& record, const std::string& placeholder) {
  const auto trimmed = [](std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
      return std::string_view();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
  };
  return trimmed(record.text) == trimmed(placeholder);
}

// Only -t and -c take more than the first line.
LayoutExtent layoutExtentFor(const Options& options) {
  return options.optText || options.optComment ? LayoutExtent::WholeRecord
                                               : LayoutExtent::FirstLine;
}

// The file's record laid out into `laidOut`, counted as found or not: from
// the list, else under -d from the archive's description; under -u with the
// file's size and date (`sizeIsFiles` then true where the record takes them).
// `failed` becomes true when -d could not make or append the record.
bool recordFor(const Options& options, Run& run, Area& area, StepRunner& runner,
               const std::string& name, const dos::FileStamp& stamp, FormattedRecord& laidOut,
               bool& failed, bool& sizeIsFiles, std::optional<ArchiverStep>& commentStep) {
  const std::size_t textLimit = textLimitFor(options);
  bool found = findRecord(area, name, stamp, textLimit, run.found);
  run.foundTextLimit = found ? textLimit : 0;
  if (!found && options.optDescribe)
    found = importRecord(options, run, area, runner, name, stamp, run.found, failed, commentStep);
  if (!found && !failed && options.optNoDescription)
    found =
        placeholderRecord(run, area, runner, name, stamp, options.noDescription, run.found, failed);
  if (!found) {
    ++area.summary.withoutRecord;
    return false;
  }
  ++area.summary.withRecord;
  if (options.optUpdate)
    sizeIsFiles = takeFileSizeAndDateForUpdate(run, area, name, stamp);
  formatRecord(run.found, laidOut, layoutExtentFor(options));
  return true;
}

// The record as the -t file takes it: in the file's encoding, into which
// the record's text is converted where the list's differs (a new file takes
// the list's). The name keeps its bytes.
const FormattedRecord& inTextFileEncoding(Run& run, Area& area, const FormattedRecord& record) {
  if (area.textIsList || !holdsHighByte(run.found.text))
    return record;
  const TextEncoding from = area.list.encoding();
  const TextEncoding to = run.text.encoding(from);
  if (from == to)
    return record;
  Record recoded = run.found;
  recoded.text = ::recoded(run.found.text, from, to);
  formatRecord(recoded, run.laidOutForText);
  return run.laidOutForText;
}

bool appendRecord(Run& run, Area& area, StepRunner& runner, const FormattedRecord& record) {
  const bool appended = landed(
      run, run.text.name(), runner.appendRecord(run, area, inTextFileEncoding(run, area, record)));
  if (appended)
    ++area.summary.recordsAppended;
  if (area.textIsList)
    reportCutLines(run, area);
  return appended;
}

// A record laid out, as a list in the FILES.BBS form holds it: the name and
// the description, its continuation lines behind the list's indent in
// place of the bar; as it was where its description would read as a size
// and a date.
void intoFilesBbsForm(FormattedRecord& laidOut, const Record& record, const std::string& indent) {
  std::vector<std::string> lines;
  const std::string& first = laidOut.lines.front();
  lines.push_back(
      nameAsWritten(record.name) + " " +
      first.substr(std::min(first.size(), static_cast<std::size_t>(laidOut.textStart))));
  if (!inFilesBbsForm(lines.front()))
    return;
  for (std::size_t i = 1; i < laidOut.lines.size(); ++i) {
    std::string_view line = laidOut.lines[i];
    line.remove_prefix(std::min(line.size(), line.find_first_not_of(' ')));
    if (!line.empty() && line[0] == '|')
      line.remove_prefix(line.size() > 1 && line[1] == ' ' ? 2 : 1);
    lines.push_back(indent + std::string(line));
  }
  laidOut.lines = std::move(lines);
  laidOut.textStart = static_cast<int>(nameAsWritten(record.name).size() + 1);
}

// Where names ignore case, descript.ion holds them in lower case; where they
// do not, readers compare them byte for byte and must find them as stored.
// Only the entry takes the lowered name: the file keeps its own.
std::string nameForDescriptions(const std::string& name) {
  std::string entryName = name;
  if (dos::namesIgnoreCase())
    lowercaseStr(entryName);
  return entryName;
}

// Under --long the entry is the record's whole text, without the limit a
// record's text has elsewhere: read again unless it was read so (-t and -c
// take less); a record not in the list (a dry run's import) gives the text
// it has.
std::string longText(Run& run, Area& area, const std::string& name) {
  constexpr std::size_t longLimit = DescriptionStore::kLongLength + 1;
  if (run.foundTextLimit == longLimit)
    return longDescription(run.found);
  if (area.list.findInList(name, run.wholeRecord, longLimit))
    return longDescription(run.wholeRecord);
  return longDescription(run.found);
}

bool setShortDescription(const Options& options, Run& run, Area& area, StepRunner& runner,
                         const std::string& listName, const std::string& name,
                         const FormattedRecord& record) {
  EntryText entry;
  if (options.longEntries) {
    entry.text = longText(run, area, listName);
    entry.longest = DescriptionStore::kLongLength;
  } else {
    entry.text = shortDescription(record.lines.front(), record.textStart);
  }
  // Text without a byte from 0x80 up reads the same in either encoding.
  if (holdsHighByte(entry.text))
    entry.encoding = area.list.encoding();
  // Asked for only where descript.ion is yet to be read, at the area's first
  // entry.
  if (!area.store.isLoaded())
    entry.forNewFile = options.utf8Descriptions ? TextEncoding::Utf8 : area.list.encoding();
  if (runner.setEntry(run, area, name, entry) != SetResult::Stored) {
    ++area.summary.entriesRefused;
    run.failed = true;
    return false;
  }
  ++area.summary.entriesSet;
  return true;
}

// -u -c: the record in hand (`run.found`, laid out into `run.laidOut`)
// shows the archive's size with its comment; none where the step is left
// to the -c step.
std::optional<ArchiverStep> commentShowingItsSize(const Options& options, Run& run, Area& area,
                                                  StepRunner& runner, const std::string& name,
                                                  const FormattedRecord& record) {
  const Result<std::uint64_t> size = dos::fileSize(dos::Exact(name));
  if (!size)
    return std::nullopt;
  return commentWithFinalSize(run, area, runner, name, *size, record,
                              [&](std::uint64_t withComment) -> const FormattedRecord* {
                                run.found.size = sizeField(withComment);
                                formatRecord(run.found, run.laidOut, layoutExtentFor(options));
                                return &run.laidOut;
                              });
}

// A record whose size is the file's shows the archive's size after the
// comment; an imported record's comment went in before (`installedFirst`).
ArchiverStep installComment(const Options& options, Run& run, Area& area, StepRunner& runner,
                            const std::string& name, const FormattedRecord& record,
                            bool sizeIsFiles, const std::optional<ArchiverStep>& installedFirst) {
  std::optional<ArchiverStep> first = installedFirst;
  if (!first && sizeIsFiles)
    first = commentShowingItsSize(options, run, area, runner, name, record);
  const ArchiverStep step = first ? *first : runner.installComment(run, area, name, record);
  if (step.failed())
    ++area.summary.commentsFailed;
  else if (step.ran())
    ++area.summary.commentsInstalled;
  return step;
}

// Under -g the listing of this very file is the only one searched: a file
// for which no listing was made (no archive, or the archiver could not be
// run or failed) gets no record appended.
ArchiverStep retrieve(Run& run, Area& area, StepRunner& runner, const std::string& name,
                      FileSteps& steps) {
  const Retrieval retrieval = runner.retrieve(run, area, name);
  if (retrieval.listing.failed())
    ++area.summary.listingsFailed;
  if (retrieval.unknown)
    return retrieval.listing;
  if (!retrieval.record) {
    ++area.summary.withoutRecord;
    return retrieval.listing;
  }
  ++area.summary.withRecord;
  steps.hadRecord = true;
  // A comment records no character set: it comes back with its bytes as
  // they are, as it went.
  formatRecord(*retrieval.record, run.laidOut);
  if (area.list.form().filesBbs)
    intoFilesBbsForm(run.laidOut, *retrieval.record, area.list.form().continuationIndent);
  if (landed(run, area.list.name(), runner.appendToList(run, area, run.laidOut)))
    ++area.summary.recordsReadBack;
  else
    steps.failed = true;
  reportCutLines(run, area);
  return retrieval.listing;
}

}  // namespace

// Where to get lsar and unar, in the host's terms (a host with DOS paths is
// Windows, as --help's examples tell them apart).
const char* archiveReadersSource() {
  return dos::pathSeparator() == '\\'
             ? "unar's command-line tools for Windows, lsar.exe and unar.exe"
             : "package unar";
}

void reportArchiveReadersMissing(Run& run) {
  if (!run.archiveReadersMissing)
    run.fail(std::string("lsar and unar (") + archiveReadersSource() +
             ") are not on PATH; -d takes no description from archives that only they read");
  run.archiveReadersMissing = true;
}

void reportCutLines(Run& run, const Area& area) {
  if (!area.list.hasCutLines() || !run.cutListsReported.insert(area.list.name()).second)
    return;
  run.notice(area.list.name() +
             ": holds lines longer than 199 bytes; only the first 199 bytes of each are read");
}

void catalogueMarkedFile(Run& run, Area& area, StepRunner& runner, const std::string& name,
                         const dos::FileStamp& stamp) {
  if (!findRecord(area, name, stamp, textGrowthLimit, run.found))
    return;
  run.foundTextLimit = textGrowthLimit;
  formatRecord(run.found, run.laidOut);
  appendRecord(run, area, runner, run.laidOut);
}

namespace {

// The steps after the record was found.
void stepsOfRecord(const Options& options, Run& run, Area& area, StepRunner& runner,
                   const std::string& name, FileSteps& steps, const FormattedRecord* formatted,
                   bool sizeIsFiles, const std::optional<ArchiverStep>& commentedFirst) {
  // A record that shows the archive's size after its comment goes to the
  // -t file once the comment is in.
  const bool textAfterComment = sizeIsFiles && options.optComment;
  const auto appendToText = [&] {
    if (options.optText && !options.optGet && !appendRecord(run, area, runner, *formatted))
      steps.failed = true;
  };
  if (!textAfterComment)
    appendToText();
  // -c and -4 never come together with -g, so the record is there for them.
  if (options.optShort) {
    if (!setShortDescription(options, run, area, runner, name, nameForDescriptions(name),
                             *formatted))
      steps.failed = true;
  }
  // Once a stop signal came, no archiver is started any more, and a file
  // whose archiver step was left out is not done.
  if (run.stopSignal() != 0 && !commentedFirst) {
    steps.failed = steps.failed || options.optComment || options.optGet;
    if (textAfterComment)
      appendToText();
    return;
  }
  std::optional<ArchiverStep> step;
  if (options.optComment) {
    step =
        installComment(options, run, area, runner, name, *formatted, sizeIsFiles, commentedFirst);
    steps.archiverRewrote = step->ran() && !step->changedMeanwhile && !step->stampKept;
  }
  if (textAfterComment)
    appendToText();
  if (options.optGet)
    step = retrieve(run, area, runner, name, steps);
  if (step && step->failed()) {
    runner.archiverFailed(run, area, name, *step);
    steps.failed = true;
  }
}

}  // namespace

FileSteps processFile(const Options& options, Run& run, Area& area, StepRunner& runner,
                      const std::string& name, const dos::FileStamp& stamp) {
  FileSteps steps;
  const FormattedRecord* formatted = nullptr;
  bool sizeIsFiles = false;
  std::optional<ArchiverStep> commentedFirst;
  if (!options.optGet) {
    if (recordFor(options, run, area, runner, name, stamp, run.laidOut, steps.failed, sizeIsFiles,
                  commentedFirst))
      formatted = &run.laidOut;
    runner.recordFound(run, area, formatted);
    if (formatted == nullptr)
      return steps;
    steps.hadRecord = true;
    steps.placeholder = options.optNoDescription && isPlaceholder(run.found, options.noDescription);
  }
  stepsOfRecord(options, run, area, runner, name, steps, formatted, sizeIsFiles, commentedFirst);
  if (options.optUpdate)
    updateRecordOf(run, area, runner, name, stamp);
  return steps;
}
