#include "driver/real_runner.h"

#include "driver/descriptions.h"
#include "driver/error_log.h"

namespace {

// An outside program runs next: what was appended to the -t file must be
// in it.
void closeText(Run& run) {
  if (!run.text.close())
    run.fail("cannot write " + run.text.name() + " completely");
}

void saveDescriptions(Run& run) {
  const Result<std::size_t> saved = run.store.save();
  if (!saved)
    run.fail("descript.ion was not updated: " + saved.reason());
}

}  // namespace

void RealRunner::skippedAsMarked(Run&) {}

void RealRunner::recordFound(Run&, const FormattedRecord*) {}

RecordFile::Appended RealRunner::importRecord(Run& run, const ImportedRecord& imported) {
  FormattedRecord record;
  record.lines = imported.lines;
  return run.list.append(record);
}

RecordFile::Appended RealRunner::appendRecord(Run& run, const FormattedRecord& record) {
  return run.textIsList ? run.list.append(record) : run.text.append(record);
}

SetResult RealRunner::setEntry(Run& run, const std::string& name, const std::string& text) {
  loadDescriptions(run);
  const SetResult result = run.store.setEntry(name, text);
  run.storeChanged = true;
  if (result == SetResult::NameUnfit)
    run.fail(std::string("cannot enter this file in descript.ion: ") + kUnfitName);
  return result;
}

ArchiverStep RealRunner::installComment(Run& run, const std::string& name,
                                        const FormattedRecord& record) {
  closeText(run);
  return run.commenter.installComment(name, record.lines);
}

Retrieval RealRunner::retrieve(Run& run, const std::string& name) {
  closeText(run);
  Retrieval retrieval;
  retrieval.listing = run.commenter.listArchive(name);
  // Only the listing made for this very archive is searched.
  if (retrieval.listing.failed() || !retrieval.listing.ran())
    return retrieval;
  // The listing is the run's own file, taken by its exact name, and only as
  // a regular file.
  if (dos::TextFile listing =
          dos::openText(dos::Exact(ArchiveCommenter::listingName), dos::OpenMode::Read))
    retrieval.record = findInListing(*listing, name);
  return retrieval;
}

RecordFile::Appended RealRunner::appendToList(Run& run, const FormattedRecord& record) {
  return run.list.append(record);
}

void RealRunner::archiverFailed(Run& run, const std::string& name, const ArchiverStep& step) {
  run.out.error(failureText(name, step));
  logArchiveError(run, name);
}

bool RealRunner::restoreStamp(const dos::Exact& file, const dos::FileStamp& stamp) {
  return dos::setFileTime(file, stamp);
}

void RealRunner::finish(Run& run) {
  closeText(run);
  run.commenter.removeScratchFiles();
  if (run.storeChanged)
    saveDescriptions(run);
}
