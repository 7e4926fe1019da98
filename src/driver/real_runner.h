// The runner of a real run: every step done.
#pragma once

#include "driver/step_runner.h"

// Carries out each step on disk, keeping no state of its own: what it needs lives in the Run and
// Area passed in. The journal that openJournal puts in the area also notes descript.ion's new
// copy, so finishArea has to come before leaveArea, which finishes the journal and then drops the
// lock.
class RealRunner : public StepRunner {
 public:
  Status lockArea(Run& run, Area& area) override;
  Status openJournal(Run& run, Area& area) override;
  void removeLeftovers(Run& run, Area& area) override;
  Status canMakeFilesIn(const std::string& dir) override;
  Status canMakeFilesIn(const dos::HeldFolder& folder) override;
  void leaveArea(Run& run, Area& area) override;
  void areaList(Run& run, Area& area) override;
  void marking(Run& run, const std::string& stampedTime) override;
  void skippedAsMarked(Run& run, Area& area) override;
  void recordFound(Run& run, Area& area, const FormattedRecord* record) override;
  RecordFile::Appended importRecord(Run& run, Area& area, const ImportedRecord& imported) override;
  // Always returns a step, so commentWithFinalSize can compare sizes afterwards and install again.
  std::optional<ArchiverStep> installCommentFirst(Run& run, Area& area, const std::string& name,
                                                  const FormattedRecord& record) override;
  void archiveUnreadable(Run& run, Area& area, const std::string& name,
                         const std::string& reason) override;
  RecordFile::Appended appendRecord(Run& run, Area& area, const FormattedRecord& record) override;
  SetResult setEntry(Run& run, Area& area, const std::string& name,
                     const EntryText& entry) override;
  ArchiverStep installComment(Run& run, Area& area, const std::string& name,
                              const FormattedRecord& record) override;
  Retrieval retrieve(Run& run, Area& area, const std::string& name) override;
  RecordFile::Appended appendToList(Run& run, Area& area, const FormattedRecord& record) override;
  void archiverFailed(Run& run, Area& area, const std::string& name,
                      const ArchiverStep& step) override;
  // Stops at the first append that fails; records before it may already be in the file.
  RecordFile::Appended appendPruned(Run& run, const std::string& from,
                                    const std::vector<std::vector<std::string>>& records) override;
  Status restoreStamp(const dos::Exact& file, const dos::FileStamp& stamp) override;
  Status restoreStamp(const dos::FileInFolder& file, const dos::FileStamp& stamp) override;
  void updateRecord(Run& run, Area& area, const RecordUpdate& update) override;
  // `journal` serves only a list in the current folder or one not placed; otherwise the list's own
  // folder's journal is opened.
  Status rewriteList(Run& run, RecordList& list, dos::Journal* journal) override;
  Status writeCatalogue(Run& run) override;
  // One record taken back makes `landed` false, even where the text closed and descript.ion was
  // saved.
  AreaEnd finishArea(Run& run, Area& area) override;
  void finish(Run& run) override;
};
