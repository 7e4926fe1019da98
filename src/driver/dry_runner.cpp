/*
 * Stands in for the steps of a real run: each step prints a line saying what it would do, or does
 * nothing, and hands back a result the caller can go on with. Appends report Written and the
 * stamp, list and catalogue steps report success, though no file is touched here. Archiver steps
 * go through showCommand, which turns the commenter's plan into the outcome to be counted.
 * Descriptions are the exception to mere printing: they are loaded and set in the area's store, so
 * that later entries meet the earlier ones.
 */
#include "driver/dry_runner.h"

#include "driver/descriptions.h"

namespace {

// One step a line, indented under the file's name.
void show(Run& run, const std::string& text) {
  run.out.line("    " + text);
}

// The step an archiver would be, the way it goes named: run, or refused
// before running.
ArchiverStep showCommand(Run& run, const CommandPlan& plan) {
  // For NoArchive the step keeps its default outcome and nothing is printed, as for B.TXT in a run
  // with -c.
  ArchiverStep step;
  switch (plan.kind) {
    case CommandPlan::Kind::NoArchive:
      break;
    case CommandPlan::Kind::Run:
      show(run, plan.shown);
      // Done although nothing ran: the summary counts a planned command as it would a finished
      // one, so A.ZIP's "pkzip -z A" gives "archive comments installed 1".
      step.outcome = ArchiverStep::Outcome::Done;
      step.line = plan.shown;
      break;
    case CommandPlan::Kind::Refused:
      show(run, plan.shown);
      // A refusal is known before anything starts, so it counts as a failure here too; with
      // -RF.ZIP in the list the dry run ends with status 1.
      step.outcome = ArchiverStep::Outcome::Failed;
      step.reason = plan.reason;
      break;
  }
  return step;
}

}  // namespace

Status DryRunner::lockArea(Run&, Area&) {
  return success();
}

Status DryRunner::openJournal(Run&, Area&) {
  return success();
}

void DryRunner::removeLeftovers(Run&, Area&) {}

Status DryRunner::canMakeFilesIn(const std::string& dir) {
  return dos::canMakeFilesIn(dir, false);
}

Status DryRunner::canMakeFilesIn(const dos::HeldFolder& folder) {
  return dos::canMakeFilesIn(folder, false);
}

void DryRunner::leaveArea(Run&, Area&) {}

void DryRunner::areaList(Run& run, Area& area) {
  show(run, "list: " + area.list.name());
}

void DryRunner::marking(Run& run, const std::string& stampedTime) {
  run.out.line("mark: the files taken are stamped " + stampedTime);
}

void DryRunner::skippedAsMarked(Run& run, Area&) {
  show(run, "skipped: bears the mark");
}

void DryRunner::recordFound(Run& run, Area&, const FormattedRecord* record) {
  // A null record means that none was found. Only the first line of a record is shown, so its
  // lines must not be empty.
  show(run, record ? record->lines.front() : "no record");
}

RecordFile::Appended DryRunner::importRecord(Run& run, Area& area, const ImportedRecord& imported) {
  // Shows every line of the record, where recordFound shows just the first.
  for (const std::string& line : imported.lines)
    show(run, "import: " + line);
  show(run, "append to: " + area.list.name());
  return RecordFile::Appended::Written;
}

std::optional<ArchiverStep> DryRunner::installCommentFirst(Run&, Area&, const std::string&,
                                                           const FormattedRecord&) {
  return std::nullopt;
}

// Said as the real run says it; a dry run writes no log.
void DryRunner::archiveUnreadable(Run& run, Area&, const std::string&, const std::string& reason) {
  run.fail(reason);
}

RecordFile::Appended DryRunner::appendRecord(Run& run, Area&, const FormattedRecord&) {
  show(run, (run.catalogue ? "catalogue: " : "append to: ") + run.text.name());
  return RecordFile::Appended::Written;
}

SetResult DryRunner::setEntry(Run& run, Area& area, const std::string& name,
                              const EntryText& entry) {
  loadDescriptions(run, area, entry.forNewFile);
  // The store itself decides whether the entry is taken, and the line below reads it back, so the
  // name appears as stored, lowered where the host ignores case. Results other than the two cases
  // print nothing but still reach the caller.
  const SetResult result = area.store.setEntry(name, entry.text, entry.encoding, entry.longest);
  switch (result) {
    case SetResult::Stored:
      show(run, "descript.ion: " + area.store.entryOf(name));
      break;
    case SetResult::NameUnfit:
      show(run, std::string("descript.ion: no entry, ") + kUnfitName);
      break;
  }
  return result;
}

ArchiverStep DryRunner::installComment(Run& run, Area& area, const std::string& name,
                                       const FormattedRecord& record) {
  return showCommand(run, area.commenter.checkedComment(name, record.lines));
}

// The records themselves are in the archives, which a dry run does not list.
Retrieval DryRunner::retrieve(Run& run, Area& area, const std::string& name) {
  Retrieval retrieval;
  // Tells the caller that whether the listing holds a record cannot be known, which differs from
  // having found none.
  retrieval.unknown = true;
  retrieval.listing = showCommand(run, area.commenter.checkedListing(name));
  // A refused listing could yield no record, so no append is announced for it.
  if (retrieval.listing.ran())
    show(run, "append to: " + area.list.name());
  return retrieval;
}

RecordFile::Appended DryRunner::appendToList(Run& run, Area& area, const FormattedRecord&) {
  show(run, "append to: " + area.list.name());
  return RecordFile::Appended::Written;
}

// The step's line under the file's name said why.
void DryRunner::archiverFailed(Run& run, Area&, const std::string&, const ArchiverStep&) {
  run.failed = true;
}

// Said after the area's files, so not under a file's name.
RecordFile::Appended DryRunner::appendPruned(Run& run, const std::string& from,
                                             const std::vector<std::vector<std::string>>& records) {
  for (const std::vector<std::string>& lines : records)
    run.out.line("prune from " + from + ": " + lines.front());
  // Printed once, after the first lines of all the records.
  run.out.line("    append to: " + run.pruned.name());
  return RecordFile::Appended::Written;
}

Status DryRunner::restoreStamp(const dos::Exact&, const dos::FileStamp&) {
  return success();
}

Status DryRunner::restoreStamp(const dos::FileInFolder&, const dos::FileStamp&) {
  return success();
}

void DryRunner::updateRecord(Run& run, Area& area, const RecordUpdate& update) {
  show(run, "update in " + area.list.name() + ": " + update.line);
}

Status DryRunner::rewriteList(Run&, RecordList&, dos::Journal*) {
  return success();
}

Status DryRunner::writeCatalogue(Run&) {
  return success();
}

AreaEnd DryRunner::finishArea(Run&, Area&) {
  // The entries setEntry put into the store are not written out here; they serve just the lines
  // shown.
  return AreaEnd{};
}

void DryRunner::finish(Run&) {}
