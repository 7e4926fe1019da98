// An index over the record lines of a list held in memory: it finds the
// record of a name as a scan from the top finds it (list_scan.h), without
// looking at the other lines. It holds where each line begins and how long
// its name is, never a copy of the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/name_table.h"

class ListIndex {
 public:
  // Indexes the lines of the text from `from`, the start of a line, to its
  // end: the whole text, or the lines appended to it since. True when one of
  // them is longer than the reader takes.
  bool add(std::string_view text, std::size_t from);
  // Where the record of the name begins in the text indexed.
  std::optional<std::size_t> find(std::string_view text, const std::string& name) const;
  // The tables go: from now on the text is searched from the top, as it is
  // where they could not hold all of its lines.
  void release();

 private:
  // The lines by their key: a quoted name with its quotes, else the first
  // word. Every line that holds a form of a name has the key that the form
  // itself has.
  struct KeyOf {
    const ListIndex* index;
    std::string_view text;
    std::string_view operator()(std::int32_t line) const { return index->keyOf(text, line); }
  };

  std::size_t startOf(std::int32_t line) const { return lines_[line] >> 8; }
  std::string_view keyOf(std::string_view text, std::int32_t line) const {
    return text.substr(startOf(line), lines_[line] & 0xFF);
  }
  std::optional<std::size_t> findForm(std::string_view text, std::string_view form,
                                      bool ignoreCase) const;
  const NameTable& foldedTable(std::string_view text) const;

  // Per line that may be a record: where it begins (shifted left by 8) and
  // the length of its key (the low 8 bits).
  std::vector<std::uint64_t> lines_;
  NameTable exact_{NameTable::Letters::Exact};
  // Made on the first search that needs it.
  mutable std::optional<NameTable> folded_;
  std::optional<std::size_t> firstLine_;  // where the first lines added begin
  bool overfull_ = false;                 // more record lines than the tables hold
};
