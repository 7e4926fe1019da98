// Finding a file's record: in the description list, which is read once and
// indexed for the whole run, or in an archive listing.
#pragma once

#include <optional>
#include <string>

#include "records/layout.h"
#include "records/list_index.h"
#include "records/record.h"
#include "records/record_file.h"
#include "util/text_stream.h"

// The description list of a run, opened on first use and kept open with an
// index of its lines. Records the run appends to it go through it, so that
// the next search sees them.
class RecordList {
 public:
  // `name` as it is opened: an absolute path, since the run changes its
  // current directory after the list is named.
  explicit RecordList(const std::string& name) : name_(name), appended_(name) {}

  const std::string& name() const { return name_; }

  // The record whose first line is the first line in file order that begins
  // with the name, or else the first that begins with it ignoring the case of
  // A-Z; no value when there is none or the list cannot be read. A line in
  // the FILES.BBS form gives a record whose size and date are left to the
  // file.
  std::optional<Record> findInList(const std::string& name);

  // Appends the record's lines to the list on disk, closed at once so that
  // the list is whole for whoever reads it next; the next search reads it
  // again with them.
  RecordFile::Appended append(const FormattedRecord& record);

 private:
  bool load();

  std::string name_;
  RecordFile appended_;
  dos::TextFile stream_;  // empty until read, and again once appended to
  ListIndex index_;
};

// Searches an archive listing the same way, from where the stream stands;
// its records are in the layout, so each keeps its own size and date.
std::optional<Record> findInListing(dos::TextStream& listing, const std::string& name);
