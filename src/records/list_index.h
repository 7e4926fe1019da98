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

class ListIndex {
 public:
  // Indexes the lines of the text from `from`, the start of a line, to its
  // end: the whole text, or the lines appended to it since. True when one of
  // them is longer than the reader takes.
  bool add(std::string_view text, std::size_t from);
  // Where the record of the name begins in the text indexed.
  std::optional<std::size_t> find(std::string_view text, const std::string& name) const;

 private:
  // The lines that share a key, in file order, hashed by their key: a
  // quoted name with its quotes, else the first word. Every line that holds
  // a form of a name has the key that the form itself has.
  struct Slot {
    std::uint32_t first = 0;  // line number + 1; 0 for an empty slot
    std::uint32_t last = 0;
    std::uint32_t hash = 0;
  };
  struct Table {
    explicit Table(bool ignoringCase) : ignoreCase(ignoringCase) {}
    bool ignoreCase;
    std::vector<Slot> slots;
    std::vector<std::uint32_t> next;  // per line: the next line of its key, + 1
    std::size_t keys = 0;
  };

  std::size_t startOf(std::uint32_t line) const { return lines_[line] >> 8; }
  std::size_t keyLengthOf(std::uint32_t line) const { return lines_[line] & 0xFF; }
  void insert(Table& table, std::string_view text, std::uint32_t line) const;
  void grow(Table& table) const;
  std::optional<std::size_t> findForm(std::string_view text, std::string_view form,
                                      bool ignoreCase) const;
  const Table& foldedTable(std::string_view text) const;

  // Per line that may be a record: where it begins (shifted left by 8) and
  // the length of its key (the low 8 bits).
  std::vector<std::uint64_t> lines_;
  Table exact_{false};
  // Made on the first search that needs it.
  mutable std::optional<Table> folded_;
};
