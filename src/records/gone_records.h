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

// The names of the files of one or more areas.
class NamesPresent {
 public:
  void add(const std::string& name);
  void add(const std::vector<std::string>& names);
  void add(std::vector<std::string>&& names);
  // Takes in all of `other`'s names, which it moves rather than copies.
  void add(NamesPresent&& other);
  // Whether the line, a record's first line as read, is the record of one
  // of the names.
  bool findsNameFor(std::string_view line) const;
  bool findsNameFor(const ListLine& line) const;
  // Whether a name equals one of them, letter case of A-Z ignored (a
  // descript.ion entry's name).
  bool holds(std::string_view name) const;

 private:
  // Each name under the key a line that holds it has (list_index.h), A-Z
  // taken as a-z: its quoted form, and its first word where its bare form
  // can be found.
  struct Key {
    std::int32_t name = 0;  // in names_
    std::string quoted;     // its quoted form; empty for its first word
  };
  std::string_view textOf(std::int32_t key) const;
  void addTaken(std::string&& name);
  std::vector<std::string> names_;
  std::vector<Key> keys_;
  NameTable byKey_{NameTable::Letters::AnyCase};   // entries of keys_
  NameTable byName_{NameTable::Letters::AnyCase};  // entries of names_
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

// The records of the list's bytes whose name `wanted` takes and that find
// none of the names present, in file order. Lines end at LF; a CR is no
// part of a line as read; a Ctrl-Z ends the records.
std::vector<GoneRecord> goneRecords(std::string_view bytes, const NamesPresent& present,
                                    const std::function<bool(const std::string&)>& wanted);

// The bytes without those records; all else as it was.
std::string withoutRecords(std::string_view bytes, const std::vector<GoneRecord>& gone);

// A line of names for a message: the first `shown` of them, then how many
// more there are ("A.ZIP, B.ARJ, ... (7 more)").
std::string firstNames(const std::vector<std::string>& names, std::size_t shown = 5);
