// Finding a file's record: in the description list, which is read once and
// held in memory with an index for the whole run, or in an archive listing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/layout.h"
#include "records/list_index.h"
#include "records/list_update.h"
#include "records/reader.h"
#include "records/record.h"
#include "records/record_file.h"
#include "util/replace.h"
#include "util/result.h"
#include "util/text_encoding.h"
#include "util/text_stream.h"

// How the records appended to a list are written: in the form most of its
// records have (the full form where it holds none), with the indent its
// continuation lines have most often, a bar in front of their text with it
// (five blanks where it has none), and
// with the line ends most of its lines have (CR LF where it has none).
struct ListForm {
  bool filesBbs = false;  // a name, then the description: no size and no date
  std::string continuationIndent = "     ";
  bool bareLineEnds = false;
};
// The form of a list held as `text` (CR dropped) whose line ends are `ends`.
ListForm listFormOf(std::string_view text, const dos::LineEnds& ends);

// The description list of a run. Its text is read once, when the run
// begins, and searched in memory from then on; the records the run appends
// to it go to the file and into the text held, so that later searches see
// them as a new reading of the file would.
class RecordList {
 public:
  // Reads the list `file`, which the run's lines call `name`; why not, when
  // it is no regular file or cannot be read. It is appended to in the folder
  // it was read from, held open, whichever directory is current then. A
  // list that lies in the file area (`inFileArea`) is never read or
  // appended to through a link.
  static Result<RecordList> read(const std::string& name, const dos::FileInFolder& file,
                                 bool inFileArea);
  // The same for the list a path as typed names, from the current directory.
  static Result<RecordList> read(const std::string& path, bool inFileArea = false);
  // A list that records are only appended to: it is never read but for
  // whether it ends in a line break, and no search finds anything in it.
  static RecordList forAppending(const std::string& name, const dos::FileInFolder& file,
                                 bool inFileArea);

  const std::string& name() const { return name_; }
  // The file records are appended to.
  const RecordFile& file() const { return appended_; }
  // The list lies in the file area after all: from now on it is never
  // appended to through a link.
  void keepOffLinks() { appended_.keepOffLinks(); }
  // The text held, as a reading of the file gives it (CR dropped, cut at a
  // Ctrl-Z), with the records the run appended; empty for a list that is
  // only appended to.
  std::string_view text() const { return text_.bytes; }
  bool isHeld() const { return held_; }
  // The run looks up no more records in it (or hardly any): the index's
  // room goes, and a lookup after reads the text from the top.
  void releaseIndex() { index_.release(); }
  // The list holds lines longer than the reader takes; only their first
  // 199 bytes count.
  bool hasCutLines() const { return cutLines_; }

  // The list's encoding (text_encoding.h), found once; a list that holds
  // nothing yet takes `forEmpty`, the encoding of what is written into it.
  TextEncoding encoding(TextEncoding forEmpty = TextEncoding::Legacy);
  bool holdsNothing() const { return text_.bytes.empty(); }

  // The record whose first line holds the name, the name's forms tried in
  // the order list_scan.h gives and each form's first line in file order
  // taken; no value when there is none. A line in the
  // FILES.BBS form gives a record whose size and date are left to the file.
  std::optional<Record> findInList(const std::string& name) const;
  // The same into a record found before, whose strings are used again;
  // false, with `into` as it was, when there is none. The text takes in
  // continuation lines while it is shorter than `textLimit`.
  bool findInList(const std::string& name, Record& into,
                  std::size_t textLimit = textGrowthLimit) const;

  // -u: what the record of the name needs to hold the file's size and DOS
  // date; no value when there is no record, or it holds no size and date of
  // its own (see list_update.h).
  std::optional<RecordUpdate> updateFor(const std::string& name, std::uint64_t size,
                                        std::uint16_t dosDate) const;
  // Keeps the update for writeUpdates; a later one of the same record
  // takes its place.
  void holdUpdate(RecordUpdate update);
  std::size_t updatesHeld() const { return updates_.size(); }
  // --prune: keeps the bytes [at, at + length) of the text held, whole
  // records, to be taken out by writeUpdates.
  void holdRemoval(std::size_t at, std::size_t length);
  std::size_t removalsHeld() const { return removals_.size(); }
  // Rewrites the list on disk with the updates and removals held, as one
  // step through the replace routine (its owner, mode and attributes kept),
  // only while it is still the list read (with what the run appended to
  // it); every other byte stays. They are let go either way.
  Status writeUpdates(const dos::NewFileNote& note = {});

  // The form of the records appended to it: of the text held, or for a list
  // only appended to, of the file as it is when first asked.
  const ListForm& form();

  // Appends the record's lines to the list on disk, closed at once so that
  // the list is whole for whoever reads it next, and to the text held.
  RecordFile::Appended append(const std::vector<std::string>& lines);
  RecordFile::Appended append(const FormattedRecord& record) { return append(record.lines); }

 private:
  RecordList(const std::string& name, const dos::FileInFolder& file, bool inFileArea)
      : name_(name), appended_(name, file, inFileArea), file_(file), inFileArea_(inFileArea) {}
  // A list held as `text`, read from the file.
  RecordList(const std::string& name, const dos::FileInFolder& file, bool inFileArea,
             dos::Text text);
  void takeIn(const std::vector<std::string>& lines);

  std::string name_;
  RecordFile appended_;
  bool held_ = false;  // the text is the list's
  dos::Text text_;
  std::size_t start_ = 0;  // where the first line begins (after a byte order mark)
  ListIndex index_;
  bool cutLines_ = false;
  std::optional<ListForm> form_;
  std::optional<dos::FileInFolder> file_;  // for the form of a list only appended to
  bool inFileArea_ = false;
  std::map<std::size_t, RecordUpdate> updates_;  // by where the record begins
  std::map<std::size_t, FieldEdit> removals_;    // by where they begin
  std::optional<TextEncoding> encoding_;         // once the list holds anything
};

// Searches an archive listing the same way; its records are in the layout,
// so each keeps its own size and date.
std::optional<Record> findInListing(std::string_view listing, const std::string& name);
