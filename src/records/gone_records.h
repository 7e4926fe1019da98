// The records of a list whose files are gone: a record of a file
// (recordsAFile) whose first line holds none of the names of the areas'
// files, by the record search's own rule (list_scan.h: the quoted form of a
// name with blanks, then the name as it stands, each in any letter case). They are found in the
// list's bytes as they are on disk, so that taking them out keeps every other byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/list_scan.h"
#include "util/name_table.h"
#include "util/names.h"

// The names of the files of one or more areas. A directory's listing is
// taken over whole, never copied name by name: the names are looked up where
// the listing holds them.
class NamesPresent {
 public:
  void add(std::string_view name);
  void add(const std::vector<std::string>& names);
  // Every entry of the listing but "." and "..".
  void add(dos::DirectoryListing&& listing);
  // Takes in all of `other`'s names, which it moves rather than copies.
  void add(NamesPresent&& other);
  // Whether the line, a record's first line as read, is the record of one
  // of the names.
  bool findsNameFor(std::string_view line) const;
  bool findsNameFor(const ListLine& line) const;
  // The same for a line whose key (gone_records.cpp: keyOf) is known; the
  // line is `text` (without its line end) read as the reader reads it, only
  // where a name may be its file's.
  bool findsNameFor(const ListLine& line, std::string_view key) const;
  bool findsNameFor(std::string_view text, std::string_view key) const;
  // Whether a name equals one of them, letter case of A-Z ignored (a
  // descript.ion entry's name).
  bool holds(std::string_view name) const;

 private:
  // The names come in parts, each a listing or a few names of their own,
  // numbered on from the part before.
  struct Part {
    std::size_t first = 0;  // the number of its first name
    dos::DirectoryListing listing;
    std::vector<std::string> names;  // where the part is no listing
  };
  template <typename LineOf>
  bool findsNameFor(std::string_view key, const LineOf& lineOf, bool endedByBlank) const;
  std::string_view nameOf(std::int32_t number) const;
  std::string_view firstWordOf(std::int32_t number) const;
  void addPart(Part&& part);
  void index(std::int32_t number, std::string_view name);
  std::vector<Part> parts_;
  std::size_t count_ = 0;  // names numbered so far
  // Every name, A-Z taken as a-z. A line whose key is a quoted name looks up
  // the name between the quotes, one whose key is a first word that word.
  NameTable byName_{NameTable::Letters::AnyCase};
  // The first word of each name with a blank or a tab whose bare form a
  // line may hold ("MY FILE.ZIP" under "MY").
  NameTable byFirstWord_{NameTable::Letters::AnyCase};
};

// A record of the list whose file is gone: its name (without quotes) and
// where its bytes lie.
struct GoneRecordAt {
  std::string_view name;  // valid while the call that is given it lasts
  std::size_t begin = 0;  // where its bytes begin in the list
  std::size_t end = 0;    // and where they end, line end included
};

// Whether a line that begins a record is the record of a file, for the
// report of files that are gone and --prune, which take out only what a
// file's record surely is: a heading or a banner of the list ("Welcome to
// the file area", "=== Utilities ===") is none, whatever the FILEMASK takes.
// That is a line whose name field (a quoted name, else the first word)
// could be the name of a file of this host, and either looks like a file's
// name (a base and an extension: around its last dot, each holding a
// letter, a digit or a byte from 0x80 up) or is followed by a size and a
// date as -u reads them (the second word all digits, the third a date of
// list_update.h's readDate).
bool recordsAFile(std::string_view firstLine);
// The same for the line as the reader takes it.
bool recordsAFile(const ListLine& first);

struct GoneRecord {
  std::string name;                // the name the record holds, without quotes
  std::vector<std::string> lines;  // its lines as read, without line ends
  std::size_t begin = 0;           // where its bytes begin in the list
  std::size_t end = 0;             // and where they end, line end included
};

// Calls `found` with each record of the list's bytes whose name `wanted`
// takes and that finds none of the names present, in file order. Lines end
// at LF; a CR is no part of a line as read; a Ctrl-Z ends the records. The
// bytes are read line by line, nothing of them held.
void forEachGoneRecord(std::string_view bytes, const NamesPresent& present,
                       const std::function<bool(std::string_view)>& wanted,
                       const std::function<void(const GoneRecordAt&)>& found);

// Those records, each with its name and lines.
std::vector<GoneRecord> goneRecords(std::string_view bytes, const NamesPresent& present,
                                    const std::function<bool(std::string_view)>& wanted);

// The bytes without those records; all else as it was.
std::string withoutRecords(std::string_view bytes, const std::vector<GoneRecord>& gone);

// The first few of many names and how many there are, for a message.
class FirstNames {
 public:
  explicit FirstNames(std::size_t shown = 5) : shown_(shown) {}
  void add(std::string_view name) {
    if (names_.size() < shown_)
      names_.emplace_back(name);
    ++count_;
  }
  std::size_t count() const { return count_; }
  // "A.ZIP, B.ARJ, ... (7 more)"
  std::string line() const;

 private:
  std::size_t shown_;
  std::vector<std::string> names_;
  std::size_t count_ = 0;
};

// A line of names for a message: the first `shown` of them, then how many
// more there are ("A.ZIP, B.ARJ, ... (7 more)").
std::string firstNames(const std::vector<std::string>& names, std::size_t shown = 5);
