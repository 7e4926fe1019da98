#include "driver/real_runner.h"

#include "driver/descriptions.h"
#include "driver/error_log.h"
#include "driver/paths.h"
#include "util/held_folder.h"
#include "util/journal.h"
#include "util/names.h"
#include "util/replace.h"
#include "util/result.h"
#include "util/session.h"
#include "util/text.h"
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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool startsWithByteOrderMark(const std::vector<unsigned char>& bytes) {
  return afterByteOrderMark(
             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) != 0;
}

// The journal of the folder a file the run replaces lies in, where that is
// no area in hand; what a killed run left there is removed first, and said.
std::optional<dos::Journal> folderJournal(Run& run, const dos::HeldFolder& folder,
                                          const std::string& file) {
  Result<dos::Journal> journal = run.openFolderJournal(folder);
  if (!journal) {
    run.journalProblem(journal.reason());
    return std::nullopt;
  }
  const std::vector<std::string> removed = journal->removeLeftovers();
  if (!removed.empty())
    run.notice("removed what a killed run left beside " + file + ": " + joinNames(removed));
  return journal.take();
}

// The folder's journal done with: its file goes, and what could not be
// written in it is said.
void finishFolderJournal(Run& run, std::optional<dos::Journal>& journal) {
  if (!journal)
    return;
  if (journal->lost())
    run.journalProblem(*journal->lost());
  journal->finish();
}

}  // namespace

Status RealRunner::lockArea(Run&, Area& area) {
  if (area.lock.emplace().state() == dos::DirectoryLock::State::Busy)
    return failure("another run is working in " + dos::getCwd());
  return success();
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
  for (const std::string& line : area.journal->repairRewrites())
    run.notice(line);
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

std::optional<ArchiverStep> RealRunner::installCommentFirst(Run& run, Area& area,
                                                            const std::string& name,
                                                            const FormattedRecord& record) {
  return installComment(run, area, name, record);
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
  // Not the archiver's fault: the next run takes the file again.
  if (step.changedMeanwhile) {
    run.fail(area.logName(name) + " changed during the run; left as it is, for the next run");
    return;
  }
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
      // The append's own failure is what is reported.
      static_cast<void>(run.pruned.close());
      return appended;
    }
  return run.pruned.close() ? RecordFile::Appended::Written : RecordFile::Appended::CannotWrite;
}

Status RealRunner::restoreStamp(const dos::Exact& file, const dos::FileStamp& stamp) {
  return dos::setFileTime(file, stamp);
}

Status RealRunner::restoreStamp(const dos::FileInFolder& file, const dos::FileStamp& stamp) {
  return dos::setFileTime(file, stamp);
}

void RealRunner::updateRecord(Run&, Area& area, const RecordUpdate& update) {
  area.list.holdUpdate(update);
}

Status RealRunner::rewriteList(Run& run, RecordList& list, dos::Journal* journal) {
  const std::optional<dos::FileInFolder>& placed = list.file().placed();
  if (!placed || (journal != nullptr && placed->folder.isCurrent()))
    return list.writeUpdates(dos::noteOf(journal));
  // A list outside the area in hand has its new copy noted in its own
  // folder's journal.
  std::optional<dos::Journal> own = folderJournal(run, placed->folder, list.name());
  const Status written = list.writeUpdates(dos::noteOf(own ? &*own : nullptr));
  finishFolderJournal(run, own);
  return written;
}

Status RealRunner::writeCatalogue(Run& run) {
  std::string bytes = dos::memoryContents(*run.catalogue);
  const std::optional<dos::FileInFolder>& placed = run.text.placed();
  if (!placed)
    return dos::replaceContents(run.text.name(), bytes, {});
  // Replaced in the folder it was found in, never again by its path; an old
  // file that began with a byte order mark keeps it.
  // Its new copy is noted in its folder's journal.
  const std::intptr_t folder = placed->folder.handle();
  std::optional<dos::Journal> journal = folderJournal(run, placed->folder, run.text.name());
  const dos::NewFileNote note = dos::noteOf(journal ? &*journal : nullptr);
  dos::ReplaceableFile old;
  Status written;
  if (!old.open(folder, placed->name, dos::ReplaceableFile::Access::Read) || !old.read()) {
    written = dos::replaceContents(folder, placed->name, bytes, {}, note);
  } else {
    if (startsWithByteOrderMark(old.contents()) && afterByteOrderMark(bytes) == 0)
      bytes.insert(0, kByteOrderMark);
    written = old.replace(bytes, {}, note);
  }
  finishFolderJournal(run, journal);
  return written;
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
