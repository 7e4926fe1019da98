// Finding a file's record: in the description list, which is read once and
// indexed for the whole run, or in an archive listing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/list_index.h"
#include "records/record.h"
#include "util/text_stream.h"

// The description list of a run, opened on first use and kept open with an
// index of its lines.
class RecordList {
 public:
  // `name` as it is opened: an absolute path, since the run changes its
  // current directory after the list is named.
  explicit RecordList(std::string name) : name_(std::move(name)) {}

  // The record whose first line is the first line in file order that begins
  // with the name, or else the first that begins with it ignoring the case of
  // A-Z; no value when there is none or the list cannot be read. A line in
  // the FILES.BBS form gives a record whose size and date are left to the
  // file.
  std::optional<Record> findInList(const std::string& name);

  // The list may have changed on disk (a record was appended to it, or an
  // outside program ran): the next search looks and reads it again if so.
  void mayHaveChanged() { checkSignature_ = true; }

 private:
  // What identifies the list as it was indexed; any difference means it is
  // read again.
  struct Signature {
    std::uint64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanos = 0;
    bool operator==(const Signature&) const = default;
  };
  std::optional<Signature> signatureOnDisk() const;
  bool load();

  std::string name_;
  dos::TextFile stream_;
  Signature signature_;
  ListIndex index_;
  bool checkSignature_ = false;
};

// Searches an archive listing the same way, from where the stream stands;
// its records are in the layout, so each keeps its own size and date.
std::optional<Record> findInListing(dos::TextStream& listing, const std::string& name);
