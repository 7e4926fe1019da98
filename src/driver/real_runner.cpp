#include "driver/real_runner.h"

#include "driver/error_log.h"

namespace {

// An outside program runs next: what was appended to the -t file must be
// in it.
void closeText(Run& run) {
  if (!run.text.close())
    run.fail("cannot write " + run.text.name() + " completely");
}

void saveDescriptions(Run& run, Area& area) {
  const SaveResult saved = area.store.save();
  if (saved.status == SaveResult::Status::NotUpdated)
    run.fail("descript.ion was not updated: " + saved.reason);
}

}  // namespace

void RealRunner::areaList(Run&, Area&) {}

void RealRunner::marking(Run&, const std::string&) {}

void RealRunner::skippedAsMarked(Run&, Area&) {}

void RealRunner::recordFound(Run&, Area&, const FormattedRecord*) {}

RecordFile::Appended RealRunner::importRecord(Run&, Area& area, const ImportedRecord& imported) {
  FormattedRecord record;
  record.lines = imported.lines;
  return area.list.append(record);
}

RecordFile::Appended RealRunner::appendRecord(Run& run, Area& area, const FormattedRecord& record) {
  return area.textIsList ? area.list.append(record) : run.text.append(record);
}

SetResult RealRunner::setEntry(Run& run, Area& area, const std::string& name,
                               const std::string& text) {
  if (!area.store.isLoaded() && area.store.load().filledTable)
    run.out.line(kTableLimitMessage);
  const SetResult result = area.store.setEntry(name, text);
  area.storeChanged = true;
  if (result == SetResult::TableFull)
    run.out.line(kTableLimitMessage);
  else if (result == SetResult::NameUnfit)
    run.fail(std::string("cannot enter this file in descript.ion: ") + kUnfitName);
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
  // On the program's own way the listing is in memory; otherwise it is the
  // run's own file, taken by its exact name, and only as a regular file.
  dos::TextFile listing =
      listed.text ? dos::memoryTextToRead(*listed.text)
                  : dos::openText(dos::Exact(ArchiveCommenter::listingName), dos::OpenMode::Read);
  if (listing)
    retrieval.record = findInListing(*listing, name);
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

bool RealRunner::restoreStamp(const dos::Exact& file, const dos::FileStamp& stamp) {
  return dos::setFileTime(file, stamp);
}

void RealRunner::finishArea(Run& run, Area& area) {
  area.commenter.removeScratchFiles();
  if (area.storeChanged)
    saveDescriptions(run, area);
}

void RealRunner::finish(Run& run) {
  closeText(run);
}
