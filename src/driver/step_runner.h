// What a run does with each step it has worked out for a file: the real
// runner does it, the dry runner prints what the real one would do and
// changes nothing. Both give back what the step came to, for the run to
// count in one place; what an archiver or descript.ion refused is reported
// by the real runner.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/commenter.h"
#include "descfile/store.h"
#include "driver/import.h"
#include "driver/run_state.h"
#include "records/layout.h"
#include "records/list_update.h"
#include "records/record.h"
#include "records/record_file.h"
#include "util/files.h"
#include "util/held_folder.h"
#include "util/names.h"
#include "util/text_encoding.h"

// Why a file gets no descript.ion entry (SetResult::NameUnfit).
inline constexpr const char kUnfitName[] = "its name holds a character that an entry cannot carry";

// -4: a file's entry as the list gives it.
struct EntryText {
  std::string text;
  TextEncoding encoding = TextEncoding::Legacy;  // the text's: its list's
  std::size_t longest = DescriptionStore::kShortLength;
  // The encoding of a descript.ion that the entry makes.
  TextEncoding forNewFile = TextEncoding::Legacy;
};

// -g: the archive's listing, and the record found in it.
struct Retrieval {
  ArchiverStep listing;
  std::optional<Record> record;  // found in this very archive's listing
  // A dry run lists no archive: whether it holds a record is not known.
  bool unknown = false;
};

// What the end of an area came to.
struct AreaEnd {
  // descript.ion was saved where it had to be, and the -t file holds every
  // record given to it: the files' marks may follow.
  bool landed = true;
  // Records of the -t file that earlier appends had given as written and
  // that a block taken back lost.
  std::size_t recordsTakenBack = 0;
};

class StepRunner {
 public:
  virtual ~StepRunner() = default;

  // The steps around an area's files, the area being the current directory.
  // It is locked for this run: fails, saying so, when another run works there.
  virtual Status lockArea(Run& run, Area& area) = 0;
  // Its journal opened (see dos::Journal); the reason when it cannot be
  // kept.
  virtual Status openJournal(Run& run, Area& area) = 0;
  // What a run that was killed left there removed, and said.
  virtual void removeLeftovers(Run& run, Area& area) = 0;
  // Whether the run can make its files in `dir` (the area's, ".", or the -t
  // file's), with the host's reason when not.
  virtual Status canMakeFilesIn(const std::string& dir) = 0;
  virtual Status canMakeFilesIn(const dos::HeldFolder& folder) = 0;
  // The area left: its journal finished and its lock given up.
  virtual void leaveArea(Run& run, Area& area) = 0;

  // -r: the list the area in hand uses.
  virtual void areaList(Run& run, Area& area) = 0;
  // -m: the files are marked with this time of day (HH:MM:SS).
  virtual void marking(Run& run, const std::string& stampedTime) = 0;
  // The file bears the mark and is skipped.
  virtual void skippedAsMarked(Run& run, Area& area) = 0;
  // The record search's outcome: the file's record laid out, or none.
  virtual void recordFound(Run& run, Area& area, const FormattedRecord* record) = 0;
  // -d: the record made of the archive's description, appended to the list.
  virtual RecordFile::Appended importRecord(Run& run, Area& area,
                                            const ImportedRecord& imported) = 0;
  // -d -c and -u -c: the record stored as the archive's comment before the
  // record is appended or updated, so that the record can carry the size
  // the archive has with its comment; nothing where the step is only shown
  // (the dry run shows it as installComment's in its turn).
  virtual std::optional<ArchiverStep> installCommentFirst(Run& run, Area& area,
                                                          const std::string& name,
                                                          const FormattedRecord& record) = 0;
  // -d: the archive's description could not be read (`reason`).
  virtual void archiveUnreadable(Run& run, Area& area, const std::string& name,
                                 const std::string& reason) = 0;
  // -t: the record appended to the -t file.
  virtual RecordFile::Appended appendRecord(Run& run, Area& area,
                                            const FormattedRecord& record) = 0;
  // -4: the file's entry put into descript.ion's table.
  virtual SetResult setEntry(Run& run, Area& area, const std::string& name,
                             const EntryText& entry) = 0;
  // -c: the record stored as the archive's comment.
  virtual ArchiverStep installComment(Run& run, Area& area, const std::string& name,
                                      const FormattedRecord& record) = 0;
  // -g: the archive listed and its listing searched for the file's record.
  virtual Retrieval retrieve(Run& run, Area& area, const std::string& name) = 0;
  // -g: the record found in the listing appended to the list.
  virtual RecordFile::Appended appendToList(Run& run, Area& area,
                                            const FormattedRecord& record) = 0;
  // An archiver step of the file failed.
  virtual void archiverFailed(Run& run, Area& area, const std::string& name,
                              const ArchiverStep& step) = 0;
  // --prune: the records (each its lines) taken out of `from` appended to
  // the --prune file.
  virtual RecordFile::Appended appendPruned(
      Run& run, const std::string& from, const std::vector<std::vector<std::string>>& records) = 0;
  // The file's stamp written back, or why it cannot be.
  virtual Status restoreStamp(const dos::Exact& file, const dos::FileStamp& stamp) = 0;
  // The same for a file of a folder the run holds.
  virtual Status restoreStamp(const dos::FileInFolder& file, const dos::FileStamp& stamp) = 0;
  // -u: the record's size and date made the file's, held for the list's
  // rewrite (rewriteList).
  virtual void updateRecord(Run& run, Area& area, const RecordUpdate& update) = 0;
  // -u and --prune: the list rewritten with the updates and removals it
  // holds, once for each list
  // (an area's own at the area's end, one that all areas of -r share at the
  // run's); `journal` notes its new copy.
  virtual Status rewriteList(Run& run, RecordList& list, dos::Journal* journal) = 0;
  // --catalogue: the records gathered written in the -t file's place.
  virtual Status writeCatalogue(Run& run) = 0;
  // The end of an area: the -t file closed, what the run made for itself
  // there removed, its descript.ion saved.
  virtual AreaEnd finishArea(Run& run, Area& area) = 0;
  // The end of the run: what is open is closed.
  virtual void finish(Run& run) = 0;
};
