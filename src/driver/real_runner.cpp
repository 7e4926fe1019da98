#include "driver/real_runner.h"

#include "driver/descriptions.h"
#include "driver/error_log.h"
#include "driver/paths.h"
#include "util/journal.h"
#include "util/names.h"
#include "util/replace.h"
#include "util/result.h"
#include "util/session.h"
#include "util/text_stream.h"

namespace {

// An outside program runs next, or the area ends: what was appended to the
// -t file must be in it.
bool closeText(Run& run) {
  if (run.text.close())
    return true;
  run.fail("cannot write " + run.text.name() + " completely");
  return false;
}

// Notes descript.ion's new copy in the area's journal before it takes the
// old one's place.
dos::NewFileNote journalNote(Area& area) {
  return dos::noteOf(area.journal ? &*area.journal : nullptr);
}

bool saveDescriptions(Run& run, Area& area) {
  const Result<std::size_t> saved = area.store.save(journalNote(area));
  if (saved)
    return true;
  run.fail("descript.ion was not updated: " + saved.reason());
  return false;
}

}  // namespace

bool RealRunner::lockArea(Run&, Area& area) {
  return area.lock.emplace().state() != dos::DirectoryLock::State::Busy;
}

Status RealRunner::openJournal(Run& run, Area& area) {
  Result<dos::Journal> journal = run.openJournal();
  if (!journal)
    return failure(journal.reason());
  area.journal.emplace(journal.take());
  area.commenter.useJournal(&*area.journal);
  return success();
}

void RealRunner::removeLeftovers(Run& run, Area& area) {
  if (!area.journal)
    return;
  const std::vector<std::string> removed = area.journal->removeLeftovers();
  if (!removed.empty())
    run.notice("removed what a killed run left in " + dos::getCwd() + ": " + joinNames(removed));
}

Status RealRunner::canMakeFilesIn(const std::string& dir) {
  return dos::canMakeFilesIn(dir, true);
}

Status RealRunner::canMakeFilesIn(const dos::HeldFolder& folder) {
  return dos::canMakeFilesIn(folder, true);
}

void RealRunner::leaveArea(Run&, Area& area) {
  if (area.journal)
    area.journal->finish();
  area.lock.reset();
}

void RealRunner::areaList(Run&, Area&) {}

void RealRunner::marking(Run&, const std::string&) {}

void RealRunner::skippedAsMarked(Run&, Area&) {}

void RealRunner::recordFound(Run&, Area&, const FormattedRecord*) {}

RecordFile::Appended RealRunner::importRecord(Run&, Area& area, const ImportedRecord& imported) {
  return area.list.append(imported.lines);
}

// Logged as an archiver that failed is: the log names every file whose
// archive needs the sysop.
void RealRunner::archiveUnreadable(Run& run, Area& area, const std::string& name,
                                   const std::string& reason) {
  run.out.error(reason);
  logArchiveError(run, area.logName(name));
}

RecordFile::Appended RealRunner::appendRecord(Run& run, Area& area, const FormattedRecord& record) {
  if (run.catalogue)
    return writeRecord(record, *run.catalogue) ? RecordFile::Appended::Written
                                               : RecordFile::Appended::CannotWrite;
  return area.textIsList ? area.list.append(record) : run.text.append(record);
}

SetResult RealRunner::setEntry(Run& run, Area& area, const std::string& name,
                               const EntryText& entry) {
  loadDescriptions(run, area, entry.forNewFile);
  const SetResult result = area.store.setEntry(name, entry.text, entry.encoding, entry.longest);
  area.storeChanged = true;
  if (result == SetResult::NameUnfit)
    run.fail("cannot enter " + area.logName(name) + " in descript.ion: " + kUnfitName);
  return result;
}

ArchiverStep RealRunner::installComment(Run& run, Area& area, const std::string& name,
                                        const FormattedRecord& record) {
  closeText(run);
  return area.commenter.installComment(name, record.lines);
}

Retrieval RealRunner::retrieve(Run& run, Area& area, const std::string& name) {
  closeText(run);
  Retrieval retrieval;
  ArchiveListing listed = area.commenter.listArchive(name);
  retrieval.listing = listed.step;
  // Only the listing made for this very archive is searched.
  if (retrieval.listing.failed() || !retrieval.listing.ran())
    return retrieval;
  // The listing is in memory, whichever way the archive went.
  if (listed.text) {
    std::string text;
    dos::appendAsRead(text, *listed.text);
    retrieval.record = findInListing(text, name);
  }
  return retrieval;
}

RecordFile::Appended RealRunner::appendToList(Run&, Area& area, const FormattedRecord& record) {
  return area.list.append(record);
}

void RealRunner::archiverFailed(Run& run, Area& area, const std::string& name,
                                const ArchiverStep& step) {
  run.out.error(failureText(area.logName(name), step));
  // The archiver's own words follow the line that names the failure.
  for (const std::string& line : step.output)
    run.out.errorDetail(line);
  logArchiveError(run, area.logName(name));
}

RecordFile::Appended RealRunner::appendPruned(
    Run& run, const std::string&, const std::vector<std::vector<std::string>>& records) {
  for (const std::vector<std::string>& lines : records)
    if (const RecordFile::Appended appended = run.pruned.append(lines);
        appended != RecordFile::Appended::Written) {
      run.pruned.close();
      return appended;
    }
  return run.pruned.close() ? RecordFile::Appended::Written : RecordFile::Appended::CannotWrite;
}

bool RealRunner::restoreStamp(const dos::Exact& file, const dos::FileStamp& stamp) {
  return dos::setFileTime(file, stamp);
}

void RealRunner::updateRecord(Run&, Area& area, const RecordUpdate& update) {
  area.list.holdUpdate(update);
}

Status RealRunner::rewriteList(Run&, RecordList& list, dos::Journal* journal) {
  return list.writeUpdates(dos::noteOf(journal));
}

Status RealRunner::writeCatalogue(Run& run) {
  return dos::replaceContents(run.text.name(), dos::memoryContents(*run.catalogue), {});
}

AreaEnd RealRunner::finishArea(Run& run, Area& area) {
  AreaEnd end;
  end.landed = closeText(run);
  end.recordsTakenBack = run.text.takeTally().takenBack;
  area.commenter.removeScratchFiles();
  if (area.storeChanged && !saveDescriptions(run, area))
    end.landed = false;
  end.landed = end.landed && end.recordsTakenBack == 0;
  return end;
}

void RealRunner::finish(Run& run) {
  closeText(run);
}
